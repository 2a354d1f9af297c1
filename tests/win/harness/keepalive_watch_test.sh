#!/usr/bin/env bash
# The keep-alive notices a device host that stopped answering: Wine 8's winedevice.exe is
# deadlocked on purpose (device_host_deadlock.exe: cancelled ICMP echoes), and the keep-alive
# must write its mark naming the service. All in a network namespace of its own whose
# loopback answers no echo (no packet leaves the machine), in a tree of its own (the prefix
# copied from the build's prefix as made, a display and a wineserver of its own), ended
# afterwards. Needs root (the namespace) and ip(8); skipped (77) without.
set -euo pipefail
build=${VR_BUILD:?VR_BUILD names the build tree}
source_dir=${VR_SOURCE:?VR_SOURCE names the source tree}
if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null || ! command -v ip >/dev/null; then
  echo "keepalive_watch_test: needs root, unshare and ip for a network namespace of its own; skipped"
  exit 77
fi
[ -f "$build/wineprefix-fresh/.vr-ready" ] || { echo "the prefix as made ($build/wineprefix-fresh) is missing" >&2; exit 1; }
tree="$build/harness-watch-test"
rm -rf "$tree"
mkdir -p "$tree/bin"
cp "$build/bin/vr_wine_keepalive.exe" "$build/bin/vr_device_host_deadlock.exe" "$tree/bin/"
cp -a "$build/wineprefix-fresh" "$tree/wineprefix"
status=0
unshare -n bash -c '
  set -u
  source_dir=$1 tree=$2
  ip link set lo up && sysctl -qw net.ipv4.icmp_echo_ignore_all=1 || exit 3
  "$source_dir/scripts/wine-env.sh" start "$tree" || exit 4
  mark="$tree/xvfb/services.stuck"
  [ ! -e "$mark" ] || { echo "a mark before the deadlock: $(cat "$mark")" >&2; exit 5; }
  export WINEPREFIX="$tree/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  timeout 120 wine "$tree/bin/vr_device_host_deadlock.exe" 1000 "Z:${mark//\//\\}" </dev/null
  # The keep-alive bounds each answer at 30 s and asks every 2 s.
  for _ in $(seq 700); do [ -f "$mark" ] && break; sleep 0.1; done
  [ -f "$mark" ] || { echo "keepalive_watch_test: no mark from the keep-alive" >&2; exit 1; }
  echo "keepalive_watch_test: the keep-alive names $(cat "$mark")"
  grep -q -e "mount manager" -e "network information proxy" "$mark"
' watch "$source_dir" "$tree" || status=$?
"$source_dir/scripts/wine-env.sh" stop "$tree" >/dev/null 2>&1 || true
rm -rf "$tree"
exit $status
