#!/usr/bin/env bash
# The speed benchmarks of the editor, the page, the task table, a local task and the window, each
# beside its floor in one run.
# Slow (several minutes); not part of run-tests.sh. Runs in a network namespace of its own, so the
# fixed service ports never meet another instance. Uses build/release (build it first).
#   QV_BENCH_ROUNDS=5 QV_BENCH_POLL_SECONDS=60 QV_BENCH_ONLY=cold,inapp,drag,table,pipeline,window
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app="$root/build/release/src/app/QuorvinTranslate"
exec unshare -n bash -c '
  set -euo pipefail
  ip link set lo up
  cd "$1/frontend"
  node tests/bench/speed.mjs
  if [[ -z "${QV_BENCH_ONLY:-}" || "${QV_BENCH_ONLY}" == *window* ]]; then
    cd "$1/tests/shell" && /usr/bin/python3 window_start_bench.py "$2" "${QV_BENCH_ROUNDS:-5}"
  fi
' bench "$root" "$app"
