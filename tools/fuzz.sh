#!/usr/bin/env bash
# Runs the libFuzzer harnesses of fuzz/ for a chosen time each (default 60 s), all of them or
# the ones named:  tools/fuzz.sh [SECONDS] [NAME...]   (names without "_fuzz": answer, devlist)
# Builds build/fuzz first. Findings land in build/fuzz/findings/; see fuzz/README.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEL_BUILD_DIR:-$root/build}
seconds=60
if [[ ${1:-} =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$root"/fuzz/*_fuzz.cpp; do n=$(basename "$f" .cpp); names+=("${n%_fuzz}"); done
fi
[ -f "$build/build.ninja" ] || bash "$root/tools/build.sh"
cmake --build "$build" --target fuzz
status=0
for n in "${names[@]}"; do
  echo "== $n: $seconds s"
  bash "$root/fuzz/run-one.sh" fuzz "$build/fuzz" "$n" "$seconds" || status=1
done
exit $status
