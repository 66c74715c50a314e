#!/usr/bin/env bash
# Runs the windowed program's start and idle benchmark on the fixture machine in the build's
# Wine bench (its virtual display).
#   bench/mainwin/run.sh [BUILD_DIR] [PASSES]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
passes=${2:-5}
bench="$root/tools/wine-bench.sh"
prefix="$build/wineprefix"
state="$build/bench-state"
# One wineserver for the import and the run: a new one drops the display devices' driver keys.
bash "$bench" start "$prefix" "$state" >/dev/null
trap 'bash "$bench" stop "$prefix" "$state" >/dev/null' EXIT
bash "$root/tools/fixture/import.sh" "$build/native/fixture/zel-devfixture" "$build/wine-run" \
  "$build/fixture" >/dev/null
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
python3 "$root/bench/protocol.py" --prefix "$prefix" --state "$state" -- \
  "$build/wine-run" "$build/bench/mainwin/bench_mainwin.exe" "$(winpath "$build/ui/Zelmarine.exe")" \
  "$(winpath "$build/bench/mainwin/bench_min_window.exe")" "$passes"
