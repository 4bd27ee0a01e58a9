#!/usr/bin/env bash
# Frontend tests: the layer check of the page's folders, unit tests with vitest, then browser tests in Debian's Chromium against the
# application in serve mode (QV_APP names the executable; build/release's by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/frontend"
bash "$root/setup/npm-install.sh" "$root/frontend"
npm run --silent check:layers
npx vitest run
export QV_APP="${QV_APP:-$root/build/release/src/app/QuorvinTranslate}"
# The browser test files run one at a time (see package.json): every app the tests start warms
# its engine on the same fixed ports.
npm run --silent test:browser
