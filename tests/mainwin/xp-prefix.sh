#!/usr/bin/env bash
# Runs a Windows test program as on Windows XP, in a copy of the bench prefix that keeps only
# the font links Windows itself ships: the bench links every interface face to the CJK fonts,
# the face the program installs on XP included, and Windows never links that one.
#   xp-prefix.sh BENCH_PREFIX BENCH_STATE XP_PREFIX FIXTURE_REG PROGRAM [ARGS...]
# The copy has its own wineserver (on the bench's display) for the length of the run.
set -euo pipefail
bench=$1
state=$2
xp=$3
fixture=$4
shift 4
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
DISPLAY="$(cat "$state/display")"
export DISPLAY

rm -rf "$xp"
cp -a "$bench" "$xp"
export WINEPREFIX="$xp"
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true; wineserver -w >/dev/null 2>&1 || true; rm -rf "$xp"' EXIT

key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
for face in 'Open Sans' 'Open Sans Bold'; do
  wine reg delete "$key" /v "$face" /f </dev/null >/dev/null 2>&1 || true
done
if wine reg query "$key" /v 'Open Sans' </dev/null >/dev/null 2>&1; then
  echo "xp-prefix: the Open Sans link is still there" >&2
  exit 1
fi
wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d winxp /f </dev/null >/dev/null 2>&1
# The bench's wineserver may not have written the device fixture to disk yet.
wine regedit /S "Z:$(printf '%s' "$fixture" | tr / '\\')" </dev/null >/dev/null 2>&1
wine "$@"
