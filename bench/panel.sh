#!/usr/bin/env bash
# Prints the panel's figures with 1000 notes beside an empty database: start-up
# to the list's first render (and their ratio), search and sort latency,
# memory of the process tree, and reopening 20 note windows at start.
# Uses VARU_EXECUTABLE (default build/varu-notes); VARU_BENCH_RUNS runs per case (default 3);
# VARU_BENCH_ONLY=reopen runs the reopening case alone; VARU_BENCH_NOTES=N puts N more live
# notes of VARU_BENCH_NOTE_BYTES (default 2048) bytes into the reopening's database, and as
# much text into each reopened note (2,000 notes of 5 KB: VARU_BENCH_NOTES=1980 VARU_BENCH_NOTE_BYTES=5120).
set -euo pipefail
cd "$(dirname "$0")/.."
exec timeout 1500 node bench/panel.mjs
