#!/usr/bin/env bash
# Setup, both builds, all tests. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/setup.sh

step() { echo; echo "=== $* ==="; }

step "native build (g++, ASan+UBSan) and unit tests"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native

step "windows build (mingw-w64) and tests under Wine"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
# A Wine test that fails is run once more before the run counts as failed: the
# programs share one display and one wineserver, and a start can lose a race there.
ctest --preset windows --repeat until-pass:2

step "sensordump, 32-bit (build only: these machines cannot run 32-bit programs)"
cmake --preset sensordump32 >/dev/null
cmake --build --preset sensordump32 -j "$jobs"

step "fuzz targets (clang, libFuzzer), each for a bounded time"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz --no-tests=ignore

echo
echo "All builds and tests passed."
