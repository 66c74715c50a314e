#!/usr/bin/env bash
# A download of MB megabytes (200 by default) from a local HTTP server by the program's HTTP
# client, by a minimal WinINet program (the floor, under the same Wine) and by curl: PASSES
# interleaved passes (5 by default) of the three, the median of each and the client's median
# against the floor's (target: 1.1 at most); the client's peak memory (flat: independent of the
# size). Runs under the benchmark protocol (bench/protocol.py).
#   bench/service/download-bench.sh [BUILD_DIR] [MB] [PASSES]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" != "--measure" ]; then
  build=$(cd "${1:-$root/build}" && pwd)
  (cd "$build" && ctest -R bench.start >/dev/null)
  trap '(cd "$build" && ctest -R bench.stop >/dev/null)' EXIT
  python3 "$root/bench/protocol.py" --prefix "$build/wineprefix" --state "$build/bench-state" -- \
    bash "$0" --measure "$build" "${2:-200}" "${3:-5}"
  exit
fi
build=$2
mb=$3
passes=$4
[ "$passes" -ge 5 ] || passes=5
work=$(mktemp -d)
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
seconds() { sed -n 's/.*seconds=\([0-9.]*\).*/\1/p'; }

head -c $((mb * 1048576)) /dev/urandom > "$work/archive.zip"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(cd "$work" && exec python3 -m http.server "$port" --bind 127.0.0.1 >/dev/null 2>&1) &
server=$!
for _ in $(seq 50); do curl -sf -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
url="http://127.0.0.1:$port/archive.zip"

# One unrecorded download of each Windows program: the first loads its DLLs cold.
"$build/wine-run" "$build/bench/service/service_download_floor.exe" "$url" "$(win "$work/warm.zip")" >/dev/null || true
"$build/wine-run" "$build/bench/service/service_download_bench.exe" "$url" "$(win "$work/warm.zip")" >/dev/null || true

floors=() clients=() curls=() out=""
for i in $(seq "$passes"); do
  # The order turns each pass, so that neither side always follows the other's writes.
  sides=(floor client curl)
  for k in 0 1 2; do
    side=${sides[$(((k + i) % 3))]}
    rm -f "$work/$side.zip"
    case $side in
      floor)
        f=$("$build/wine-run" "$build/bench/service/service_download_floor.exe" "$url" "$(win "$work/floor.zip")")
        floors+=("$(echo "$f" | seconds)") ;;
      client)
        out=$("$build/wine-run" "$build/bench/service/service_download_bench.exe" "$url" "$(win "$work/client.zip")")
        clients+=("$(echo "$out" | seconds)") ;;
      curl)
        start=$(date +%s.%N)
        curl -sf -o "$work/curl.zip" "$url"
        curls+=("$(echo "$(date +%s.%N) - $start" | bc)") ;;
    esac
    cmp "$work/archive.zip" "$work/$side.zip"
  done
  echo "pass $i: client ${clients[-1]} s, floor ${floors[-1]} s, curl ${curls[-1]} s"
done
median() { python3 "$root/bench/protocol.py" median "$@"; }
floor_s=$(median "${floors[@]}") client_s=$(median "${clients[@]}") curl_s=$(median "${curls[@]}")
echo "size: ${mb} MB, passes: $passes (medians)"
echo "curl:   ${curl_s} s  ($(echo "scale=1; $mb / $curl_s" | bc) MB/s)"
echo "client: ${client_s} s  ($(echo "scale=1; $mb / $client_s" | bc) MB/s)"
echo "floor:  ${floor_s} s  ($(echo "scale=1; $mb / $floor_s" | bc) MB/s)"
echo "ratio client / floor: $(echo "scale=2; $client_s / $floor_s" | bc)  (target <= 1.1)"
echo "ratio client / curl: $(echo "scale=2; $client_s / $curl_s" | bc)"
echo "client, last pass: $out"
