#!/usr/bin/env bash
# Runs the progress-report benchmark in the build's Wine bench.
#   bench/worker/run.sh [BUILD_DIR] [MEGABYTES] [PASSES]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
megabytes=${2:-200}
bench="$root/tools/wine-bench.sh"
prefix="$build/wineprefix"
state="$build/bench-state"
bash "$bench" start "$prefix" "$state" >/dev/null
trap 'bash "$bench" stop "$prefix" "$state" >/dev/null' EXIT
python3 "$root/bench/protocol.py" --prefix "$prefix" --state "$state" -- \
  "$build/wine-run" "$build/bench/worker/worker_post_bench.exe" "$megabytes" "${3:-5}"
