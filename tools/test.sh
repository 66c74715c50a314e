#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test (most under Wine in a
# prefix of the build, with its own Xvfb and wineserver).
#   tools/test.sh [BUILD_DIR] [extra ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
bash "$root/tools/build.sh" "$build"
cd "$build"
ctest --output-on-failure -j2 "$@"
