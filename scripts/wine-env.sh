#!/usr/bin/env bash
# The Wine test harness of a build tree:
#   wine-env.sh start BUILD   prefix (created once), an Xvfb display, wineserver kept warm
#   wine-env.sh stop BUILD    ends the Xvfb server (by its process id) and the wineserver
set -euo pipefail
cmd=$1 build=$(cd "$2" && pwd)
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
xdir="$build/xvfb"

start_xvfb() {
  mkdir -p "$xdir"
  if [ -f "$xdir/pid" ] && kill -0 "$(cat "$xdir/pid")" 2>/dev/null; then return 0; fi
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    setsid Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp </dev/null >"$xdir/log" 2>&1 &
    echo $! > "$xdir/pid"
    for _ in $(seq 50); do
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then echo ":$n" > "$xdir/display"; return 0; fi
      kill -0 "$(cat "$xdir/pid")" 2>/dev/null || break
      sleep 0.1
    done
    kill "$(cat "$xdir/pid")" 2>/dev/null || true
  done
  echo "wine-env: no Xvfb display could be started" >&2
  return 1
}

case "$cmd" in
  start)
    start_xvfb
    export DISPLAY="$(cat "$xdir/display")"
    if [ ! -f "$WINEPREFIX/.vr-ready" ]; then
      wineboot --init </dev/null >/dev/null 2>&1 || true
      wineserver -w </dev/null >/dev/null 2>&1
      touch "$WINEPREFIX/.vr-ready"
    fi
    wineserver -p </dev/null >/dev/null 2>&1 || true
    keep="$build/bin/vr_wine_keepalive.exe"
    if [ -f "$keep" ] && ! { [ -f "$xdir/keepalive.pid" ] && kill -0 "$(cat "$xdir/keepalive.pid")" 2>/dev/null; }; then
      setsid wine "$keep" </dev/null >/dev/null 2>&1 &
      echo $! > "$xdir/keepalive.pid"
      # Bring up the system processes now, with no test's pipes, and let the keep-alive
      # and the desktop settle before the first test starts its own programs.
      wine cmd /c exit </dev/null >/dev/null 2>&1 || true
      sleep 2
      wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    fi
    ;;
  stop)
    [ -f "$xdir/keepalive.pid" ] && { kill "$(cat "$xdir/keepalive.pid")" 2>/dev/null || true; rm -f "$xdir/keepalive.pid"; }
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    if [ -f "$xdir/pid" ]; then kill "$(cat "$xdir/pid")" 2>/dev/null || true; rm -f "$xdir/pid" "$xdir/display"; fi
    ;;
  *) echo "usage: wine-env.sh start|stop BUILD" >&2; exit 2 ;;
esac
