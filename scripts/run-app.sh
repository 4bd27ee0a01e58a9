#!/usr/bin/env bash
# Sets up a fresh machine, builds the application and starts it. Extra arguments go to the program
# (for example --serve to use it from a browser instead of its window).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash setup/install-deps.sh
[ ! -f setup/prepare.sh ] || bash setup/prepare.sh
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The Python environment normally arrives as a download from the cloud service. Debian's interpreter
# already has every package the Python side needs, so a development machine without a download uses it
# as the installed runtime.
if [ -n "${PROGRAMDATA:-}" ]; then
    data_dir="$PROGRAMDATA/com.quorvin.translate"
else
    data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/com.quorvin.translate"
fi
interpreter="$data_dir/runtime/envs/quorvin-translate/bin/python3"
if [ ! -e "$interpreter" ]; then
    mkdir -p "$(dirname "$interpreter")"
    ln -s /usr/bin/python3 "$interpreter"
fi

exec build/release/src/app/QuorvinTranslate "$@"
