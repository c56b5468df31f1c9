#!/usr/bin/env bash
# Prints the CPU the program uses at rest with 20 note windows open: with one
# note focused (its caret past the blink timeout), with the panel focused and
# with no window focused (percent of one core over 30 s, the busiest threads).
# Uses VARU_EXECUTABLE (default build/varu-notes); VARU_BENCH_RUNS runs (default 1),
# VARU_BENCH_REST_MS the measured span (default 30000), VARU_BENCH_SETTLE_MS the
# wait after the last input (default 15000) and VARU_BENCH_COMPOSITOR (an
# xcompmgr option such as -c, or picom) to run on a composited screen.
set -euo pipefail
cd "$(dirname "$0")/.."
exec timeout 1800 node bench/rest.mjs
