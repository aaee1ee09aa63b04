#!/usr/bin/env bash
# The unit tests again under AddressSanitizer and UBSan (the "asan" preset, build-asan/).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
cmake --preset asan -DQM_WERROR=ON
cmake --build --preset asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
  ctest --test-dir "$top/build-asan" --output-on-failure -j2
