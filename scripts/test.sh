#!/usr/bin/env bash
# Setup, both builds, all tests. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
started=$(date +%s)

bash scripts/setup.sh

step() { echo; echo "=== $* ==="; }

step "native build (g++, ASan+UBSan) and unit tests"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native

step "windows build (mingw-w64) and tests under Wine"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
# Each case its own test, no retry; only a failed case that sends real input on the
# shared display gets a second try, and each that needed one is named below.
second_tries=build/windows/second-tries.txt
bash scripts/wine-tests.sh "$second_tries"

step "the run command without a display (scripts/run.sh): the program's window and its tray menu"
bash tests/run/run_command_test.sh

step "sensordump, 32-bit (build only: these machines cannot run 32-bit programs)"
cmake --preset sensordump32 >/dev/null
cmake --build --preset sensordump32 -j "$jobs"

step "fuzz targets (clang, libFuzzer), each for a bounded time"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz --no-tests=ignore

echo
echo "=== summary ==="
if [ -s "$second_tries" ]; then
  cat "$second_tries"
else
  echo "no Wine case needed a second try"
fi
echo "All builds and tests passed in $(( $(date +%s) - started )) s."
