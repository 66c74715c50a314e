#!/usr/bin/env bash
# The main job: on a fresh Debian 12 machine, installs and builds everything, starts the
# reference driver service with the sample catalog at the local profile's address
# (http://127.0.0.1:8642) and runs Zelmarine.exe under Wine on a simulated PC.
#   tools/run.sh                    the windowed program: on $DISPLAY it opens there and stays
#                                   until you exit it; without a display it runs on a virtual
#                                   one, scans, saves a screenshot of the results page as
#                                   build/screenshots/run-results.png, presses "Update all" and
#                                   saves the install's end message as run-installed.png (every
#                                   sample package verified: signed by the test root the prefix
#                                   trusts), shoots the other pages, closes and exits 0
#   tools/run.sh <zelcli arguments> the headless front end instead (scan, inventory, --help)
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

if [ $# -eq 0 ]; then
  if [ -n "${DISPLAY:-}" ]; then
    echo "run: Zelmarine is open on $DISPLAY; exit it from its notification-area menu or with the close button"
    "$build/wine-run" "$build/ui/Zelmarine.exe"
    exit $?
  fi
  shot=$build/screenshots/run-results.png
  rm -f "$shot" "$build/screenshots/run-installed.png"
  set +e
  "$build/wine-run" "$build/tests/mainwin/zel_drive.exe" "Z:${build//\//\\}\\ui\\Zelmarine.exe" \
    "Z:${shot//\//\\}" --update-all
  rc=$?
  set -e
  if [ "$rc" -eq 0 ] && [ -f "$shot" ]; then
    echo "run: Zelmarine scanned the simulated PC; the results page is saved as $shot"
    echo "run: \"Update all\" installed the offered drivers; its end message is run-installed.png"
    echo "run: and its other pages beside it: run-request.png, run-backup.png, run-tools.png, run-settings.png"
    exit 0
  fi
  echo "run: the windowed run failed ($rc); the debug log is in the prefix's temporary folder" >&2
  exit 1
fi

set +e
"$build/wine-run" "$build/cli/zelcli.exe" "$@" </dev/null
rc=$?
set -e
echo "run: zelcli exited with $rc (0: nothing newer, 1: newer drivers offered; see zelcli --help)"
# A scan that found updates did its job.
[ "$rc" -le 1 ] && exit 0
exit "$rc"
