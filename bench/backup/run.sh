#!/usr/bin/env bash
# Runs the backup benchmark on the fixture machine in the build's Wine bench.
#   bench/backup/run.sh [BUILD_DIR] [PASSES]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
passes=${2:-5}
bench="$root/tools/wine-bench.sh"
prefix="$build/wineprefix"
state="$build/bench-state"
bash "$bench" start "$prefix" "$state" >/dev/null
trap 'bash "$bench" stop "$prefix" "$state" >/dev/null' EXIT
bash "$root/tools/fixture/import.sh" "$build/native/fixture/zel-devfixture" "$build/wine-run" \
  "$build/fixture" >/dev/null
python3 "$root/bench/protocol.py" --prefix "$prefix" --state "$state" -- \
  "$build/wine-run" "$build/bench/backup/bench_backup.exe" "$passes"
