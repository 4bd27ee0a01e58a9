#!/usr/bin/env bash
# Installs the project's npm packages exactly as locked: the frontend's build and tests, the editor
# fonts staged from them (which the layout and the export script read too), and the text recognition
# networks of the Python side (converted for OpenCV).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
(cd "$root/frontend" && npm ci --no-audit --no-fund && node scripts/stage-editor-fonts.mjs)
bash "$root/setup/models/install.sh"
