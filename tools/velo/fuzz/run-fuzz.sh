#!/usr/bin/env bash
# Builds the .velo reader fuzz target (velo_fuzz.cpp) with clang's libFuzzer
# and runs it for a bounded time on the seeds in tools/fuzz/corpus/velo.
# Usage: run-fuzz.sh [SECONDS=600] [WORK_DIR]
# The course document and refresh answer targets run with it from
# tools/fuzz/run-fuzz.sh, which this calls.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec bash "$here/../../fuzz/run-fuzz.sh" "${1:-600}" "${2:-${TMPDIR:-/tmp}/tarsilo-velo-fuzz}" velo
