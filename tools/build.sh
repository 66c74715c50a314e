#!/usr/bin/env bash
# Builds everything: the 32-bit programs and tests, the 64-bit helper and the native tools.
#   tools/build.sh [BUILD_DIR]      (default: build)
# Installs the Debian packages it needs first (as root, or through sudo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build"
