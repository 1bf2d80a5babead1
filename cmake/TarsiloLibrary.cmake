# tarsilo_library(<folder> [DEPS <targets>...])
# Every source folder is one static library named tarsilo_<folder>, built from
# the .cpp/.h files in it (sub-folders are not included). A folder without
# sources yet is an interface library so the others can already link to it.
function(tarsilo_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  set(_cpp ${_src})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  set(_target tarsilo_${folder})
  if(_cpp)
    add_library(${_target} STATIC ${_src})
    target_include_directories(${_target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
    target_link_libraries(${_target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${_target} INTERFACE)
    target_include_directories(${_target} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
    target_link_libraries(${_target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
