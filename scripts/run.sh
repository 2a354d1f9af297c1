#!/usr/bin/env bash
# Builds Vantorel for Windows and starts it under Wine with the sample
# configuration from examples/. Without a display it runs inside Xvfb and saves
# a screenshot to build/run/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target Vantorel

run="$root/build/run"
mkdir -p "$run"
cp build/windows/bin/Vantorel.exe "$run/"
[ -f examples/Vantorel.ini ] && cp examples/Vantorel.ini "$run/"

export WINEPREFIX="$run/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
own_x=""
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 150 190); do [ -e "/tmp/.X$n-lock" ] || break; done
  setsid Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
  own_x=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi
cleanup() { wineserver -k 2>/dev/null || true; [ -n "$own_x" ] && kill "$own_x" 2>/dev/null || true; }
trap cleanup EXIT

[ -f "$WINEPREFIX/.vr-ready" ] || { wineboot --init </dev/null >/dev/null 2>&1 || true; wineserver -w; touch "$WINEPREFIX/.vr-ready"; }

if [ -n "$own_x" ]; then
  # No desktop here: start it, let it settle, take a picture and end.
  wine explorer /desktop=Vantorel,1000x700 "$run/Vantorel.exe" </dev/null >/dev/null 2>&1 &
  sleep 8
  import -window root "$run/screenshot.png"
  echo "run: screenshot saved to $run/screenshot.png"
else
  wine explorer /desktop=Vantorel,1000x700 "$run/Vantorel.exe"
fi
