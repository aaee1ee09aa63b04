#!/usr/bin/env bash
# The window under Xvfb on the bundled sample after "Get Events": its picture is kept as a build
# artifact (build/artifacts/quillmark-window.png) and must show the whole window at its own size.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
"$top/scripts/build.sh" -DQM_WERROR=ON
out="$top/build/artifacts/quillmark-window.png"
rm -f "$out"
QUILLMARK_SYSTEM_ROOT="$top/build/sample/root" \
  timeout 300 xvfb-run -a "$top/build/tools/screenshot/quillmark-screenshot" "$out"
python3 - "$out" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read(24)
if data[:8] != b'\x89PNG\r\n\x1a\n':
    sys.exit('not a PNG picture')
width, height = struct.unpack('>II', data[16:24])
if (width, height) != (866, 579):
    sys.exit(f"picture is {width} by {height}, not the window's own 866 by 579")
print(f'screenshot {width}x{height} kept at {sys.argv[1]}')
PY

# The listed rows filtered as Enter in the filter box does, in UTC, the first one's details
# dialog pictured, and the rows shown saved as CSV: read back by Python's csv module, it holds as
# many events as the dump prints with the same filter.
details="$top/build/artifacts/quillmark-details.png"
csv="$top/build/artifacts/quillmark-errors.csv"
rm -f "$details" "$csv"
QUILLMARK_SYSTEM_ROOT="$top/build/sample/root" \
  timeout 300 xvfb-run -a "$top/build/tools/screenshot/quillmark-screenshot" --utc \
  --filter "type:error" --details "$details" --csv "$csv" \
  "$top/build/artifacts/quillmark-window-filtered.png" |
  grep -E '^(status|date header|csv):'
expected=$("$top/build/tools/quillmark-dump" --root "$top/build/sample/root" --filter "type:error" |
  wc -l)
python3 - "$csv" "$expected" "$details" <<'PY'
import csv, os, sys
rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))
if rows[0] != ['Type', 'Date', 'Source', 'Category', 'Event', 'User', 'Computer', 'Description']:
    sys.exit(f'unexpected header row {rows[0]}')
if len(rows) - 1 != int(sys.argv[2]):
    sys.exit(f'the window saved {len(rows) - 1} events as CSV, the dump prints {sys.argv[2]}')
if any(row[0] != 'Error' or not row[1].endswith('Z') for row in rows[1:]):
    sys.exit('a saved row is no error event in UTC')
if not os.path.getsize(sys.argv[3]):
    sys.exit('no picture of the details dialog')
print(f'CSV of the filtered window: {len(rows) - 1} events, as the dump prints')
PY
