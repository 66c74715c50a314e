#!/usr/bin/env bash
# A whole "zelcli install --all" on the fixture machine against the reference service, next to
# the sum of its parts' floors measured in the same run: the scan alone, curl fetching every
# offered archive, Info-ZIP's unzip unpacking them, and a bare loop starting the helper once per
# installed device. The shipped program waits 1.3 s before each helper run: the floors count
# that pause once per device.
#   bench/install/install-bench.sh [BUILD_DIR]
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
work=$(mktemp -d)
trap '(cd "$build" && ctest -R "bench.stop|refservice.stop" >/dev/null); rm -rf "$work"' EXIT
now() { date +%s.%N; }
(cd "$build" && ctest -R "bench.start|devices.fixture|refservice.start" >/dev/null)
url="http://127.0.0.1:$(cat "$build/refservice-state/port")"
cli="$build/cli/zelcli.exe"
# Under Wine every user is an administrator: the run works in the administrators' work folder.
workroot="$build/wineprefix/drive_c/ProgramData/Zelmarine/work"

"$build/wine-run" "$cli" scan --silent --service "$url" >/dev/null || true  # warm
rm -rf "$workroot/drivers"
t=$(now); "$build/wine-run" "$cli" install --all --silent --service "$url" > "$work/install.out" || true
total=$(echo "$(now) - $t" | bc)
devices=$(grep -c "SUCCESS" "$work/install.out" || true)

t=$(now); "$build/wine-run" "$cli" scan --silent --service "$url" >/dev/null || true
scan=$(echo "$(now) - $t" | bc)
archives=$(ls "$build/native/catalog/sample/"*.zip | xargs -n1 basename)
t=$(now)
for a in $archives; do curl -sf -o "$work/$a" "$url/files/$a"; done
fetch=$(echo "$(now) - $t" | bc)
t=$(now)
for a in $archives; do unzip -q -o "$work/$a" -d "$work/unz-${a%.zip}"; done
unpack=$(echo "$(now) - $t" | bc)
# The helper the engine chose: devput64 on a 64-bit prefix.
helper="$workroot/BinUtils/devput32.exe"
[ -d "$build/wineprefix/drive_c/windows/syswow64" ] && helper="$workroot/BinUtils/devput64.exe"
inf=$(find "$workroot/drivers/unzip" -iname '*.inf' | head -1)
spawn=$("$build/wine-run" "$build/bench/install/install_unpack_bench.exe" spawn "$devices" \
        "\"Z:$(echo "$helper" | tr / '\\')\" \"PCI\\VEN_0000\" \"Z:$(echo "$inf" | tr / '\\')\"" |
        sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')
pauses=$(echo "$devices * 1.3" | bc)
floor=$(echo "$scan + $fetch + $unpack + $spawn + $pauses" | bc)
echo "devices installed: $devices"
echo "zelcli install --all: ${total} s"
echo "floors: scan ${scan} s + curl ${fetch} s + unzip ${unpack} s + ${devices} helper starts ${spawn} s + pauses ${pauses} s = ${floor} s"
echo "ratio install/floors: $(echo "scale=2; $total / $floor" | bc)"
