#!/usr/bin/env bash
# Starts and stops the reference driver service for the tests of one build (a CTest fixture).
#   fixture.sh start EXE KEY CATALOG STATE PORT [TOOLS]
#   fixture.sh stop STATE
# The state folder is emptied at start; it keeps the service's log, the decoded requests and
# the access log after stop, for a look after a failed run. The pid file sits next to it.
set -euo pipefail

cmd=${1:?start or stop}
if [ "$cmd" = start ]; then
  exe=$2 key=$3 catalog=$4 state=$5 port=$6 tools=${7:-}
else
  state=$2
fi
pidfile="$state.pid"

stop_service() {
  [ -f "$pidfile" ] || return 0
  # Its own names: the caller's $state is the state folder, which start empties next.
  local pid pstate
  pid=$(cat "$pidfile")
  # Only a process of ours: the pid may have been reused since an earlier run.
  if [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' < "/proc/$pid/cmdline" | grep -q zel-refservice; then
    kill -TERM "$pid" 2>/dev/null || true
    # Gone, or ended and waiting to be reaped by whoever adopted it.
    for _ in $(seq 100); do
      pstate=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || true)
      [ -z "$pstate" ] || [ "$pstate" = Z ] && break
      sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$pidfile"
}

case "$cmd" in
  start)
    # The state folder, its log and a key made here are the service user's alone.
    umask 077
    stop_service
    if [ ! -x "$exe" ]; then
      echo "fixture: no service program at $exe (build the native tools first)" >&2
      exit 1
    fi
    if [ ! -f "$key" ]; then
      # No build profile yet: a key of the test run's own, so the service can still start.
      key="$state.key.pem"
      [ -f "$key" ] || openssl genrsa -out "$key" 1024 2>/dev/null
      echo "fixture: no service key in the build profile; using $key"
    fi
    rm -rf "$state"
    mkdir -p "$state"
    extra=()
    # The partner tool installers, when the build made them.
    [ -n "$tools" ] && [ -d "$tools" ] && extra=(--tools "$tools")
    setsid "$exe" --host 127.0.0.1 --port "$port" --key "$key" --catalog "$catalog" \
      --state "$state" "${extra[@]}" > "$state/service.log" 2>&1 < /dev/null &
    echo $! > "$pidfile"
    for _ in $(seq 100); do
      if [ -f "$state/port" ]; then
        cat "$state/service.log"
        exit 0
      fi
      if ! kill -0 "$(cat "$pidfile")" 2>/dev/null; then break; fi
      sleep 0.1
    done
    echo "fixture: the service did not start:" >&2
    cat "$state/service.log" >&2
    stop_service
    exit 1
    ;;
  stop)
    stop_service
    ;;
  *)
    echo "usage: fixture.sh start EXE KEY CATALOG STATE PORT | stop STATE" >&2
    exit 2
    ;;
esac
