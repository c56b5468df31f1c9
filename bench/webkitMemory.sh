#!/usr/bin/env bash
# Prints what each further note window costs in WebKit's own memory
# categories and JavaScriptCore's heap snapshot (see bench/webkitMemory.mjs).
# Uses VARU_EXECUTABLE (default build/varu-notes) and VARU_BENCH_SETTLE_MS.
set -euo pipefail
cd "$(dirname "$0")/.."
exec timeout 900 node bench/webkitMemory.mjs
