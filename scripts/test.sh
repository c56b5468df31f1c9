#!/usr/bin/env bash
# Sets up, builds and runs every test: native unit tests and tests of the real
# executable (CTest), the page tests (Vitest) and the end-to-end suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
npx --no-install tsc --noEmit -p tsconfig.json
status=0
xvfb-run -a -s "-screen 0 1280x800x24" ctest --test-dir build --output-on-failure -j"$(nproc)" || status=1
npx --no-install vitest run || status=1
if ls e2e/*.test.mjs >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1280x800x24" node --test --test-concurrency=1 e2e/ || status=1
fi
exit $status
