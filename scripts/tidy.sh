#!/usr/bin/env bash
# clang-tidy (.clang-tidy: the naming rule outside the fixed interface names, no recursion) over
# the folders held to it so far: the host's platform services and the command-line tools. Needs
# the native build's compile_commands.json (scripts/build.sh). Too slow for every test run on two
# cores; run it before a change to these folders is merged.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
[ -f build/compile_commands.json ] || "$top/scripts/build.sh"
mapfile -t files < <(find src/platform/posix tools/evtgen tools/evtxgen tools/zonetable \
  -name '*.cpp' | sort)
run-clang-tidy -quiet -p build -j "$(nproc)" \
  -header-filter='(src/platform/posix|tools/(common|evtgen|evtxgen|zonetable))/' "${files[@]}"
