#!/usr/bin/env bash
# README's run command: installs what is missing, builds, and starts the program on the bundled sample.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
exec "$top/build/tools/quillmark-dump" --root "$top/build/sample/root"
