#!/usr/bin/env bash
# The end-to-end tests' own Wine prefix. The shipped programs install drivers there (Wine's
# install call rebinds the fixture's devices), hide offers and keep settings, so every run starts
# from a fresh copy of a clean template, with its own Xvfb and wineserver, and the device fixture
# imported under that server. The test bench's shared prefix never sees any of it.
#   e2e-bench.sh start TEMPLATE PREFIX STATE FIXTURE_GENERATOR WINE_RUN FIXTURE_OUT
#   e2e-bench.sh stop  PREFIX STATE
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench=$root/tools/wine-bench.sh

case "$1" in
  start)
    template=$2 prefix=$3 state=$4 gen=$5 winerun=$6 out=$7
    # The template is made once per build folder (about half a minute) and never run in again.
    if [ ! -f "$template/.zel-bench-ready" ] || [ ! -f "$template/.zel-cjk-links4" ]; then
      bash "$bench" start "$template" "$state-template"
      bash "$bench" stop "$template" "$state-template"
    fi
    bash "$bench" stop "$prefix" "$state" >/dev/null 2>&1 || true
    rm -rf "$prefix"
    cp -a "$template" "$prefix"
    bash "$bench" start "$prefix" "$state"
    DISPLAY=$(cat "$state/display") ZEL_WINEPREFIX=$prefix ZEL_BENCH_STATE=$state \
      bash "$root/tools/fixture/import.sh" "$gen" "$winerun" "$out"
    ;;
  stop)
    bash "$bench" stop "$2" "$3"
    ;;
  *)
    echo "usage: $0 start TEMPLATE PREFIX STATE GENERATOR WINE_RUN OUT | stop PREFIX STATE" >&2
    exit 2
    ;;
esac
