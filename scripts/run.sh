#!/usr/bin/env bash
# Builds Vantorel for Windows and starts it under Wine with the sample
# configuration from examples/ and its three demonstration services (our test
# service program, registered in the run prefix). Without a display it runs inside
# Xvfb, opens the right-click menu (VR_RUN_MENU=left: the left one) and saves a
# screenshot to build/run/screenshot.png; it fails when the program's window or the
# menu does not show. The run folder holds no OpenSSL: the program loads it only for
# its certificate tools.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target Vantorel vr_test_service vr_tray_click

run="$root/build/run"
mkdir -p "$run"
cp build/windows/bin/Vantorel.exe build/windows/bin/vr_test_service.exe build/windows/bin/vr_tray_click.exe "$run/"
cp examples/Vantorel.ini examples/*.bmp examples/*.ico "$run/"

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

# The demonstration asks hosts on this machine only: every host setting of the program (the
# update, download and external-address hosts and the internet probe's) is loopback, and the
# program is not started when one is missing or names another host.
hosts_key='HKEY_CURRENT_USER\Software\Vantorel64\Update'
host_settings="UpdateHost DownloadHost ExternalIpHost InternetAliveHost"
{
  printf 'REGEDIT4\r\n\r\n[%s]\r\n' "$hosts_key"
  for v in $host_settings; do printf '"%s"="127.0.0.1"\r\n' "$v"; done
} > "$run/hosts.reg"
wine reg import "$(winepath -w "$run/hosts.reg" 2>/dev/null)" </dev/null >/dev/null 2>&1 || true
set_hosts=$(wine reg query "$hosts_key" </dev/null 2>/dev/null | tr -d '\r') || true
for v in $host_settings; do
  h=$(awk -v v="$v" '$1 == v && $2 == "REG_SZ" {print $3}' <<<"$set_hosts")
  case "$h" in
    127.*|localhost|::1) ;;
    *) echo "run: the host setting $v is \"$h\", not this machine: the program is not started" >&2; exit 1 ;;
  esac
done

# The demonstration services: our test service program under three names; the web one
# is started by the configuration's start-up action, the database one below. (Wine ends
# running services when its last ordinary process ends, so they start once Vantorel runs.)
svc_path=$(winepath -w "$run/vr_test_service.exe" 2>/dev/null)
for name in HarbexWeb HarbexDb HarbexMail; do
  wine sc query "$name" </dev/null >/dev/null 2>&1 ||
    wine sc create "$name" binPath= "$svc_path" start= demand DisplayName= "Vantorel demo ${name#Harbex}" \
      </dev/null >/dev/null 2>&1 || true
done

if [ -n "$own_x" ]; then
  # No desktop here: start it, let it settle, open the right-click menu as a click on
  # the tray icon would, take a picture and end.
  wine explorer /desktop=Vantorel,1000x700 "$run/Vantorel.exe" </dev/null >/dev/null 2>&1 &
  # The desktop must be there before the click program starts: an explorer that finds no
  # desktop makes one and lives as long as the desktop (the program's) does.
  desk=""
  for _ in $(seq 300); do
    desk=$(xwininfo -root -tree 2>/dev/null | awk '/"Vantorel - Wine desktop"/ {print $1; exit}')
    [ -n "$desk" ] && break
    sleep 0.1
  done
  [ -n "$desk" ] || { echo "run: Wine's desktop did not show" >&2; exit 1; }
  # Started on the same desktop, so that it finds the main window; it waits for the window
  # and, after the click, for the menu, and prints the menu's rectangle.
  click=$(timeout 120 wine explorer /desktop=Vantorel,1000x700 "$run/vr_tray_click.exe" VantorelDemo \
    "${VR_RUN_MENU:-right}" 960 680 </dev/null 2>/dev/null | tr -d '\r') || true
  echo "$click" > "$run/click.txt"
  wine sc start HarbexDb </dev/null >/dev/null 2>&1 || true
  # The picture of Wine's desktop window (menu coordinates are the desktop's).
  import -window "$desk" "$run/screenshot.png"
  echo "run: screenshot saved to $run/screenshot.png"
  if ! grep -q '^menu ' "$run/click.txt"; then
    echo "run: the program's menu did not show: $click" >&2
    exit 1
  fi
else
  wine explorer /desktop=Vantorel,1000x700 "$run/Vantorel.exe" &
  sleep 4
  wine sc start HarbexDb </dev/null >/dev/null 2>&1 || true
  wait
fi
