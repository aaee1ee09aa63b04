#!/usr/bin/env bash
# README's run command: installs what is missing, builds, and starts the window on the bundled
# sample system. Without a display the window runs under Xvfb, "Get Events" is pressed, and the
# path of a picture of the window is printed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
export QUILLMARK_SYSTEM_ROOT="$top/build/sample/root"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$top/build/src/app/quillmark"
fi
exec timeout 300 xvfb-run -a "$top/build/tools/screenshot/quillmark-screenshot" \
  "$top/build/artifacts/quillmark-window.png"
