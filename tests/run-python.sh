#!/usr/bin/env bash
# Runs the tests of the Python side of the engine with Debian's interpreter.
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 -m pytest -q tests/python "$@"
