#!/usr/bin/env bash
# Times quillmark-dump on the modern sample's Application log scaled to about 1,000,000 records
# (classic sources and manifest providers in the sample's proportions), with message texts and
# without, in one run (best of three rounds each), and prints the ratio (goal: at most 1.5).
# Usage: bench/modern_texts_cost.sh [BUILD_DIR]   (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
b=${1:-$top/build}
root=$b/sample/modern
[ -d "$root/System32" ] || { echo "no modern sample in $b"; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-modern-XXXXXX")
trap 'rm -rf "$work"' EXIT
# Every event written 3145 times as often: 318 records become 1,000,110.
awk -v k=3145 '
  /^event$/ { print; print "  repeat " k; inEvent = 1; next }
  inEvent && /^  repeat / { print "  repeat " $2 * k; next }
  /^end$/ { inEvent = 0 }
  { print }' "$top/sample/modern/Application.evtxlog" |
  awk '/^  repeat /{ if (last ~ /^  repeat /) { last = $0; next } } { if (NR > 1) print last; last = $0 } END { print last }' \
  >"$work/scaled.evtxlog"
# The step between events is shortened so that the times stay within the calendar.
sed -i 's/^step .*/step 1/' "$work/scaled.evtxlog"
grep -q '^step ' "$work/scaled.evtxlog" || sed -i '1i step 1' "$work/scaled.evtxlog"
"$b/tools/quillmark-evtxgen" "$work/scaled.evtxlog" "$work/scaled.evtx"

measure() {
  local TIMEFORMAT='%R %U %S'
  { time bash -c "$1" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}
dump="'$b/tools/quillmark-dump' --root '$root' --evt '$work/scaled.evtx' --utc --oldest-first"
# Three rounds, the modes taking turns; the best round of each counts (the machine is shared).
offWall=999999 offCpu=999999 onWall=999999 onCpu=999999
for round in 1 2 3; do
  read -r w c < <(measure "$dump --no-expand | wc -l >'$work/off'")
  offWall=$(awk -v a="$offWall" -v b="$w" 'BEGIN { print (b < a ? b : a) }')
  offCpu=$(awk -v a="$offCpu" -v b="$c" 'BEGIN { print (b < a ? b : a) }')
  read -r w c < <(measure "$dump | wc -l >'$work/on'")
  onWall=$(awk -v a="$onWall" -v b="$w" 'BEGIN { print (b < a ? b : a) }')
  onCpu=$(awk -v a="$onCpu" -v b="$c" 'BEGIN { print (b < a ? b : a) }')
done
"$b/tools/quillmark-dump" --root "$root" --evt "$work/scaled.evtx" --utc | head -400000 |
  grep -c 'was opened\|was installed\|is almost full\|was closed\|update check' >"$work/modern" || true
awk -v fw="$offWall" -v fc="$offCpu" -v nw="$onWall" -v nc="$onCpu" -v n="$(cat "$work/on")" \
    -v m="$(cat "$work/off")" -v t="$(cat "$work/modern")" 'BEGIN {
  printf "                  wall s    cpu s\n"
  printf "texts off:       %7.2f  %7.2f   (%d records)\n", fw, fc, m
  printf "texts on:        %7.2f  %7.2f   (%d records; %d manifest texts among the newest 400000)\n", nw, nc, n, t
  printf "ratio on/off:    %7.2f  %7.2f x (goal: at most 1.5)\n", nw / fw, nc / fc
}'
