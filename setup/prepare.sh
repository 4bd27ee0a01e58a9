#!/usr/bin/env bash
# Installs the project's npm packages exactly as locked (the frontend's build and tests need them)
# and stages the editor fonts from them, which the layout and the export script read too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/frontend"
npm ci --no-audit --no-fund
node scripts/stage-editor-fonts.mjs
