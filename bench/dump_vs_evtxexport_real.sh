#!/usr/bin/env bash
# Checks quillmark-dump --evt against evtxexport on every real .evtx log (QM_REAL_FIXTURES/evtx,
# or the files given): the dump must list every record evtxexport lists (matched by event
# identifier and creation time, as many times as evtxexport lists them), and may list more only
# where it reports damaged records (evtxexport stops at them) or evtxexport says it gave up. Prints one line a file; exits 1 when a file fails.
# Usage: bench/dump_vs_evtxexport_real.sh DUMP [LOG.evtx ...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 DUMP [LOG.evtx ...]"; exit 2; }
dump=$1
shift
command -v evtxexport >/dev/null || { echo "skipped: evtxexport not installed (package libevtx-utils)"; exit 0; }
top=$(cd "$(dirname "$0")/.." && pwd)
logs=("$@")
if [ ${#logs[@]} -eq 0 ]; then
  fixtures=${QM_REAL_FIXTURES:-$top/../shared/fixtures/real}
  shopt -s nullglob
  logs=("$fixtures"/evtx/*.evtx)
fi
[ ${#logs[@]} -gt 0 ] || { echo "skipped: no real .evtx logs"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for log in "${logs[@]}"; do
  evtxexport -f xml "$log" >"$work/theirs.xml" 2>"$work/theirs.err" || true
  status=0
  "$dump" --evt "$log" --utc --no-expand >"$work/ours.json" 2>"$work/ours.err" || status=$?
  python3 - "$log" "$work/theirs.xml" "$work/ours.json" "$work/ours.err" "$status" "$work/theirs.err" <<'PY' || failures=$((failures + 1))
import collections, datetime, json, re, sys
log, theirs, ours, err, status, theirErr = sys.argv[1:]
text = open(theirs, encoding="utf-8", errors="replace").read()
want = collections.Counter()
for event in re.findall(r"<Event[ >].*?</Event>", text, re.S):
    ident = re.search(r"<EventID[^>]*>(\d+)</EventID>", event)
    when = re.search(r'<TimeCreated SystemTime="(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)', event)
    if not ident or not when:
        continue
    t = datetime.datetime(*map(int, when.groups()), tzinfo=datetime.timezone.utc)
    want[(int(ident.group(1)) & 0xFFFF, int(t.timestamp()))] += 1
have = collections.Counter()
for line in open(ours, encoding="utf-8", errors="replace"):
    r = json.loads(line)
    have[(int(r["EventID"]) & 0xFFFF, round((float(r["DateTime"]) - 25569) * 86400))] += 1
warning = open(err).read().strip()
damaged = re.search(r"skipped (\d+) damaged records", warning)
missing = sum((want - have).values())
extra = sum(have.values()) - sum(want.values())
# evtxexport gives up on some whole records it cannot decode (it says so and stops).
theyFailed = "Unable to export" in open(theirErr, errors="replace").read()
ok = missing == 0 and (extra == 0 or damaged is not None or theyFailed)
print(f"{'ok  ' if ok else 'FAIL'} {log.split('/')[-1]}: evtxexport {sum(want.values())}, "
      f"dump {sum(have.values())} (exit {status}), missing {missing}"
      + (f", dump reports {damaged.group(1)} damaged" if damaged else "")
      + (", evtxexport gave up on the file" if theyFailed else ""))
sys.exit(0 if ok else 1)
PY
done
[ "$failures" -eq 0 ]
