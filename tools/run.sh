#!/usr/bin/env bash
# The main job: on a fresh Debian 12 machine, installs and builds everything, starts the
# reference driver service with the sample catalog at the local profile's address
# (http://127.0.0.1:8642), and runs a full scan of a simulated PC under Wine with the
# command-line front end, printing the drivers the service offers.
#   tools/run.sh [zelcli arguments]       (default: scan)
# The simulated PC is the device fixture of the tests (about 300 devices) imported into a Wine
# prefix of its own (build/runprefix); the tests' prefix is left alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
bash "$root/tools/build.sh" "$build" >"$build.run-build.log" 2>&1 || {
  tail -n 40 "$build.run-build.log" >&2
  echo "run: the build failed (whole log: $build.run-build.log)" >&2
  exit 1
}

export ZEL_WINEPREFIX=$build/runprefix
export ZEL_BENCH_STATE=$build/run-state
port=8642
service_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true
  bash "$root/tools/wine-bench.sh" stop "$ZEL_WINEPREFIX" "$ZEL_BENCH_STATE" >/dev/null 2>&1 || true
}
trap cleanup EXIT

bash "$root/tools/wine-bench.sh" start "$ZEL_WINEPREFIX" "$ZEL_BENCH_STATE"
bash "$root/tools/fixture/import.sh" "$build/native/fixture/zel-devfixture" "$build/wine-run" \
  "$build/run-fixture"

if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "run: port $port is taken; stop whatever listens there (another run-service?)" >&2
  exit 1
fi
bash "$root/tools/run-service.sh" "$build" "$port" >"$build/run-service.log" 2>&1 &
service_pid=$!
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

[ $# -gt 0 ] || set -- scan
set +e
"$build/wine-run" "$build/cli/zelcli.exe" "$@" </dev/null
rc=$?
set -e
echo "run: zelcli exited with $rc (0: nothing newer, 1: newer drivers offered; see zelcli --help)"
# A scan that found updates did its job.
[ "$rc" -le 1 ] && exit 0
exit "$rc"
