#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test: C++ (warnings as errors, then under
# AddressSanitizer+UBSan), Python and frontend.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash setup/install-deps.sh
[ ! -f setup/prepare.sh ] || bash setup/prepare.sh

echo "== C++ (warnings as errors)"
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON
ctest --test-dir build/release --output-on-failure -j "$(nproc)"

echo "== C++ unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/build.sh build/sanitize -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BUILD_WINDOW=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/sanitize --output-on-failure -j "$(nproc)" -L unit

for suite in tests/run-python.sh tests/run-frontend.sh; do
    if [ -f "$suite" ]; then
        echo "== $suite"
        bash "$suite"
    fi
done
echo "All tests passed."
