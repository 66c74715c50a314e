#!/usr/bin/env bash
# Runs the reference driver service with the sample catalog at the local profile's address,
# http://127.0.0.1:8642, in the foreground (Ctrl+C stops it). Builds first when needed.
#   tools/run-service.sh [BUILD_DIR] [PORT]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
port=${2:-8642}
exe=$build/native/refservice/zel-refservice
key=$build/profile/service-private.pem
catalog=$build/native/catalog/sample
state=$build/refservice-run

if [ ! -x "$exe" ] || [ ! -d "$catalog" ]; then
  bash "$root/tools/build.sh" "$build"
fi
if [ ! -f "$key" ]; then
  echo "run-service: no service key at $key; the build makes it with the local profile" >&2
  exit 1
fi
mkdir -p "$state"
echo "run-service: requests are kept in $state/requests; write $state/faults to break it"
extra=()
# The partner tools page's installers (small stubs made by the build).
[ -d "$build/tools/partner" ] && extra=(--tools "$build/tools/partner")
exec "$exe" --host 127.0.0.1 --port "$port" --key "$key" --catalog "$catalog" --state "$state" "${extra[@]}"
