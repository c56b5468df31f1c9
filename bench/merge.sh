#!/usr/bin/env bash
# Prints the time, peak memory and longest panel stall of a merge, a second
# merge and an overwrite restore of a 20,000-entry backup through the real
# file dialog. Uses VARU_EXECUTABLE (default build/varu-notes),
# VARU_BENCH_RUNS (default 3) and VARU_BENCH_ENTRIES (default 20000).
set -euo pipefail
cd "$(dirname "$0")/.."
exec timeout 1800 node bench/merge.mjs
