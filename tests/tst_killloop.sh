#!/usr/bin/env bash
# CTest: the kill -9 loop with 5 rounds and 2 of the download worker (tools/killloop.sh
# runs 20 and 5 by default), then 3 watch rounds; the suite has built everything already.
exec "$(dirname "$0")/../tools/killloop.sh" --rounds 5 --download-rounds 2 --no-build "$@"
