#!/usr/bin/env bash
# A 200 MB download from a local HTTP server by the program's HTTP client, by a minimal WinINet
# program (the floor, under the same Wine) and by curl, in the same run: the client's time
# against the floor (target: 1.2 at most) and its peak memory (flat: independent of the size).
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

floor=$("$build/wine-run" "$build/bench/service/service_download_floor.exe" "$url" \
        "Z:$(echo "$work/floor.zip" | tr / '\\')")
floor_s=$(echo "$floor" | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')
cmp "$work/archive.zip" "$work/floor.zip"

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
echo "floor:  ${floor_s} s  ($(echo "scale=1; $mb / $floor_s" | bc) MB/s)"
echo "client time / floor time: $(echo "scale=2; $client_s / $floor_s" | bc)  (target <= 1.2)"
echo "client time / curl time: $(echo "scale=2; $client_s / $curl_s" | bc)"
echo "client: $out"
