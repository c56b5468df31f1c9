#!/usr/bin/env bash
# Sets up, builds and starts Varu Notes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/varu-notes "$@"
