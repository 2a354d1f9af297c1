#!/usr/bin/env bash
# Runs a Windows test program at another display scale: in a copy of the build's Wine
# prefix (made once, kept beside it) whose LogPixels is the given DPI, on the build's
# Xvfb display, with its own wineserver, which is ended afterwards.
#   at_display_scale.sh DPI PROGRAM [ARGS...]     (VR_BUILD: the build tree)
# The program sees the DPI in VR_UI_EXPECT_DPI, so that it can refuse to pass vacuously.
set -euo pipefail
dpi=$1; shift
build=${VR_BUILD:?VR_BUILD names the build tree}
base="$build/wineprefix"
scaled="$build/wineprefix-$dpi"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
if [ -z "${DISPLAY:-}" ] && [ -f "$build/xvfb/display" ]; then export DISPLAY="$(cat "$build/xvfb/display")"; fi
if [ ! -f "$scaled/.vr-ready" ]; then
  rm -rf "$scaled.tmp"
  cp -a "$base" "$scaled.tmp"
  rm -f "$scaled.tmp/.vr-ready"
  WINEPREFIX="$scaled.tmp" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  WINEPREFIX="$scaled.tmp" wineserver -k || true
  WINEPREFIX="$scaled.tmp" wineserver -w || true
  touch "$scaled.tmp/.vr-ready"
  mv "$scaled.tmp" "$scaled"
fi
export WINEPREFIX="$scaled" VR_UI_EXPECT_DPI="$dpi"
status=0
timeout 180 wine "$@" || status=$?
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
exit $status
