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
