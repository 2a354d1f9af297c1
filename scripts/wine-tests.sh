#!/usr/bin/env bash
# Runs the Wine tests of the windows tree (ctest preset "windows"), each GoogleTest
# case as its own test, with no retry. Only a case labelled "interactive" (it sends
# real input on the one shared display) that failed is run a second time; every
# case that then passes is named, one line each, in the summary file, and the run
# still passes. Any other failure, or a second failure, fails the run.
#   wine-tests.sh [SUMMARY_FILE] [-- extra ctest options, e.g. -R NAME]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows
summary=${1:-$build/second-tries.txt}
shift || true
[ "${1:-}" = "--" ] && shift
failed_log="$build/Testing/Temporary/LastTestsFailed.log"

: > "$summary"
rm -f "$failed_log"
if ctest --preset windows "$@"; then
  exit 0
fi
if [ ! -s "$failed_log" ]; then
  echo "wine-tests: ctest failed without running the tests (see above)" >&2
  exit 1
fi

mapfile -t failed < <(sed 's/^[0-9]*://' "$failed_log")
declare -A interactive=()
while IFS= read -r name; do interactive["$name"]=1; done < <(
  ctest --test-dir "$build" -N -L '^interactive$' | sed -n 's/^ *Test *#[0-9]*: //p')

again=() hard=()
for name in "${failed[@]}"; do
  if [ -n "${interactive[$name]:-}" ]; then again+=("$name"); else hard+=("$name"); fi
done
if [ ${#hard[@]} -gt 0 ]; then
  echo "wine-tests: failed (no second try for these):" >&2
  printf '  %s\n' "${hard[@]}" >&2
  exit 1
fi

# The interactive cases that failed, once more: an exact-name pattern for each.
pattern=$(printf '%s\n' "${again[@]}" | sed 's/[^A-Za-z0-9_]/\\&/g' | paste -sd'|')
echo
echo "=== second try of ${#again[@]} interactive case(s) ==="
rm -f "$failed_log"
if ctest --preset windows -R "^($pattern)\$"; then
  for name in "${again[@]}"; do echo "passed only on its second try: $name" >> "$summary"; done
  cat "$summary"
  exit 0
fi
echo "wine-tests: failed twice:" >&2
sed 's/^[0-9]*:/  /' "$failed_log" >&2
exit 1
