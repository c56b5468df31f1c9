#!/usr/bin/env bash
# Prints invoke and SQL round trips and the memory each note window adds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
exec xvfb-run -a -s "-screen 0 1280x800x24" node bench/ipc.mjs
