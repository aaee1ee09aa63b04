#!/usr/bin/env bash
# Every C++ source and header is as clang-format (.clang-format) lays it out; runs first, fast.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
find src tests tools bench -name '*.cpp' -o -name '*.h' | sort |
  xargs clang-format --dry-run --Werror
echo "Format: every source as clang-format lays it out."
