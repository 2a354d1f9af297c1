#!/usr/bin/env bash
# The program's internet probe must not stop Wine's device host: processes that end while
# their probe runs, around the moment it completes (probe_kill_stress.exe), and then the
# mount manager must still answer. Wine 8's nsiproxy.sys deadlocks winedevice.exe when an
# ICMP echo is cancelled as it completes. So that each probe waits for its time limit
# without a packet leaving the machine, it runs in a network namespace of its own whose
# loopback answers no echo, in a copy of the prefix as made, with a wineserver of its own
# that is ended afterwards. Needs root (the namespace) and ip(8); skipped (77) without.
set -euo pipefail
build=${VR_BUILD:?VR_BUILD names the build tree}
bin=${VR_BIN:?VR_BIN names the programs folder}
if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null || ! command -v ip >/dev/null; then
  echo "probe_deadlock_test: needs root, unshare and ip for a network namespace of its own; skipped"
  exit 77
fi
[ -f "$build/wineprefix-fresh/.vr-ready" ] || { echo "the prefix as made ($build/wineprefix-fresh) is missing" >&2; exit 1; }
prefix="$build/wineprefix-probe"
rm -rf "$prefix"
cp -a "$build/wineprefix-fresh" "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY
status=0
unshare -n bash -c '
  ip link set lo up && sysctl -qw net.ipv4.icmp_echo_ignore_all=1 || exit 3
  wineserver -p
  timeout 200 wine "$1" 300 </dev/null
' probe "$bin/vr_probe_kill_stress.exe" || status=$?
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
rm -rf "$prefix"
exit $status
