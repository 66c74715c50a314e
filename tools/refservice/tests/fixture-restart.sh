#!/usr/bin/env bash
# A second start over a running service (a run killed before its stop) must replace it and keep
# the state folder it was given: the stop step once reused the caller's folder variable.
#   fixture-restart.sh FIXTURE EXE CATALOG
set -euo pipefail
fixture=$1 exe=$2 catalog=$3
work=$(mktemp -d)
trap 'bash "$fixture" stop "$work/state" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
cd "$work"
bash "$fixture" start "$exe" "$work/none.pem" "$catalog" "$work/state" 0 >/dev/null
first=$(cat "$work/state.pid")
bash "$fixture" start "$exe" "$work/none.pem" "$catalog" "$work/state" 0 >/dev/null
second=$(cat "$work/state.pid")
fail() { echo "fixture-restart: $*" >&2; exit 1; }
[ "$first" != "$second" ] || fail "the second start kept the first service"
# Gone, or ended and waiting to be reaped by whoever adopted it.
pstate=$(awk '{print $3}' "/proc/$first/stat" 2>/dev/null || true)
[ -z "$pstate" ] || [ "$pstate" = Z ] || fail "the first service still runs"
[ -f "$work/state/port" ] || fail "the service does not keep its state in the given folder"
extra=$(find "$work" -mindepth 1 -maxdepth 1 ! -name 'state*' -printf '%f ')
[ -z "$extra" ] || fail "the service was started with another state folder: $extra"
tr '\0' ' ' < "/proc/$second/cmdline" | grep -q -- "--state $work/state " ||
  fail "command line: $(tr '\0' ' ' < "/proc/$second/cmdline")"
echo "fixture-restart: the second start replaced the first and kept $work/state"
