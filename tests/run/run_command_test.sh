#!/usr/bin/env bash
# The README's run command on a machine without a display: scripts/run.sh must start the
# program from its run folder (which holds no OpenSSL), find its window, open the tray menu
# and save a screenshot in which the menu shows: the menu's rectangle in the picture holds
# drawn items (many colours), unlike the empty desktop around it.
set -euo pipefail
cd "$(dirname "$0")/../.."
run=build/run
rm -f "$run/screenshot.png" "$run/click.txt"
if ! env -u DISPLAY bash scripts/run.sh >"$run.log" 2>&1; then
  cat "$run.log"
  echo "run_command_test: scripts/run.sh failed" >&2
  exit 1
fi
if ls "$run"/*.dll >/dev/null 2>&1; then
  echo "run_command_test: the run folder holds DLLs: $(ls "$run"/*.dll)" >&2
  exit 1
fi
read -r word left top right bottom < <(grep '^menu ' "$run/click.txt")
[ "$word" = menu ] || { echo "run_command_test: no menu rectangle" >&2; exit 1; }
w=$((right - left)); h=$((bottom - top))
[ "$w" -gt 40 ] && [ "$h" -gt 40 ] || { echo "run_command_test: menu too small: ${w}x$h" >&2; exit 1; }
colours() { convert "$run/screenshot.png" -crop "$1" +repage -format %k info:; }
inside=$(colours "${w}x${h}+${left}+${top}")
outside=$(colours "${w}x${h}+0+0")
echo "run_command_test: menu ${w}x$h at $left,$top: $inside colours inside, $outside in the desktop's corner"
if [ "$inside" -lt 16 ] || [ "$inside" -le "$outside" ]; then
  echo "run_command_test: the screenshot does not show the menu" >&2
  exit 1
fi
echo "run_command_test: ok"
