#!/usr/bin/env bash
# Times quillmark-dump against evtexport in one run on two generated logs: 1,000,000 typical
# records (bench/million.evtlog) and 200,000 large records (long multi-line insert strings and
# 256 data bytes each, over 50 sources and event numbers, most sources without modules). Prints
# wall and CPU seconds, the ratios and each program's peak memory. Builds a Release tree in
# build-release/ unless BUILD names one. QM_BENCH_DIR: where the logs go (a temporary folder).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
b=${BUILD:-$top/build-release}
if [ -z "${BUILD:-}" ]; then
  cmake -S "$top" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_APP=OFF \
    -DQM_BUILD_TESTS=OFF -DQM_BUILD_FUZZ=OFF >/dev/null
  cmake --build "$b" --target quillmark-dump quillmark-evtgen >/dev/null
fi
command -v evtexport >/dev/null || { echo "evtexport not installed (package libevt-utils)"; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time not installed (package time)"; exit 1; }
work=$(mktemp -d "${QM_BENCH_DIR:-${TMPDIR:-/tmp}}/qm-dump-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

large="$work/large.evtlog"
"$top/bench/large_records_evtlog.sh" >"$large"

"$b/tools/quillmark-evtgen" --summary "$top/bench/million.evtlog" "$work/million.evt" >/dev/null
"$b/tools/quillmark-evtgen" --summary "$large" "$work/large.evt" >/dev/null

# Wall and CPU (user + system) seconds and peak resident megabytes of a command, output dropped.
measure() {
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" ||
    { echo "failed: $*" >&2; cat "$work/stderr" >&2; exit 1; }
  awk '{ printf "%.3f %.3f %.1f\n", $1, $2 + $3, $4 / 1024 }' "$work/time"
}

echo "load: $(uptime)"
printf '%-44s %8s %8s %8s\n' "" "wall s" "cpu s" "peak MB"
for log in million large; do
  file="$work/$log.evt"
  bytes=$(stat -c %s "$file")
  records=$("$b/tools/quillmark-dump" --evt "$file" --utc --no-expand | wc -l)
  echo "$log.evt: $((bytes / 1000000)) MB, $records records"
  read -r tw tc tm < <(measure evtexport "$file")
  for mode in "" --no-expand; do
    read -r dw dc dm < <(measure "$b/tools/quillmark-dump" --evt "$file" --utc $mode)
    printf '%-44s %8.2f %8.2f %8.1f\n' "  quillmark-dump --utc $mode" "$dw" "$dc" "$dm"
    awk -v dw="$dw" -v dc="$dc" -v tw="$tw" -v tc="$tc" 'BEGIN {
      printf "%-44s %8.1f %8.1f x\n", "    lead over evtexport", tw / dw, tc / dc }'
  done
  printf '%-44s %8.2f %8.2f %8.1f\n' "  evtexport" "$tw" "$tc" "$tm"
done
echo "goals: at least 5x on both logs, 10x on the typical one; dump peak at most 128 MB"
