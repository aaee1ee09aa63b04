#!/usr/bin/env bash
# Native build and every unit test (window tests on the offscreen platform).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
"$top/scripts/build.sh" -DQM_WERROR=ON
QT_QPA_PLATFORM=offscreen ctest --test-dir "$top/build" --output-on-failure -j2
