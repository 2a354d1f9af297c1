#!/usr/bin/env bash
# The Task Scheduler 1.0 cases must leave Wine's Schedule service idle: its job monitor
# (schedsvc in "svchost.exe -k netsvcs") reads every .job file the cases write, and a trigger
# whose next run it cannot compute sends it into an endless loop that burns a core for the
# rest of the prefix's life. The cases run in a copy of the prefix as made, with a wineserver
# of their own that is ended afterwards; then the service's CPU time over two seconds is read
# from /proc. An idle service uses next to none; a looping one, on however busy a machine,
# far more than a quarter of the window.
#   job_monitor_idle_test.sh PROGRAM   (VR_BUILD: the build tree)
set -euo pipefail
program=$1
build=${VR_BUILD:?VR_BUILD names the build tree}
[ -f "$build/wineprefix-fresh/.vr-ready" ] || { echo "the prefix as made ($build/wineprefix-fresh) is missing" >&2; exit 1; }
prefix="$build/wineprefix-jobs"
rm -rf "$prefix"
cp -a "$build/wineprefix-fresh" "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY  # the cases open no window; nothing of this prefix shows on the tests' display
finish() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$prefix"
}
trap finish EXIT
wineserver -p
# The service first, so that its job monitor watches the folder while the cases write and
# delete their files (as in the whole run, where earlier cases have started it).
wine net start Schedule </dev/null >/dev/null 2>&1 || true
service=
for _ in $(seq 100); do
  for pid in $(pgrep -f 'svchost.exe -k netsvcs' || true); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$prefix"; then service=$pid; fi
  done
  [ -n "$service" ] && break
  sleep 0.1
done
[ -n "$service" ] || { echo "the Schedule service of $prefix did not start" >&2; exit 1; }
timeout 180 wine "$program" --gtest_filter='WineTaskScheduler1.*' </dev/null
ticks() { awk '{print $14 + $15}' "/proc/$service/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep 2  # the measuring window
used=$(( $(ticks) - before ))
echo "Schedule service (pid $service): $used of $((2 * hz)) clock ticks in two seconds"
if [ "$used" -gt $(( 2 * hz / 4 )) ]; then
  echo "the Schedule service loops: a .job file the cases wrote has a trigger Wine's job monitor cannot compute" >&2
  exit 1
fi
