#!/usr/bin/env bash
# The Wine test bench.
#   wine-bench.sh start PREFIX STATE   make PREFIX if it does not exist yet (else reuse it), start
#                                      Xvfb and one persistent wineserver for the run
#   wine-bench.sh stop  PREFIX STATE   end the wineserver and Xvfb
# STATE is a folder for the display name and process ids.
set -euo pipefail
cmd=$1
export WINEPREFIX=$2
state=$3
export WINEDEBUG=-all
# No Mono or Gecko install prompts.
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$state"

make_prefix() {
  echo "bench: creating Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w
  # Without a window manager Wine waits 2 s on every popup hide unless windows are unmanaged.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  # There is no Segoe UI under Wine: pin a substitute so layouts measure the same every run.
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /t REG_SZ /d 'DejaVu Sans' /f >/dev/null 2>&1
  # The bench reports Windows 10; single tests choose other versions per program (AppDefaults).
  wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d win10 /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.zel-bench-ready"
}

# Korean, Chinese and Japanese come out as empty boxes unless the interface fonts are linked to a
# CJK font, as Windows links its own (fonts-noto-cjk provides the font). Every font name the
# program's windows ask for gets the links; prefixes made before this step get them on their
# next start.
link_cjk_fonts() {
  local lines="" file script
  for file in NotoSansCJK-Regular.ttc NotoSansCJK-Bold.ttc; do
    for script in JP KR SC TC; do lines="$lines${lines:+\\0}$file,Noto Sans CJK $script"; done
  done
  local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
  local face
  # Wine looks a bold font's links up under the bold face's full name ("DejaVu Sans Bold").
  for face in 'Segoe UI' 'Segoe UI Bold' 'Open Sans' 'Open Sans Bold' 'DejaVu Sans' 'DejaVu Sans Bold' \
              Tahoma 'Tahoma Bold' 'Microsoft Sans Serif' 'MS Shell Dlg' 'MS Shell Dlg 2' Arial 'Arial Bold'; do
    wine reg add "$key" /v "$face" /t REG_MULTI_SZ /d "$lines" /f >/dev/null 2>&1
  done
  # Edit fields draw through Uniscribe, which follows no links: the program gives them the
  # language's own Windows face, and here those faces stand for the CJK font as on Windows.
  local rkey='HKCU\Software\Wine\Fonts\Replacements' pair
  for pair in 'Meiryo UI=Noto Sans CJK JP' 'MS UI Gothic=Noto Sans CJK JP' 'Malgun Gothic=Noto Sans CJK KR' \
              'Gulim=Noto Sans CJK KR' 'Microsoft YaHei=Noto Sans CJK SC' 'SimSun=Noto Sans CJK SC'; do
    wine reg add "$rkey" /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f >/dev/null 2>&1
  done
  wineserver -w
  touch "$WINEPREFIX/.zel-cjk-links4"
}

start() {
  stop_procs
  if [ ! -f "$WINEPREFIX/.zel-bench-ready" ]; then make_prefix; fi
  if [ ! -f "$WINEPREFIX/.zel-cjk-links4" ]; then link_cjk_fonts; fi
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  # Background processes get no handle of ours: CTest waits for the output pipe to close.
  setsid Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >"$state/xvfb.log" 2>&1 &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  echo ":$n" >"$state/display"
  export DISPLAY=":$n"
  # One wineserver for the whole run: starting a new one costs a second per program and
  # resets parts of the device registry.
  wineserver -p </dev/null >/dev/null 2>&1
  # The first program a wineserver runs fixes its display.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  echo "bench: prefix $WINEPREFIX, display :$n"
}

stop_procs() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  if [ -f "$state/xvfb.pid" ]; then
    kill "$(cat "$state/xvfb.pid")" >/dev/null 2>&1 || true
    rm -f "$state/xvfb.pid"
  fi
  rm -f "$state/display"
}

case "$cmd" in
  start) start ;;
  stop) stop_procs; echo "bench: stopped" ;;
  *) echo "usage: $0 start|stop PREFIX STATE" >&2; exit 2 ;;
esac
