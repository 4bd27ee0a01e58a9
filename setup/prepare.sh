#!/usr/bin/env bash
# Installs the project's npm packages exactly as locked (the frontend's build and tests need them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/frontend"
npm ci --no-audit --no-fund
