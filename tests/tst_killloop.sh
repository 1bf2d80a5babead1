#!/usr/bin/env bash
# CTest: the kill -9 loop with 5 rounds (tools/killloop.sh runs 20 by default); the
# suite has built everything already.
exec "$(dirname "$0")/../tools/killloop.sh" --rounds 5 --no-build "$@"
