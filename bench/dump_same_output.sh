#!/usr/bin/env bash
# Checks that two builds of quillmark-dump print byte-identical output: on the system root's
# logs (QUILLMARK_SYSTEM_ROOT, else the bundled sample of the new build), on the real logs in
# QM_REAL_FIXTURES (when present), on the logs of bench/*.evtlog and bench/large_records_evtlog.sh
# and on any further .evt files given, each with several option sets, and on an event list file read back.
# Usage: bench/dump_same_output.sh OLD_DUMP NEW_DUMP EVTGEN [LOG.evt ...]
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 OLD_DUMP NEW_DUMP EVTGEN [LOG.evt ...]"; exit 2; }
old=$1 new=$2 evtgen=$3
shift 3
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${QM_BENCH_DIR:-${TMPDIR:-/tmp}}/qm-same-XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ -z "${QUILLMARK_SYSTEM_ROOT:-}" ]; then
  QUILLMARK_SYSTEM_ROOT=$(cd "$(dirname "$new")/.." && pwd)/sample/root
  export QUILLMARK_SYSTEM_ROOT
fi

failures=0 checks=0
same() {
  local status=0
  checks=$((checks + 1))
  "$old" "$@" >"$work/old" 2>"$work/old.err" || status=$?
  local newStatus=0
  "$new" "$@" >"$work/new" 2>"$work/new.err" || newStatus=$?
  if ! cmp -s "$work/old" "$work/new" || [ "$status" != "$newStatus" ]; then
    echo "DIFFERENT: $* (status $status / $newStatus)"
    cmp "$work/old" "$work/new" | head -1 || true
    failures=$((failures + 1))
  fi
}

for log in Application System Security; do
  for options in "" "--utc" "--oldest-first --utc" "--sort --utc" "--no-expand"; do
    # shellcheck disable=SC2086
    same --log "$log" $options
  done
done

logs=("$@")
for f in "${QM_REAL_FIXTURES:-/work/shared/fixtures/real}"/*.evt "${QM_REAL_FIXTURES:-/work/shared/fixtures/real}"/*.Evt; do
  [ -f "$f" ] && logs+=("$f")
done
for description in "$top"/bench/*.evtlog; do
  name=$(basename "$description" .evtlog)
  "$evtgen" "$description" "$work/$name.evt" >/dev/null
  logs+=("$work/$name.evt")
done
"$top/bench/large_records_evtlog.sh" >"$work/large.evtlog"
"$evtgen" "$work/large.evtlog" "$work/large.evt" >/dev/null
logs+=("$work/large.evt")
for f in "${logs[@]}"; do
  for options in "--utc" "--utc --oldest-first" "--utc --sort" "--utc --no-expand" ""; do
    # shellcheck disable=SC2086
    same --evt "$f" $options
  done
done

"$new" --log System --utc --qmk "$work/rows.qmk"
same --from-qmk "$work/rows.qmk"

echo "$checks comparisons, $failures different"
[ "$failures" = 0 ]
