#!/usr/bin/env bash
# Installs the Debian packages, configures and builds. Sourced by the run
# scripts; sets $root and $build.
#   source tools/build.sh [TARGET...]   (no target: everything)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
build=${TARSILO_BUILD_DIR:-$root/build/dev}
# Compiler cache keyed on paths inside the tree, so another clone of the same
# sources on this machine builds from it. It hashes each file as preprocessed
# (not its list of headers), so a header that differs between clones can never
# bring in another clone's object.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 CCACHE_NODIRECT=1
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
if [ $# -gt 0 ]; then
    cmake --build "$build" -j"$(nproc)" --target "$@"
else
    cmake --build "$build" -j"$(nproc)"
fi
