/*
 * Opens FFmpeg's shared libraries at run time and defines, under FFmpeg's own names, functions
 * that pass each call on to the real address. One macro list is expanded three times, into an enum
 * of slots, a table of names and the forwarders, so a slot number means the same function in all
 * of them. A forwarder asks Address for its slot; Address calls Load when the table is not ready,
 * and Load runs LoadAll once. LoadAll fills the table before it sets g_loaded, and ends the
 * process on a failure, so no caller gets an address from a half-filled table.
 */
#include "media/ffmpeg/FfmpegLibraries.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version_major.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavfilter/version_major.h>
#include <libavformat/avformat.h>
#include <libavformat/version_major.h>
#include <libavutil/adler32.h>
#include <libavutil/channel_layout.h>
#include <libavutil/fifo.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
#include <libavutil/version.h>
#include <libswscale/swscale.h>
#include <libswscale/version_major.h>
}

namespace {

// The libraries, by the file names and symbol versions the build's headers
// name (the ones the system loader would have bound).
enum Library { Util, Codec, Format, Filter, Scale, LibraryCount };

// Both strings are literals joined by the preprocessor, so nothing owns or frees them. The file
// goes to dlopen, which searches the loader's usual paths; the version goes to dlvsym. For a major
// version N, the Util row reads libavutil.so.N and LIBAVUTIL_N.
struct LibraryName {
    const char* file;
    const char* version;
};

// Indexed by Library, so the rows must stand in the order of that enum. AV_STRINGIFY expands its
// argument before quoting it, which puts the number into the string and not the macro's name.
constexpr LibraryName kLibraries[LibraryCount] = {
    {"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), "LIBAVUTIL_" AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR)},
    {"libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), "LIBAVCODEC_" AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)},
    {"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
     "LIBAVFORMAT_" AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)},
    {"libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR),
     "LIBAVFILTER_" AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR)},
    {"libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR), "LIBSWSCALE_" AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)},
};

// Every FFmpeg function the program calls (and the media harness tool,
// which checks and fills frames: av_adler32_update, av_frame_copy_props,
// av_frame_get_buffer): library, return type, name, parameters, arguments.
// The definitions below must match FFmpeg's own declarations, so the
// compiler checks each line against the headers.
#define TARSILO_FF_FUNCTIONS(X)                                                                                   \
    X(Util, AVAdler, av_adler32_update, (AVAdler a, const uint8_t* b, size_t n), (a, b, n))                      \
    X(Filter, int, av_buffersink_get_frame, (AVFilterContext * c, AVFrame * f), (c, f))                          \
    X(Filter, void, av_buffersink_set_frame_size, (AVFilterContext * c, unsigned n), (c, n))                     \
    X(Filter, int, av_buffersrc_add_frame_flags, (AVFilterContext * c, AVFrame * f, int flags), (c, f, flags))   \
    X(Util, void, av_channel_layout_default, (AVChannelLayout * l, int n), (l, n))                               \
    X(Util, int, av_channel_layout_from_mask, (AVChannelLayout * l, uint64_t mask), (l, mask))                  \
    X(Util, void, av_channel_layout_uninit, (AVChannelLayout * l), (l))                                          \
    X(Util, AVFifo*, av_fifo_alloc2, (size_t n, size_t size, unsigned flags), (n, size, flags))                  \
    X(Util, size_t, av_fifo_can_read, (const AVFifo* f), (f))                                                    \
    X(Util, void, av_fifo_freep2, (AVFifo * *f), (f))                                                            \
    X(Util, int, av_fifo_read, (AVFifo * f, void* buf, size_t n), (f, buf, n))                                   \
    X(Util, int, av_fifo_write, (AVFifo * f, const void* buf, size_t n), (f, buf, n))                            \
    X(Util, AVFrame*, av_frame_alloc, (void), ())                                                                \
    X(Util, int, av_frame_copy_props, (AVFrame * d, const AVFrame* s), (d, s))                                   \
    X(Util, int, av_frame_get_buffer, (AVFrame * f, int align), (f, align))                                      \
    X(Util, void, av_frame_free, (AVFrame * *f), (f))                                                            \
    X(Util, void, av_frame_move_ref, (AVFrame * d, AVFrame* s), (d, s))                                          \
    X(Util, void, av_frame_unref, (AVFrame * f), (f))                                                            \
    X(Util, void, av_free, (void* p), (p))                                                                       \
    X(Util, void, av_freep, (void* p), (p))                                                                      \
    X(Util, const char*, av_get_sample_fmt_name, (enum AVSampleFormat f), (f))                                   \
    X(Codec, int, av_grow_packet, (AVPacket * p, int n), (p, n))                                                 \
    X(Util, int, av_image_get_buffer_size, (enum AVPixelFormat f, int w, int h, int align), (f, w, h, align))    \
    X(Util, void, av_log_set_level, (int level), (level))                                                        \
    X(Util, void*, av_malloc, (size_t n), (n))                                                                   \
    X(Util, void*, av_mallocz, (size_t n), (n))                                                                  \
    X(Codec, int, av_new_packet, (AVPacket * p, int n), (p, n))                                                  \
    X(Codec, AVPacket*, av_packet_alloc, (void), ())                                                             \
    X(Codec, void, av_packet_free, (AVPacket * *p), (p))                                                         \
    X(Codec, void, av_packet_unref, (AVPacket * p), (p))                                                         \
    X(Util, const AVPixFmtDescriptor*, av_pix_fmt_desc_get, (enum AVPixelFormat f), (f))                         \
    X(Util, int, av_reduce, (int* n, int* d, int64_t num, int64_t den, int64_t max), (n, d, num, den, max))      \
    X(Codec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* c), (c))                                   \
    X(Codec, const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id))                                    \
    X(Codec, void, avcodec_flush_buffers, (AVCodecContext * c), (c))                                             \
    X(Codec, void, avcodec_free_context, (AVCodecContext * *c), (c))                                             \
    X(Codec, int, avcodec_open2, (AVCodecContext * c, const AVCodec* k, AVDictionary** o), (c, k, o))            \
    X(Codec, int, avcodec_parameters_to_context, (AVCodecContext * c, const AVCodecParameters* p), (c, p))       \
    X(Codec, int, avcodec_receive_frame, (AVCodecContext * c, AVFrame* f), (c, f))                               \
    X(Codec, int, avcodec_send_packet, (AVCodecContext * c, const AVPacket* p), (c, p))                          \
    X(Filter, const AVFilter*, avfilter_get_by_name, (const char* n), (n))                                       \
    X(Filter, AVFilterGraph*, avfilter_graph_alloc, (void), ())                                                  \
    X(Filter, AVFilterContext*, avfilter_graph_alloc_filter, (AVFilterGraph * g, const AVFilter* f, const char* n), \
      (g, f, n))                                                                                                 \
    X(Filter, int, avfilter_graph_config, (AVFilterGraph * g, void* log), (g, log))                              \
    X(Filter, void, avfilter_graph_free, (AVFilterGraph * *g), (g))                                              \
    X(Filter, int, avfilter_graph_send_command,                                                                  \
      (AVFilterGraph * g, const char* t, const char* c, const char* a, char* r, int n, int flags),               \
      (g, t, c, a, r, n, flags))                                                                                 \
    X(Filter, int, avfilter_init_str, (AVFilterContext * c, const char* a), (c, a))                              \
    X(Filter, int, avfilter_link, (AVFilterContext * s, unsigned sp, AVFilterContext* d, unsigned dp),           \
      (s, sp, d, dp))                                                                                            \
    X(Format, AVFormatContext*, avformat_alloc_context, (void), ())                                              \
    X(Format, void, avformat_free_context, (AVFormatContext * s), (s))                                           \
    X(Format, AVStream*, avformat_new_stream, (AVFormatContext * s, const AVCodec* c), (s, c))                   \
    X(Format, AVIOContext*, avio_alloc_context,                                                                  \
      (unsigned char* b, int n, int w, void* o, int (*r)(void*, uint8_t*, int), int (*wr)(void*, uint8_t*, int), \
       int64_t (*s)(void*, int64_t, int)),                                                                       \
      (b, n, w, o, r, wr, s))                                                                                    \
    X(Format, void, avio_context_free, (AVIOContext * *s), (s))                                                  \
    X(Format, int, avio_feof, (AVIOContext * s), (s))                                                            \
    X(Format, int, avio_r8, (AVIOContext * s), (s))                                                              \
    X(Format, unsigned, avio_rb16, (AVIOContext * s), (s))                                                       \
    X(Format, unsigned, avio_rb24, (AVIOContext * s), (s))                                                       \
    X(Format, unsigned, avio_rb32, (AVIOContext * s), (s))                                                       \
    X(Format, int, avio_read, (AVIOContext * s, unsigned char* b, int n), (s, b, n))                             \
    X(Format, int64_t, avio_seek, (AVIOContext * s, int64_t o, int w), (s, o, w))                                \
    X(Scale, void, sws_freeContext, (SwsContext * c), (c))                                                       \
    X(Scale, SwsContext*, sws_getContext,                                                                        \
      (int sw, int sh, enum AVPixelFormat sf, int dw, int dh, enum AVPixelFormat df, int flags, SwsFilter* a,    \
       SwsFilter* b, const double* p),                                                                           \
      (sw, sh, sf, dw, dh, df, flags, a, b, p))                                                                  \
    X(Scale, int, sws_scale,                                                                                     \
      (SwsContext * c, const uint8_t* const src[], const int ss[], int y, int h, uint8_t* const dst[],          \
       const int ds[]),                                                                                          \
      (c, src, ss, y, h, dst, ds))

// The slot of each function, counted from 0 in list order: k_av_adler32_update is 0,
// k_av_buffersink_get_frame is 1. FunctionCount comes after the last entry, so it equals the
// length of the list and sizes both tables below.
enum Function {
// Every expansion takes all five columns of the list but uses just the ones it needs, here the
// name. Pasting k_ in front keeps the enumerator from clashing with the function itself.
#define TARSILO_FF_ENUM(lib, ret, name, params, args) k_##name,
    TARSILO_FF_FUNCTIONS(TARSILO_FF_ENUM)
#undef TARSILO_FF_ENUM
        FunctionCount
};

// The name is the symbol to look up, spelled exactly as FFmpeg exports it. The library is an index
// into kLibraries and into LoadAll's handles, so a wrong one in the list makes the lookup search
// the wrong library and version.
struct FunctionName {
    Library library;
    const char* name;
};

// Built from the same list as the enum, so the row at a function's slot describes that function
// whatever the order of the list. Entries can be added or moved without touching anything else
// here.
constexpr FunctionName kFunctions[FunctionCount] = {
#define TARSILO_FF_NAME(lib, ret, name, params, args) {lib, #name},
    TARSILO_FF_FUNCTIONS(TARSILO_FF_NAME)
#undef TARSILO_FF_NAME
};

// Written once, by the thread that loads, before g_loaded is set; read-only
// afterwards (g_loaded's release and acquire order the two).
void* g_functions[FunctionCount] = {};
// Lets a forwarder skip call_once after loading, at the cost of one atomic read. It is set before
// any dynamic initialiser runs, so even a call from a static constructor reads a valid false and
// goes on to load.
std::atomic<bool> g_loaded{false};
std::once_flag g_once;

// Does not return, so the callers need no error path after it. _Exit leaves out static destructors
// and atexit handlers, which could otherwise run while other threads still use what they tear
// down. The message needs no flush because stderr is not fully buffered. The detail may be null,
// as dlerror gives null when it has no error to report.
[[noreturn]] void Fail(const char* what, const char* detail) {
    std::fprintf(stderr, "tarsilo: cannot load FFmpeg: %s: %s\n", what, detail ? detail : "unknown error");
    std::_Exit(127);
}

// Runs inside call_once, so it has the tables to itself. Nothing called from here may use a
// forwarder: that would enter call_once again on the same flag from the same thread and hang. The
// handles are dropped at the end without dlclose, because closing them could unmap the code that
// the stored addresses point to.
void LoadAll() {
    void* handles[LibraryCount] = {};
    for (int i = 0; i < LibraryCount; ++i) {
        // Bound at once, so that no call later pays for a symbol lookup; kept
        // loaded for the life of the process.
        handles[i] = dlopen(kLibraries[i].file, RTLD_NOW | RTLD_LOCAL);
        // dlerror describes the latest failure and clears it when read, so it is read here, before
        // any other dl call.
        if (!handles[i]) Fail(kLibraries[i].file, dlerror());
    }
    // Starts when every library is open, since the list is sorted by function name and jumps
    // between libraries from one entry to the next.
    for (int f = 0; f < FunctionCount; ++f) {
        const LibraryName& lib = kLibraries[kFunctions[f].library];
        // Asks for the symbol at the exact version the headers were built for. A library that has
        // the name only under another version fails here and not later through a mismatched struct
        // layout.
        void* address = dlvsym(handles[kFunctions[f].library], kFunctions[f].name, lib.version);
        // A missing function is found while loading, even if the program would rarely call it.
        // Without this check its slot would stay null and the first call would jump to address
        // zero.
        if (!address) Fail(kFunctions[f].name, dlerror());
        g_functions[f] = address;
    }
    // Must stay the last step. Set any earlier, it would let another thread pass the check in
    // Address and call through a slot that is still null.
    g_loaded.store(true, std::memory_order_release);
}

// The usual path is one acquire load and one array read. When the flag is still false, Load either
// does the work or waits for the thread that does. The flag needs no second look afterwards,
// because returning from call_once already makes the slots written by LoadAll visible to this
// thread.
inline void* Address(Function f) {
    if (!g_loaded.load(std::memory_order_acquire)) FfmpegLibraries::Load();
    return g_functions[f];
}

} // namespace

// Callers that arrive during loading block in call_once until the first one finishes. LoadAll does
// not return on failure, so coming back from here means every slot is filled.
void FfmpegLibraries::Load() {
    std::call_once(g_once, LoadAll);
}

// Only reads the flag: it neither starts the loading nor waits for it, and gives false while
// another thread is still at work.
bool FfmpegLibraries::Loaded() {
    return g_loaded.load(std::memory_order_acquire);
}

// The forwarders, under FFmpeg's own names.
extern "C" {
// The parameter and argument columns carry their own parentheses, which keeps their commas from
// splitting the macro's arguments and lets them stand directly as a parameter list and a call. The
// pointer type comes from FFmpeg's header through decltype, which evaluates nothing. Returning a
// call's result is valid for void functions too, so one shape serves the whole list.
#define TARSILO_FF_FORWARD(lib, ret, name, params, args)                   \
    ret name params {                                                      \
        return reinterpret_cast<decltype(&::name)>(Address(k_##name)) args; \
    }
// C linkage gives these definitions the plain symbol names that code compiled against FFmpeg's
// headers refers to, so the linker binds those calls here.
TARSILO_FF_FUNCTIONS(TARSILO_FF_FORWARD)
#undef TARSILO_FF_FORWARD
}
