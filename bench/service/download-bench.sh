#!/usr/bin/env bash
# A 200 MB download from a local HTTP server, by curl and by the program's HTTP client, in the
# same run: throughput ratio and the client's peak memory.
#   bench/service/download-bench.sh [BUILD_DIR] [MB]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
mb=${2:-200}
work=$(mktemp -d)
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT

head -c $((mb * 1048576)) /dev/urandom > "$work/archive.zip"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(cd "$work" && exec python3 -m http.server "$port" --bind 127.0.0.1 >/dev/null 2>&1) &
server=$!
for _ in $(seq 50); do curl -sf -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
url="http://127.0.0.1:$port/archive.zip"

(cd "$build" && ctest -R bench.start >/dev/null)
"$build/wine-run" "$build/bench/service/service_download_bench.exe" "$url" "Z:$(echo "$work/warm.zip" | tr / '\\')" >/dev/null || true

start=$(date +%s.%N)
curl -sf -o "$work/curl.zip" "$url"
curl_s=$(echo "$(date +%s.%N) - $start" | bc)

out=$("$build/wine-run" "$build/bench/service/service_download_bench.exe" "$url" \
      "Z:$(echo "$work/client.zip" | tr / '\\')")
client_s=$(echo "$out" | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')
cmp "$work/archive.zip" "$work/client.zip"
(cd "$build" && ctest -R bench.stop >/dev/null)

echo "size: ${mb} MB"
echo "curl:   ${curl_s} s  ($(echo "scale=1; $mb / $curl_s" | bc) MB/s)"
echo "client: ${client_s} s  ($(echo "scale=1; $mb / $client_s" | bc) MB/s)"
echo "client time / curl time: $(echo "scale=2; $client_s / $curl_s" | bc)"
echo "client: $out"
