#!/usr/bin/env bash
# Prints what hostile inputs cost quillmark-dump, measured with /usr/bin/time -v (peak memory
# and wall-clock time), for the build given and, when OLD_DUMP is given, for that one too:
#   - a 68 KB .evtx file of nested templates whose literal text is substituted over and over
#     (goal: under 64 MB and under a second), and the same chunk 64 times over (4 MiB);
#   - a 4 GiB sparse .evtx file with a valid header and one chunk (goal: under 128 MB);
#   - --sort on 1,000,000 records whose times are ordered against a middle-pivot quicksort
#     (goal: seconds);
#   - a .reg export of 250 MiB (REG_MIB; the most read is 256 MiB) read as the registry, in UTF-8
#     and in UTF-16 (the log itself is missing: exit 1). The file is read in pieces, never held
#     whole; what it parses to stays (goal: about the file's size for UTF-16, less than twice it
#     for UTF-8, whose names and texts take two bytes a character once decoded).
# Usage: [REG_MIB=N] bench/hostile_input_costs.sh DUMP EVTGEN EVTXGEN [OLD_DUMP]
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 DUMP EVTGEN EVTXGEN [OLD_DUMP]"; exit 2; }
dump=$1 evtgen=$2 evtxgen=$3 old=${4:-}
reg_mib=${REG_MIB:-250}
[ -x /usr/bin/time ] || { echo "skipped: /usr/bin/time not installed (package time)"; exit 0; }
work=$(mktemp -d "${QM_BENCH_DIR:-${TMPDIR:-/tmp}}/qm-hostile-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Nested templates: 4,000 substitutions of a nested document holding 20,000 units of text, in
# every record the chunk has room for.
printf 'nested-template 4000 20000 1000\n' >"$work/nested.evtxlog"
"$evtxgen" "$work/nested.evtxlog" "$work/nested.evtx"

# The same chunk 64 times over: 4 MiB.
python3 - "$work/nested.evtx" "$work/nested64.evtx" <<'PY'
import sys
b = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(b[:0x1000] + b[0x1000:0x11000] * 64)
PY

# A valid file of one chunk, grown to 4 GiB of never-written space.
printf 'event\n  provider Quill\n  repeat 10\nend\n' >"$work/one.evtxlog"
"$evtxgen" "$work/one.evtxlog" "$work/sparse.evtx"
truncate -s 4G "$work/sparse.evtx"

# 1,000,000 records in the order that makes each pass of a middle-pivot quicksort (as the
# reader fills its list, newest first) find its range's latest record in the middle.
python3 - "$work/sort.evtlog" <<'PY'
import sys
n = 1000000
position = list(range(n))
seconds = [0] * n
for right in range(n - 1, -1, -1):
    middle = right >> 1
    seconds[position[middle]] = right
    position[middle], position[right] = position[right], position[middle]
with open(sys.argv[1], "w") as out:
    out.write("computer HOST\n")
    for s in reversed(seconds):
        out.write(f"event\n  time-raw {1262304000 + s}\n  source S\n  id 1\nend\n")
PY
"$evtgen" "$work/sort.evtlog" "$work/sort.evt"
# The same count of records in time order, for comparison.
python3 - "$work/ordered.evtlog" <<'PY'
import sys
with open(sys.argv[1], "w") as out:
    out.write("computer HOST\n")
    for s in range(1000000):
        out.write(f"event\n  time-raw {1262304000 + s}\n  source S\n  id 1\nend\n")
PY
"$evtgen" "$work/ordered.evtlog" "$work/ordered.evt"

# A SYSTEM hive exported as text, REG_MIB MiB of service keys, read as an offline root's
# registry: once in UTF-8 (which decodes to twice its size) and once in UTF-16 with a mark.
for encoding in utf-8 utf-16; do
  mkdir -p "$work/root-$encoding/System32/config"
  python3 - "$work/root-$encoding/System32/config/SYSTEM.reg" "$encoding" "$reg_mib" <<'PY'
import sys
unit = 2 if sys.argv[2] == "utf-16" else 1
mib = int(sys.argv[3])
with open(sys.argv[1], "w", encoding=sys.argv[2], newline="\r\n") as out:
    out.write("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\Select]\n"
              "\"Current\"=dword:00000001\n")
    size, i = 0, 0
    while size < mib << 20:
        block = (f"\n[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\Svc{i}]\n"
                 f"\"DisplayName\"=\"Service number {i}\"\n\"Start\"=dword:00000003\n"
                 "\"Data\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14\n")
        out.write(block)
        size += (len(block) + 5) * unit
        i += 1
PY
done

measure() { # LABEL DUMP ARGS...
  local label=$1 binary=$2
  shift 2
  local status=0
  /usr/bin/time -v "$binary" "$@" >/dev/null 2>"$work/time" || status=$?
  local rss wall warning
  rss=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time")
  wall=$(awk '/Elapsed \(wall clock\)/ { print $NF }' "$work/time")
  warning=$(grep -o 'skipped [0-9]* damaged records' "$work/time" || true)
  printf '%-34s %8.1f MB  %10s  exit %d  %s\n' "$label" "$(echo "$rss / 1024" | bc -l)" \
    "$wall" "$status" "$warning"
}

printf '%-34s %11s  %10s\n' "" "peak" "wall"
for which in new old; do
  binary=$dump
  if [ "$which" = old ]; then
    [ -n "$old" ] || break
    binary=$old
  fi
  measure "$which: nested templates ($(stat -c %s "$work/nested.evtx") B)" "$binary" \
    --evt "$work/nested.evtx" --utc
  for encoding in utf-8 utf-16; do
    measure "$which: $(stat -c %s "$work/root-$encoding/System32/config/SYSTEM.reg") B .reg, $encoding" \
      "$binary" --root "$work/root-$encoding" --log Application
  done
  if [ "$which" = new ]; then
    measure "$which: nested templates, 4 MiB" "$binary" --evt "$work/nested64.evtx" --utc
    measure "$which: 4 GiB sparse .evtx" "$binary" --evt "$work/sparse.evtx" --utc
    measure "$which: --sort, 1,000,000 adversarial" "$binary" --evt "$work/sort.evt" --sort --utc
    measure "$which: --sort, 1,000,000 in order" "$binary" --evt "$work/ordered.evt" --sort --utc
  else
    # 64 times the 68 KB file's time; a build that reads .evtx files whole would take the
    # 4 GiB; one that sorts by plain
    # recursion takes quadratic time (20,000 such records: seconds; 200,000: a stack overflow).
    echo "old: nested 4 MiB, 4 GiB sparse .evtx, --sort adversarial: not run"
  fi
done
