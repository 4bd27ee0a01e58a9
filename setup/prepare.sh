#!/usr/bin/env bash
# Installs the project's npm packages exactly as locked: the frontend's build and tests, and the
# text recognition networks of the Python side (converted for OpenCV).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
(cd "$root/frontend" && npm ci --no-audit --no-fund)
bash "$root/setup/models/install.sh"
