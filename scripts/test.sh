#!/usr/bin/env bash
# README's test command: installs what is missing, builds, and runs every test stage in scripts/test.d.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
failed=()
for stage in "$top"/scripts/test.d/*.sh; do
  echo "=== $(basename "$stage")"
  if ! bash "$stage"; then failed+=("$(basename "$stage")"); fi
done
if ((${#failed[@]})); then
  echo "FAILED stages: ${failed[*]}"
  exit 1
fi
echo "All test stages passed."
