#!/usr/bin/env bash
# Runs the inventory benchmark on the fixture machine in the build's Wine bench.
#   bench/devices/run.sh [BUILD_DIR] [PASSES]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
passes=${2:-20}
cd "$build"
ctest -R 'bench.start|devices.fixture' >/dev/null
./wine-run bench/devices/bench_devlist.exe "$passes"
ctest -R bench.stop >/dev/null
