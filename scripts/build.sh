#!/usr/bin/env bash
# Configures and builds the native tree in build/ through the "native" CMake preset (Ninja,
# optimised with debug info); arguments go to the configure step (e.g. -DQM_WERROR=ON).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cmake --preset native "$@"
cmake --build --preset native
