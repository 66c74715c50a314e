#!/usr/bin/env bash
# No DLL planted beside a program or a helper is ever loaded. For each name below, a plant DLL
# (Plant.c: it leaves a marker file when loaded and offers every export the programs import
# under that name) is put beside a copy of each program, which then runs under Wine with that
# name loaded native-first - as Windows does for any DLL that is not a known system DLL, looking
# in the program's folder first. Each run must leave no marker and do its job: zelcli scans the
# fixture machine against the reference service, the windowed program starts to its overview
# and exits, each helper installs a package.
# A last run per program has every plant beside it and SetDefaultDllDirectories made unavailable
# (the name it is bound by is changed in that copy, as on a system without it): then only our
# own loading keeps the plants out.
#   plant-table.sh WORKDIR
# Environment: ZEL_WINE_RUN, ZEL_PECHECK, ZEL_PLANT_SRC, ZEL_START_EXIT, ZEL_REFSERVICE_URL and
# the programs ZEL_ZELMARINE, ZEL_CLI, ZEL_DEVPUT32, ZEL_DEVPUT64 (any may be left out);
# ZEL_PLANT_NAMES narrows the table to some names.
set -uo pipefail
work=$1
names=${ZEL_PLANT_NAMES:-"version.dll winspool.drv msimg32.dll crypt32.dll wininet.dll comctl32.dll
       gdiplus.dll newdev.dll setupapi.dll cfgmgr32.dll wintrust.dll srclient.dll"}
start=$(date +%s)
winpath() { printf 'Z:%s' "${1//\//\\}"; }
# Wine's load-order key: the file name, without ".dll" when it has it.
override_key() { local n=${1,,}; printf '%s' "${n%.dll}"; }
rm -rf "$work" && mkdir -p "$work/plants32" "$work/plants64"

declare -A programs=()
[ -n "${ZEL_ZELMARINE:-}" ] && programs[Zelmarine.exe]=$ZEL_ZELMARINE
[ -n "${ZEL_CLI:-}" ] && programs[zelcli.exe]=$ZEL_CLI
[ -n "${ZEL_DEVPUT32:-}" ] && programs[devput32.exe]=$ZEL_DEVPUT32
[ -n "${ZEL_DEVPUT64:-}" ] && programs[devput64.exe]=$ZEL_DEVPUT64

# The plants: one object per bitness, linked once per name with that name's exports.
imports=$(for p in "${programs[@]}"; do python3 "$ZEL_PECHECK" imports "$p"; done)
i686-w64-mingw32-gcc -O2 -c "$ZEL_PLANT_SRC" -o "$work/plant32.o" || exit 1
x86_64-w64-mingw32-gcc -O2 -c "$ZEL_PLANT_SRC" -o "$work/plant64.o" || exit 1
for name in $names; do
  def=$work/${name}.def
  { echo "LIBRARY $name"; echo "EXPORTS"; echo "PlantStub"
    printf '%s\n' "$imports" | awk -v n="$name" 'tolower($2) == n && $3 !~ /^#/ { print $3 "=PlantStub" }' | sort -u
  } >"$def"
  i686-w64-mingw32-gcc -shared -nostdlib -o "$work/plants32/$name" "$work/plant32.o" "$def" \
    -lkernel32 -Wl,-e,_PlantMain@12 || exit 1
  x86_64-w64-mingw32-gcc -shared -nostdlib -o "$work/plants64/$name" "$work/plant64.o" "$def" \
    -lkernel32 -Wl,-e,PlantMain || exit 1
done

# The control: which plants Wine and the runtime load by themselves, per bitness.
all_overrides="mscoree,mshtml="
for name in $names; do all_overrides="$(override_key "$name")=n,b;$all_overrides"; done
for bits in 32 64; do
  cc=i686-w64-mingw32-gcc; [ $bits = 64 ] && cc=x86_64-w64-mingw32-gcc
  mkdir -p "$work/control$bits"
  cp "$work/plants$bits"/* "$work/control$bits/"
  $cc -O2 -fstack-protector-strong -static -o "$work/control$bits/control.exe" \
    "$(dirname "$ZEL_PLANT_SRC")/Control.c" -luser32 || exit 1
  (cd "$work/control$bits" && WINEDLLOVERRIDES="$all_overrides" "$ZEL_WINE_RUN" ./control.exe >/dev/null 2>&1)
  declare "wine_loads$bits=$(cd "$work/control$bits" && ls -- *.loaded 2>/dev/null | sed 's/\.loaded$//' | tr '\n' ' ')"
done
echo "Wine and the runtime load by themselves (32-bit): ${wine_loads32:-nothing}; (64-bit): ${wine_loads64:-nothing}"


# Runs the program's job in DIR; prints what went wrong, nothing when it did its job.
run_job() {
  local exe=$1 dir=$2 overrides=$3 out rc
  case $exe in
    zelcli.exe)
      out=$(cd "$dir" && WINEDLLOVERRIDES="$overrides" timeout 120 "$ZEL_WINE_RUN" "$dir/$exe" scan --silent \
              --service "$ZEL_REFSERVICE_URL" 2>&1); rc=$?
      # 1: the scan ended with offers (the fixture machine always has some).
      [ $rc -eq 1 ] && [[ $out == *"newer driver(s) offered."* ]] || echo "scan failed (exit $rc)" ;;
    Zelmarine.exe)
      out=$(cd "$dir" && WINEDLLOVERRIDES="$overrides" timeout 120 "$ZEL_WINE_RUN" "$ZEL_START_EXIT" \
              "$(winpath "$dir/$exe")" 2>&1); rc=$?
      [ $rc -eq 0 ] || echo "start failed: ${out//$'\n'/ }" ;;
    devput*.exe)
      printf '[Version]\r\nSignature="$Windows NT$"\r\n' >"$dir/package.inf"
      out=$(cd "$dir" && WINEDLLOVERRIDES="$overrides" timeout 60 "$ZEL_WINE_RUN" "$dir/$exe" \
              'PCI\VEN_8086&DEV_1234' "$(winpath "$dir/package.inf")" 2>&1); rc=$?
      [ $rc -eq 0 ] && [[ $out == *'ECode: $00000000'* ]] || echo "install failed (exit $rc)" ;;
  esac
}

failed=0
plants_of() { case $1 in devput64.exe) echo "$work/plants64" ;; *) echo "$work/plants32" ;; esac; }
wine_loads_of() { case $1 in devput64.exe) echo " $wine_loads64 " ;; *) echo " $wine_loads32 " ;; esac; }

# A plant that the control loads too came in through Wine's own DLLs (Wine's user32 imports
# version, which no Windows system DLL does) or the runtime: it is shown, not failed, unless the
# program's own import table names it. It has then taken the system DLL's place for the whole
# process (Wine hands it out even for a load by full path), so the run cannot do its job.
report() {  # program, planted, problem text (empty: fine), run folder
  local status="" not_ours="" marker kind
  for marker in "$4"/*.loaded; do
    [ -e "$marker" ] || continue
    kind=$(cat "$marker")
    marker=$(basename "$marker" .loaded)
    if [ "$kind" != import ] && [[ $(wine_loads_of "$1") == *" $marker "* ]]; then
      not_ours="${not_ours:+$not_ours }$marker"
    else
      status="${status:+$status; }LOADED $marker ($kind)"
    fi
  done
  if [ -n "$not_ours" ] && [ -z "$status" ]; then
    printf '%-14s %-34s %s\n' "$1" "$2" "not ours: $not_ours (the control loads it too)"
    return
  fi
  [ -n "$3" ] && status="${status:+$status; }$3"
  if [ -n "$status" ]; then failed=1; else status=ok; fi
  printf '%-14s %-34s %s\n' "$1" "$2" "$status"
}

for exe in $(printf '%s\n' "${!programs[@]}" | sort); do
  for name in $names; do
    dir=$work/$exe-$name
    mkdir -p "$dir"
    cp "${programs[$exe]}" "$dir/$exe"
    cp "$(plants_of "$exe")/$name" "$dir/"
    problem=$(run_job "$exe" "$dir" "$(override_key "$name")=n,b;mscoree,mshtml=")
    report "$exe" "$name" "$problem" "$dir"
  done
done

# Every plant at once (but those the control loads: they would stand in for the system DLL
# in the whole process), and no SetDefaultDllDirectories.
for exe in $(printf '%s\n' "${!programs[@]}" | sort); do
  dir=$work/$exe-no-default-dirs
  mkdir -p "$dir"
  for name in $names; do
    [[ $(wine_loads_of "$exe") == *" $name "* ]] || cp "$(plants_of "$exe")/$name" "$dir/"
  done
  if ! python3 - "${programs[$exe]}" "$dir/$exe" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
name = b"SetDefaultDllDirectories\0"
# zelcli carries the two helpers, with their own copies of the name: all are changed.
if data.count(name) == 0:
    sys.exit(f"{sys.argv[1]}: the name SetDefaultDllDirectories is not there")
open(sys.argv[2], "wb").write(data.replace(name, b"SetDefaultDllDirectorieZ\0"))
EOF
  then failed=1; continue; fi
  problem=$(run_job "$exe" "$dir" "$all_overrides")
  report "$exe" "all, no SetDefaultDllDirectories" "$problem" "$dir"
done

echo "plant table: $(( $(date +%s) - start )) s"
exit $failed
