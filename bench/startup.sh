#!/usr/bin/env bash
# Prints start-up time and memory of the program beside the WebKitGTK floor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
exec xvfb-run -a -s "-screen 0 1280x800x24" python3 bench/startup.py
