#!/usr/bin/env bash
# The unit tests again under AddressSanitizer and UBSan.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
b="$top/build-asan"
cmake -S "$top" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_BUILD_BENCH=OFF \
  -DQM_WERROR=ON
cmake --build "$b"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
  ctest --test-dir "$b" --output-on-failure -j2
