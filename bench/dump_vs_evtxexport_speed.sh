#!/usr/bin/env bash
# Times quillmark-dump against evtxexport on a 30 MB .evtx file of 460 real chunks (built from
# the real fixtures with evtx_concat.py), in one run, on one core (both pinned to CPU 0) and on
# two: without message texts (--evt FILE --utc --no-expand) and with them (the file served as
# the Security log of a copy of the modern sample root, since --evt takes no --root). Each
# command runs RUNS times (default 3) in turn and the minimum is kept, as the machine is shared;
# the peak memory is the largest of the runs. A dump run is timed as the mean of REPEAT (default
# 10) runs in a row. Builds a Release tree in build-release/ unless
# BUILD names one (which must hold tools/quillmark-dump and sample/modern, or give SAMPLE).
# The file repeats some fifty distinct chunks, so its record numbers repeat too: served in
# record-number order, consecutive records come from different chunks.
# QM_REAL_FIXTURES: the real fixtures folder; QM_SHARED_TOOLS: where evtx_concat.py is.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
b=${BUILD:-$top/build-release}
if [ -z "${BUILD:-}" ]; then
  cmake -S "$top" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_APP=OFF \
    -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF -DQM_BUILD_FUZZ=OFF >/dev/null
  cmake --build "$b" --target quillmark-dump quillmark_sample_modern >/dev/null
fi
sample=${SAMPLE:-$b/sample/modern}
fixtures=${QM_REAL_FIXTURES:-/work/shared/fixtures/real}
tools=${QM_SHARED_TOOLS:-/work/shared/tools}
runs=${RUNS:-3}
command -v evtxexport >/dev/null || { echo "evtxexport not installed (package libevtx-utils)"; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time not installed (package time)"; exit 1; }
command -v taskset >/dev/null || { echo "taskset not installed (package util-linux)"; exit 1; }
for f in security system; do
  [ -f "$fixtures/evtx/$f.evtx" ] || { echo "no $fixtures/evtx/$f.evtx (set QM_REAL_FIXTURES)"; exit 1; }
done
[ -d "$sample/System32" ] || { echo "no modern sample root at $sample (set SAMPLE)"; exit 1; }

work=$(mktemp -d "${QM_BENCH_DIR:-${TMPDIR:-/tmp}}/qm-real-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
log="$work/real460.evtx"
python3 "$tools/evtx_concat.py" "$log" 460 "$fixtures/evtx/security.evtx" \
  "$fixtures/evtx/system.evtx" >/dev/null
# The modern sample root with the real file as its Security log: registry and message modules
# stay the sample's, so the records whose sources it knows get their message texts.
root="$work/root"
cp -r "$sample" "$root"
cp "$log" "$root/System32/winevt/Logs/Security.evtx"

dump=$b/tools/quillmark-dump
records=$("$dump" --evt "$log" --utc --no-expand | wc -l)

# Wall seconds, CPU (user + system) seconds and peak resident megabytes of one run, averaged
# over TIMES runs of the command in a row (the dump takes a few hundredths of a second, which the
# timer's resolution would blur).
measure() {
  local times=$1
  shift
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" \
    bash -c 'for ((i = 0; i < $0; i++)); do "$@" >/dev/null || exit 1; done' "$times" "$@" \
    2>"$work/stderr" || { echo "failed: $*" >&2; cat "$work/stderr" >&2; exit 1; }
  awk -v n="$times" '{ printf "%.4f %.4f %.1f\n", $1 / n, ($2 + $3) / n, $4 / 1024 }' "$work/time"
}

# Runs the three commands in turn RUNS times on the given CPUs; prints per command the minimum
# wall and CPU seconds and the largest peak memory.
compare() {
  local cpus=$1
  local -A wall=() cpu=() mem=()
  local names=(plain messages evtxexport)
  for ((i = 0; i < runs; i++)); do
    for name in "${names[@]}"; do
      local cmd
      case $name in
      plain) cmd=("$dump" --evt "$log" --utc --no-expand) ;;
      messages) cmd=("$dump" --root "$root" --log Security --utc) ;;
      evtxexport) cmd=(evtxexport "$log") ;;
      esac
      local times=${REPEAT:-10}
      [ "$name" = evtxexport ] && times=1
      read -r w c m < <(measure "$times" taskset -c "$cpus" "${cmd[@]}")
      if [ -z "${wall[$name]:-}" ] || awk -v a="$w" -v b="${wall[$name]}" 'BEGIN { exit !(a < b) }'; then
        wall[$name]=$w
      fi
      if [ -z "${cpu[$name]:-}" ] || awk -v a="$c" -v b="${cpu[$name]}" 'BEGIN { exit !(a < b) }'; then
        cpu[$name]=$c
      fi
      if [ -z "${mem[$name]:-}" ] || awk -v a="$m" -v b="${mem[$name]}" 'BEGIN { exit !(a > b) }'; then
        mem[$name]=$m
      fi
    done
  done
  awk -v cpus="$cpus" -v n="$records" -v runs="$runs" \
      -v pw="${wall[plain]}" -v pc="${cpu[plain]}" -v pm="${mem[plain]}" \
      -v mw="${wall[messages]}" -v mc="${cpu[messages]}" -v mm="${mem[messages]}" \
      -v ew="${wall[evtxexport]}" -v ec="${cpu[evtxexport]}" -v em="${mem[evtxexport]}" 'BEGIN {
    printf "CPUs %s (minimum of %d runs)   wall s   cpu s  peak MB   ratio wall / cpu\n", cpus, runs
    printf "dump --no-expand:          %7.4f %7.4f %8.1f   %6.1f x %6.1f x  (%.0f records/s)\n",
      pw, pc, pm, ew / pw, ec / pc, n / pw
    printf "dump with message texts:   %7.4f %7.4f %8.1f   %6.1f x %6.1f x\n", mw, mc, mm, ew / mw,
      ec / mc
    printf "evtxexport:                %7.3f %7.3f %8.1f\n", ew, ec, em
  }'
}

echo "$records records, $(($(stat -c %s "$log") / 1048576)) MB"
compare 0
compare 0,1
echo "goals: at least 40 x on one core, 70 x on two, at most 64 MB; on a busy machine the CPU"
echo "ratio is the steadier one (wall time then counts the other processes' share of the core)"
