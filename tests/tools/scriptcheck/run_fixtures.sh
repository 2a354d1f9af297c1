#!/usr/bin/env bash
# Runs scriptcheck on every NAME.ini of a folder and compares its output and exit
# code with NAME.expected (first line "exit N", then the output).
# Usage: run_fixtures.sh EMULATOR_OR_EMPTY SCRIPTCHECK DIR
set -uo pipefail
emu=$1 tool=$2 dir=$3
fail=0 count=0
for ini in "$dir"/*.ini; do
  name=${ini%.ini}
  count=$((count + 1))
  if [ -n "$emu" ]; then
    out=$("$emu" "$tool" "Z:${ini//\//\\}" | tr -d '\r'); rc=${PIPESTATUS[0]}
  else
    out=$("$tool" "$ini"); rc=$?
  fi
  got=$(printf 'exit %s\n%s' "$rc" "$out")
  want=$(cat "$name.expected")
  if [ "$got" != "$want" ]; then
    echo "FAIL $(basename "$ini")"; diff <(echo "$want") <(echo "$got"); fail=1
  else
    echo "ok   $(basename "$ini")"
  fi
done
[ "$count" -gt 0 ] || { echo "no fixtures in $dir"; exit 1; }
exit $fail
