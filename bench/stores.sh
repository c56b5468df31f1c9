#!/usr/bin/env bash
# Prints loadNotes and updateNote times against the real program with 1000 notes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
exec xvfb-run -a -s "-screen 0 1280x800x24" node bench/stores.mjs
