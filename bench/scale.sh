#!/usr/bin/env bash
# Prints the program's figures with many notes, each beside its floor: a
# further note window's memory and opening time with 100, 1,000 and 5,000
# notes, one more with 20 open, the select of 5,000 notes of 2 KB and the
# panel's load of 10,000, 20 windows reopened with 2,000 notes of 5 KB
# (plain, xcompmgr, picom), merge and restore of 20,000 entries, the panel
# with 10,000 notes. Uses VARU_EXECUTABLE (default build/varu-notes),
# VARU_BENCH_RUNS (default 3) and VARU_BENCH_ONLY (notes, select, panel,
# reopen or merge: that part alone).
set -euo pipefail
cd "$(dirname "$0")/.."
exec timeout 3600 xvfb-run -a -s "-screen 0 1280x800x24" node bench/scale.mjs
