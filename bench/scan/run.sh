#!/usr/bin/env bash
# Runs the scan benchmark on the fixture machine against the reference service, in the build's
# Wine bench.
#   bench/scan/run.sh [BUILD_DIR] [PASSES]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
passes=${2:-10}
bench="$root/tools/wine-bench.sh"
prefix="$build/wineprefix"
state="$build/bench-state"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
svc_state=$(mktemp -d)
bash "$bench" start "$prefix" "$state" >/dev/null
"$build/native/refservice/zel-refservice" --host 127.0.0.1 --port "$port" \
  --key "$build/profile/service-private.pem" --catalog "$build/native/catalog/sample" \
  --state "$svc_state" >/dev/null 2>&1 &
svc=$!
trap 'kill $svc 2>/dev/null || true; rm -rf "$svc_state"; bash "$bench" stop "$prefix" "$state" >/dev/null' EXIT
bash "$root/tools/fixture/import.sh" "$build/native/fixture/zel-devfixture" "$build/wine-run" \
  "$build/fixture" >/dev/null
"$build/wine-run" "$build/bench/scan/bench_scan.exe" "http://127.0.0.1:$port" \
  "Z:$(printf '%s' "$build/profile/service-public.blob" | tr / '\\')" "$passes"
