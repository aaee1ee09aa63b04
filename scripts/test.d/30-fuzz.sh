#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the "fuzz" preset) and runs each for a short, bounded time.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
b="$top/build-fuzz"
cd "$top"
cmake --preset fuzz -DQM_WERROR=ON
cmake --build --preset fuzz
seconds=${QM_FUZZ_SECONDS:-30}
shopt -s nullglob
for f in "$b"/tests/fuzz/fuzz_*; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="$b/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds=("$b/tests/fuzz/seeds/$name")
  [ -d "${seeds[0]}" ] || seeds=()
  echo "--- $name for ${seconds}s"
  "$f" -max_total_time="$seconds" -rss_limit_mb=2048 "$corpus" "${seeds[@]}"
done
