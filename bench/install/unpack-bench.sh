#!/usr/bin/env bash
# Extraction and MD5 of a driver-pack-sized archive, in one run: the zip reader against a
# minimal Win32 program writing the same files under the same Wine (the floor), with Info-ZIP's
# unzip beside it; MD5File against a bare CryptoAPI loop, with md5sum beside it.
#   bench/install/unpack-bench.sh [BUILD_DIR] [FILES] [MB]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# Under the benchmark protocol (bench/protocol.py): the load before and after, and a warning on a
# loaded machine. A single pass of each side: see bench/README.md.
if [ "${1:-}" != "--measure" ]; then
  b=${1:-$root/build}
  exec python3 "$root/bench/protocol.py" --prefix "$b/wineprefix" --state "$b/bench-state" -- \
    bash "$0" --measure "$@"
fi
shift
build=${1:-$root/build}
files=${2:-3000}
mb=${3:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }

# A pack of driver-like files: half compressible text, half incompressible binaries.
python3 - "$work/pack.zip" "$files" "$mb" <<'PY'
import os, sys, zipfile
path, files, mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
per = mb * 1048576 // files
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(files):
        name = "drv%04d/%s/file%05d.%s" % (i // 50, "x64" if i % 2 else "x86", i, "sys" if i % 2 else "inf")
        data = os.urandom(per) if i % 2 else (b"[Strings]\r\nKey%d=Value\r\n" % i) * (per // 24)
        z.writestr(name, data)
PY
bench="$build/bench/install/install_unpack_bench.exe"
(cd "$build" && ctest -R bench.start >/dev/null)
run() { "$build/wine-run" "$bench" "$@" | sed -n 's/.*seconds=\([0-9.]*\).*peak_mb=\([0-9]*\).*/\1 \2/p'; }
mkdir -p "$work/a" "$work/b" "$work/c"
read -r ours ours_mb < <(run extract "$(win "$work/pack.zip")" "$(win "$work/a")")
read -r floor floor_mb < <(run floor "$(win "$work/pack.zip")" "$(win "$work/b")")
start=$(date +%s.%N); unzip -q "$work/pack.zip" -d "$work/c"; unzip_s=$(echo "$(date +%s.%N) - $start" | bc)
diff -r "$work/a" "$work/c" >/dev/null && echo "extracted files match unzip's"
read -r md5 md5_mb < <(run md5 "$(win "$work/pack.zip")")
read -r md5f md5f_mb < <(run md5floor "$(win "$work/pack.zip")")
start=$(date +%s.%N); md5sum "$work/pack.zip" >/dev/null; md5sum_s=$(echo "$(date +%s.%N) - $start" | bc)
(cd "$build" && ctest -R bench.stop >/dev/null)

echo "archive: $files files, $(du -m "$work/pack.zip" | cut -f1) MB packed, ${mb} MB unpacked"
echo "extract: reader ${ours} s (peak ${ours_mb} MB), floor ${floor} s (peak ${floor_mb} MB), unzip ${unzip_s} s"
echo "extract ratio reader/floor: $(echo "scale=2; $ours / $floor" | bc)  (target 1.3)"
echo "md5: MD5File ${md5} s (peak ${md5_mb} MB), CryptoAPI loop ${md5f} s (peak ${md5f_mb} MB), md5sum ${md5sum_s} s"
echo "md5 ratio MD5File/loop: $(echo "scale=2; $md5 / $md5f" | bc)  (target 1.1)"
