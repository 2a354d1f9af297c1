#!/usr/bin/env bash
# The Wine test harness of a build tree:
#   wine-env.sh prefix BUILD   the tree's own prefix, made once (no display needed)
#   wine-env.sh start BUILD    prefix, an Xvfb display, a persistent wineserver and the
#                              keep-alive program, up and ready before the first test
#   wine-env.sh stop BUILD     ends the keep-alive, the wineserver and the Xvfb server
#                              (each by its own process id or prefix)
#   wine-env.sh restart BUILD  when the keep-alive has found a device service of the prefix
#                              that no longer answers (xvfb/services.stuck names it): ends
#                              the prefix's programs and starts the wineserver and the
#                              keep-alive again; nothing when every service answers
set -euo pipefail
cmd=$1 build=$(cd "$2" && pwd)
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
xdir="$build/xvfb"
# Written by the keep-alive when a device service of the prefix stopped answering (see
# tests/win/harness/keepalive.c); wine-exec.sh stops the cases that run then and has the
# prefix started again before the next case.
stuck="$xdir/services.stuck"

die() { echo "wine-env: $*" >&2; exit 1; }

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
  die "no Xvfb display could be started"
}

# The prefix, made once under a lock: ctest lists the cases of several programs and
# starts the harness, and each may be the first to need it.
ensure_prefix() {
  mkdir -p "$build"
  exec 9>"$build/.wineprefix.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.vr-ready" ]; then
    wineboot --init </dev/null >"$build/wineboot.log" 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    [ -f "$WINEPREFIX/system.reg" ] || { cat "$build/wineboot.log" >&2; die "the Wine prefix $WINEPREFIX could not be made"; }
    # A copy of the prefix as made, while nothing runs in it, for the prefixes made from it
    # (another display scale): the prefix itself changes under the tests that run in it.
    rm -rf "$build/wineprefix-fresh"
    cp -a "$WINEPREFIX" "$build/wineprefix-fresh"
    touch "$build/wineprefix-fresh/.vr-ready" "$WINEPREFIX/.vr-ready"
  fi
  exec 9>&-
}

keepalive_running() {
  [ -f "$xdir/keepalive.pid" ] && kill -0 "$(cat "$xdir/keepalive.pid")" 2>/dev/null
}

# A persistent wineserver and the keep-alive, which waits for Wine's start of the prefix.
start_wine() {
  local keep="$build/bin/vr_wine_keepalive.exe"
  [ -f "$keep" ] || die "$keep is not built"
  # A wineserver that is already up (one that listed the test cases, or any other
  # run of a program in this prefix) ends 3 s after its last program and takes the
  # system processes with it; `wineserver -p` cannot make a running server
  # persistent. End it, then start the one the tests share, persistent.
  local ready="$xdir/keepalive.ready"
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
  rm -f "$ready" "$stuck"
  # Neither the wineserver nor the keep-alive, which outlive this script, may hold the
  # restart's lock (fd 8): the next restart, and every case waiting for one, would wait
  # for ever.
  wineserver -p </dev/null >/dev/null 2>&1 8>&- || die "the wineserver could not be started"
  # The keep-alive is the first program: it waits for Wine's start of the prefix
  # (wineboot, services, the desktop) and says when it is up and its window exists;
  # from then on it watches the device services and writes $stuck when one stops.
  setsid wine "$keep" "Z:${ready//\//\\}" "Z:${stuck//\//\\}" </dev/null >"$xdir/keepalive.log" 2>&1 8>&- &
  echo $! > "$xdir/keepalive.pid"
  for _ in $(seq 600); do
    [ -f "$ready" ] && return 0
    keepalive_running || { cat "$xdir/keepalive.log" >&2; die "the keep-alive program ended at its start"; }
    sleep 0.1
  done
  die "the keep-alive program did not come up within 60 s"
}

case "$cmd" in
  prefix)
    ensure_prefix
    ;;
  start)
    start_xvfb
    export DISPLAY="$(cat "$xdir/display")"
    ensure_prefix
    keepalive_running || start_wine
    ;;
  restart)
    # One restart for all the cases that find the mark: the first takes the lock and
    # starts the prefix again, the others find the mark gone.
    exec 8>"$xdir/restart.lock"
    flock 8
    if [ -f "$stuck" ]; then
      echo "wine-env: $(cat "$stuck") of the prefix $WINEPREFIX stopped answering; its programs are ended and it starts again" >&2
      [ -f "$xdir/display" ] || die "the harness's display is not up"
      export DISPLAY="$(cat "$xdir/display")"
      if [ -f "$xdir/keepalive.pid" ]; then kill "$(cat "$xdir/keepalive.pid")" 2>/dev/null || true; fi
      start_wine
    fi
    exec 8>&-
    ;;
  stop)
    if [ -f "$xdir/keepalive.pid" ]; then kill "$(cat "$xdir/keepalive.pid")" 2>/dev/null || true; rm -f "$xdir/keepalive.pid" "$xdir/keepalive.ready"; fi
    rm -f "$stuck"
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    if [ -f "$xdir/pid" ]; then kill "$(cat "$xdir/pid")" 2>/dev/null || true; rm -f "$xdir/pid" "$xdir/display"; fi
    ;;
  *) echo "usage: wine-env.sh prefix|start|restart|stop BUILD" >&2; exit 2 ;;
esac
