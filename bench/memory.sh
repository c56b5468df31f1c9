#!/usr/bin/env bash
# Prints where the memory of each further note window goes, process by
# process and by kind of mapping. Uses VARU_EXECUTABLE (default
# build/varu-notes), VARU_BENCH_RUNS (default 3), VARU_BENCH_ENV (a JSON
# object of environment variables for the program) and VARU_BENCH_COMPOSITOR
# (xcompmgr's option, e.g. -n, to run under a compositor).
set -euo pipefail
cd "$(dirname "$0")/.."
exec timeout 1800 node bench/memory.mjs
