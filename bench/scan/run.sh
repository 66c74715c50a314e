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
svc_state=$(mktemp -d)
bash "$bench" start "$prefix" "$state" >/dev/null
"$build/native/refservice/zel-refservice" --host 127.0.0.1 --port 0 \
  --key "$build/profile/service-private.pem" --catalog "$build/native/catalog/sample" \
  --state "$svc_state" >/dev/null 2>&1 &
svc=$!
trap 'kill $svc 2>/dev/null || true; rm -rf "$svc_state"; bash "$bench" stop "$prefix" "$state" >/dev/null' EXIT
# The service takes a free port and writes it to its port file once it listens: a post before
# that would find nobody.
for _ in $(seq 100); do
  [ -f "$svc_state/port" ] && break
  if ! kill -0 "$svc" 2>/dev/null; then
    echo "bench: the reference service did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -f "$svc_state/port" ]; then
  echo "bench: the reference service is not listening after 10 s" >&2
  exit 1
fi
port=$(cat "$svc_state/port")
bash "$root/tools/fixture/import.sh" "$build/native/fixture/zel-devfixture" "$build/wine-run" \
  "$build/fixture" >/dev/null
python3 "$root/bench/protocol.py" --prefix "$prefix" --state "$state" --own "$svc" -- \
  "$build/wine-run" "$build/bench/scan/bench_scan.exe" "http://127.0.0.1:$port" \
  "Z:$(printf '%s' "$build/profile/service-public.blob" | tr / '\\')" "$passes"
