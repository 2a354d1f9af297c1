#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time from a copy of its seed corpus.
# A missing or empty seed folder is an error: fuzzing from nothing finds little and
# would hide a moved fixture folder.
set -euo pipefail
target=$(readlink -f "$1") seeds=$2 seconds=${3:-20}
[ -x "$target" ] || { echo "run-fuzz: no fuzz target at $target" >&2; exit 1; }
[ -d "$seeds" ] || { echo "run-fuzz: seed folder $seeds is missing" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
cp -r "$seeds"/. "$work/corpus/"
if [ -z "$(find "$work/corpus" -type f -print -quit)" ]; then
  echo "run-fuzz: seed folder $seeds holds no files" >&2
  exit 1
fi
# Inputs that crash are kept beside the target, outside the work folder.
artifacts="$(cd "$(dirname "$target")" && pwd)/fuzz-artifacts"
mkdir -p "$artifacts"
cd "$work"
# Not exec: the trap above removes the work folder when the fuzzer ends.
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
  -artifact_prefix="$artifacts/$(basename "$target")-" "$work/corpus"
