#!/usr/bin/env bash
# Runs a Windows test program at another display scale: in a copy of the build's Wine
# prefix as it was made (wine-env.sh keeps one; never the live prefix, which the tests
# running beside this one change while it would be copied), made once and kept beside it,
# whose LogPixels is the given DPI, on the build's Xvfb display, with its own wineserver,
# which is ended afterwards.
#   at_display_scale.sh DPI PROGRAM [ARGS...]     (VR_BUILD: the build tree)
# The program sees the DPI in VR_UI_EXPECT_DPI, so that it can refuse to pass vacuously.
# Runs of the same build and DPI take turns (one lock): they share the copy and its
# wineserver, which each run ends.
set -euo pipefail
dpi=$1; shift
build=${VR_BUILD:?VR_BUILD names the build tree}
base="$build/wineprefix-fresh"
scaled="$build/wineprefix-$dpi"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
if [ -z "${DISPLAY:-}" ] && [ -f "$build/xvfb/display" ]; then export DISPLAY="$(cat "$build/xvfb/display")"; fi
exec 9>"$scaled.lock"
flock -w 600 9
if [ ! -f "$scaled/.vr-ready" ]; then
  rm -rf "$scaled.tmp"
  if [ -f "$base/.vr-ready" ]; then
    cp -a "$base" "$scaled.tmp"
    rm -f "$scaled.tmp/.vr-ready"
  else
    # A tree whose prefix was made before the copy was kept: a prefix of its own.
    WINEPREFIX="$scaled.tmp" wineboot --init </dev/null >/dev/null 2>&1 || true
    WINEPREFIX="$scaled.tmp" wineserver -w || true
  fi
  WINEPREFIX="$scaled.tmp" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  WINEPREFIX="$scaled.tmp" wineserver -k || true
  WINEPREFIX="$scaled.tmp" wineserver -w || true
  touch "$scaled.tmp/.vr-ready"
  mv "$scaled.tmp" "$scaled"
fi
# VR_OWN_PREFIX: the program runs in a prefix of its own (a case that ends a system process
# of the prefix runs only then).
export WINEPREFIX="$scaled" VR_UI_EXPECT_DPI="$dpi" VR_OWN_PREFIX=1
status=0
timeout 180 wine "$@" || status=$?
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
exit $status
