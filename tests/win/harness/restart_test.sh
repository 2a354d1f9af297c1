#!/usr/bin/env bash
# The harness when a device service of its prefix stops answering: the keep-alive's mark
# (xvfb/services.stuck, written here as the keep-alive writes it) stops the case that runs
# at once with the service's name, and the next case starts the prefix again and runs. In a
# tree of its own (wine-exec.sh made from the template, the prefix copied from the build's
# prefix as made, a display and a wineserver of its own), all ended afterwards.
set -euo pipefail
build=${VR_BUILD:?VR_BUILD names the build tree}
source_dir=${VR_SOURCE:?VR_SOURCE names the source tree}
[ -f "$build/wineprefix-fresh/.vr-ready" ] || { echo "the prefix as made ($build/wineprefix-fresh) is missing" >&2; exit 1; }
tree="$build/harness-restart-test"
finish() {
  "$source_dir/scripts/wine-env.sh" stop "$tree" >/dev/null 2>&1 || true
  rm -rf "$tree"
}
trap finish EXIT
rm -rf "$tree"
mkdir -p "$tree/bin"
cp "$build/bin/vr_wine_keepalive.exe" "$build/bin/vr_wine_sleeper.exe" "$tree/bin/"
cp -a "$build/wineprefix-fresh" "$tree/wineprefix"
sed -e "s|@VR_WINEPREFIX@|$tree/wineprefix|g" -e "s|@CMAKE_SOURCE_DIR@|$source_dir|g" \
    -e "s|@CMAKE_BINARY_DIR@|$tree|g" "$source_dir/cmake/wine-exec.sh.in" >"$tree/wine-exec.sh"
chmod +x "$tree/wine-exec.sh"
"$source_dir/scripts/wine-env.sh" start "$tree"
fail() { echo "restart_test: $*" >&2; exit 1; }

# A case that would run for two minutes; the mark comes once it is up.
out="$tree/case1.out"
"$tree/wine-exec.sh" "$tree/bin/vr_wine_sleeper.exe" 120 >"$out" 2>&1 &
case1=$!
for _ in $(seq 300); do grep -q "sleeper up" "$out" && break; sleep 0.1; done
grep -q "sleeper up" "$out" || fail "the first case did not come up"
keepalive_before=$(cat "$tree/xvfb/keepalive.pid")
printf 'the mount manager (mountmgr.sys in winedevice.exe)' >"$tree/xvfb/services.stuck"
# Stopped within a bound far below its own two minutes.
for _ in $(seq 300); do kill -0 "$case1" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$case1" 2>/dev/null; then kill "$case1"; fail "the running case was not stopped at the mark"; fi
status=0
wait "$case1" || status=$?
[ "$status" -ne 0 ] || fail "the stopped case passed"
grep -q "sleeper done" "$out" && fail "the case ran to its end"
grep -q "the mount manager (mountmgr.sys in winedevice.exe) of the prefix stopped answering" "$out" ||
  { cat "$out" >&2; fail "the stopped case does not name the service"; }

# The next case: the prefix starts again (a new keep-alive, the mark gone), then the case runs.
out2="$tree/case2.out"
"$tree/wine-exec.sh" "$tree/bin/vr_wine_sleeper.exe" 1 >"$out2" 2>&1 || { cat "$out2" >&2; fail "the next case failed"; }
grep -q "sleeper done" "$out2" || { cat "$out2" >&2; fail "the next case did not run to its end"; }
grep -q "starts again" "$out2" || { cat "$out2" >&2; fail "the next case does not say that the prefix started again"; }
[ ! -e "$tree/xvfb/services.stuck" ] || fail "the mark is still there"
[ "$(cat "$tree/xvfb/keepalive.pid")" != "$keepalive_before" ] || fail "the keep-alive was not started again"

# A case that starts while another one's restart is under way (the mark already gone, the
# prefix not up yet) waits for the restart: its program comes up only once the keep-alive is.
printf 'the network information proxy (nsiproxy.sys in winedevice.exe)' >"$tree/xvfb/services.stuck"
out3="$tree/case3.out" out4="$tree/case4.out"
"$tree/wine-exec.sh" "$tree/bin/vr_wine_sleeper.exe" 1 >"$out3" 2>&1 &
case3=$!
for _ in $(seq 300); do [ -e "$tree/xvfb/services.stuck" ] || break; sleep 0.05; done
[ ! -e "$tree/xvfb/services.stuck" ] || fail "the restart did not begin"
"$tree/wine-exec.sh" "$tree/bin/vr_wine_sleeper.exe" 1 >"$out4" 2>&1 &
case4=$!
for _ in $(seq 600); do grep -q "sleeper up" "$out4" && break; sleep 0.05; done
grep -q "sleeper up" "$out4" || fail "the case started during the restart did not come up"
[ -e "$tree/xvfb/keepalive.ready" ] || fail "a case started during the restart ran before the prefix was up again"
wait "$case3" || { cat "$out3" >&2; fail "the case that restarted the prefix failed"; }
wait "$case4" || { cat "$out4" >&2; fail "the case started during the restart failed"; }
echo "restart_test: the case at the mark was stopped naming the service; the next one ran in the prefix started again; one started meanwhile waited for it"
