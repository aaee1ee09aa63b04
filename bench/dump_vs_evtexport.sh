#!/usr/bin/env bash
# Times quillmark-dump against evtexport on the same generated 1,000,000-record log, in one
# run, and prints the ratio. Builds a Release tree in build-release/ unless BUILD names one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
b=${BUILD:-$top/build-release}
if [ -z "${BUILD:-}" ]; then
  cmake -S "$top" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_APP=OFF \
    -DQM_BUILD_TESTS=OFF -DQM_BUILD_FUZZ=OFF >/dev/null
  cmake --build "$b" --target quillmark-dump quillmark-evtgen >/dev/null
fi
command -v evtexport >/dev/null || { echo "evtexport not installed (package libevt-utils)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log="$work/million.evt"
"$b/tools/quillmark-evtgen" --summary "$top/bench/million.evtlog" "$log"

seconds() { # command... -> elapsed seconds, output discarded
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
dump=$(seconds "$b/tools/quillmark-dump" --evt "$log" --utc --no-expand)
lines=$("$b/tools/quillmark-dump" --evt "$log" --utc --no-expand | wc -l)
theirs=$(seconds evtexport "$log")
awk -v d="$dump" -v n="$lines" -v t="$theirs" 'BEGIN {
  printf "quillmark-dump: %8.2f s  (%d records, %.0f records/s)\n", d, n, n / d
  printf "evtexport:      %8.2f s\n", t
  printf "ratio:          %8.1f x (goal: at least 5)\n", t / d
}'
