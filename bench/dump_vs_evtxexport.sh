#!/usr/bin/env bash
# Times quillmark-dump --evt against evtxexport on the same generated 1,000,000-record .evtx
# file, in one run, and prints the ratio. Builds a Release tree in build-release/ unless BUILD
# names one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
b=${BUILD:-$top/build-release}
if [ -z "${BUILD:-}" ]; then
  cmake -S "$top" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_APP=OFF \
    -DQM_BUILD_TESTS=OFF -DQM_BUILD_FUZZ=OFF >/dev/null
  cmake --build "$b" --target quillmark-dump quillmark-evtxgen >/dev/null
fi
command -v evtxexport >/dev/null || { echo "evtxexport not installed (package libevtx-utils)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log="$work/million.evtx"
"$b/tools/quillmark-evtxgen" "$top/bench/million.evtxlog" "$log"

# Wall-clock and CPU (user + system) seconds of a command line, run by bash; it counts what it
# wrote into the file $work/count (the counting is in the time of both tools alike).
measure() {
  local TIMEFORMAT='%R %U %S'
  { time bash -c "$1" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}
read -r dumpWall dumpCpu < <(measure "'$b/tools/quillmark-dump' --evt '$log' --utc --no-expand \
  | grep -c EventID >'$work/count'")
lines=$(cat "$work/count")
read -r theirWall theirCpu < <(measure "evtxexport -f xml '$log' 2>/dev/null \
  | grep -c '<EventRecordID>' >'$work/count'")
theirs=$(cat "$work/count")
awk -v dw="$dumpWall" -v dc="$dumpCpu" -v tw="$theirWall" -v tc="$theirCpu" -v n="$lines" \
    -v m="$theirs" 'BEGIN {
  printf "                 wall s    cpu s\n"
  printf "quillmark-dump: %7.2f  %7.2f   (%d records, %.0f records/s of CPU)\n", dw, dc, n, n / dc
  printf "evtxexport:     %7.2f  %7.2f   (%d records)\n", tw, tc, m
  printf "ratio:          %7.1f  %7.1f x (goal: at least 20)\n", tw / dw, tc / dc
}'
