#!/usr/bin/env bash
# Prints the note window's figures: opening time beside its floor, memory per
# further note window, and typing latency in a long note beside its floor.
# Uses VARU_EXECUTABLE (default build/varu-notes); VARU_BENCH_ONLY=opening or
# VARU_BENCH_ONLY=typing measures that part alone; VARU_BENCH_COMPOSITOR (an
# xcompmgr option such as -c, or picom) runs it on a composited screen.
# VARU_BENCH_NOTES=N puts N more live notes of VARU_BENCH_NOTE_BYTES (default
# 2048) bytes of text into the database first.
set -euo pipefail
cd "$(dirname "$0")/.."
exec timeout 900 node bench/note.mjs
