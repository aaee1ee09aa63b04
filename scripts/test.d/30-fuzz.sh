#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short, bounded time.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
b="$top/build-fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQM_BUILD_FUZZ=ON -DQM_BUILD_APP=OFF -DQM_BUILD_BENCH=OFF -DQM_BUILD_TESTS=OFF -DQM_WERROR=ON
cmake --build "$b"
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
