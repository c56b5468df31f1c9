#!/usr/bin/env bash
# Prints the panel's figures with 1000 notes beside an empty database: start-up
# to the list's first render (and their ratio), search and sort latency,
# memory of the process tree, and reopening 20 note windows at start.
# Uses VARU_EXECUTABLE (default build/varu-notes); VARU_BENCH_RUNS runs per case (default 3);
# VARU_BENCH_ONLY=reopen runs the reopening case alone.
set -euo pipefail
cd "$(dirname "$0")/.."
exec timeout 1500 node bench/panel.mjs
