#!/usr/bin/env bash
# Sets up a fresh machine, builds the application and starts it. Extra arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash setup/install-deps.sh
[ ! -f setup/prepare.sh ] || bash setup/prepare.sh
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec build/release/src/app/QuorvinTranslate "$@"
