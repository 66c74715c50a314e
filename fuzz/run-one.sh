#!/usr/bin/env bash
# One harness: replay (its seed corpus and regression inputs, once each) or fuzz for SECONDS.
#   fuzz/run-one.sh replay BIN_DIR NAME
#   fuzz/run-one.sh fuzz   BIN_DIR NAME SECONDS
# Fuzzing grows a working corpus in BIN_DIR/work/NAME (seeded from fuzz/corpus/NAME) and leaves
# crashing inputs in BIN_DIR/findings/; copy each into fuzz/regress/NAME once it is mended.
set -euo pipefail
mode=$1 bin_dir=$2 name=$3
src=$(cd "$(dirname "$0")" && pwd)
exe=$bin_dir/${name}_fuzz
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
common=(-rss_limit_mb=2048 -timeout=20 -malloc_limit_mb=1024)
case $mode in
  replay)
    inputs=()
    for dir in "$src/corpus/$name" "$src/regress/$name"; do
      [ -d "$dir" ] || continue
      while IFS= read -r -d '' f; do inputs+=("$f"); done < <(find "$dir" -type f ! -name '.*' -print0)
    done
    if [ ${#inputs[@]} -eq 0 ]; then echo "$name: nothing to replay"; exit 0; fi
    exec "$exe" "${common[@]}" "${inputs[@]}"
    ;;
  fuzz)
    seconds=$4
    mkdir -p "$bin_dir/work/$name" "$bin_dir/findings"
    seeds=()
    [ -d "$src/corpus/$name" ] && seeds+=("$src/corpus/$name")
    [ -d "$src/regress/$name" ] && seeds+=("$src/regress/$name")
    exec "$exe" "${common[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$bin_dir/findings/$name-" "$bin_dir/work/$name" "${seeds[@]}"
    ;;
  *) echo "usage: $0 replay|fuzz BIN_DIR NAME [SECONDS]" >&2; exit 2 ;;
esac
