#!/usr/bin/env bash
# Prints start-up time and memory of the program beside the WebKitGTK floor.
# Uses VARU_EXECUTABLE (default build/varu-notes); VARU_BENCH_RUNS runs (default 7).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
exec timeout 900 node bench/startup.mjs
