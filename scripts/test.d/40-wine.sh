#!/usr/bin/env bash
# Builds the 32- and 64-bit Windows programs (the 64-bit ones with the window when the Qt for
# Windows kit is there) and runs every cross-built test program under Wine, headless. A run
# counts as passed only by its test framework's own summary, GoogleTest's or QtTest's: Wine can
# exit 0 without having run anything (a 32-bit program without wine32, a missing DLL, a crash
# during start-up).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
presets=(mingw-i686 mingw-x86_64)
per_program_seconds=${QM_WINE_TEST_SECONDS:-300}
cd "$top"

# Tools that run on this machine while building and testing the Windows programs: the sample's
# log generators and the offline layer's zone tables (the cross presets find them in build/).
cmake --preset native -DQM_WERROR=ON >/dev/null
cmake --build --preset native --target quillmark-evtgen quillmark-evtxgen qm_zone_table
zone_tool="$top/build/tools/qm_zone_table"

# Qt for Windows for the 64-bit window, unpacked once from ../shared/toolchains when there.
"$top/scripts/windows-qt-kit.sh"

for p in "${presets[@]}"; do
  cmake --preset "$p" -DQM_WERROR=ON >/dev/null
  cmake --build --preset "$p"
done

command -v wine >/dev/null || { echo "wine is not installed (scripts/setup.sh installs it)"; exit 1; }

# One prefix for both word sizes: a 64-bit prefix runs 32-bit programs through wine32.
export WINEPREFIX="$top/build-${presets[0]}/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would wait for a display.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"

# One wineserver for the whole series; without it every program start costs seconds. One left
# running for this prefix by an earlier run serves as well.
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
timeout 300 wineboot -i >/dev/null 2>&1 || { echo "wineboot failed"; exit 1; }

logs="$top/build-${presets[0]}/wine-logs"
rm -rf "$logs"
mkdir -p "$logs"
failed=()
runs=0
for p in "${presets[@]}"; do
  list="$top/build-$p/test-programs.txt"
  [ -s "$list" ] || { echo "$p: no test programs listed in $list"; failed+=("$p"); continue; }
  # Each line: the program, then optionally a tab and space-separated NAME=VALUE settings for
  # one more run (the time-zone tests run once per zone).
  while IFS=$'\t' read -r exe settings; do
    [ -n "$exe" ] || continue
    runs=$((runs + 1))
    shown=${settings%% QM_ZONE_TABLE=*}
    name="$p/$(basename "$exe" .exe)${shown:+ [$shown]}"
    log="$logs/$runs.log"
    envs=()
    [ -n "${settings:-}" ] && read -r -a envs <<<"$settings"
    table=$(printf '%s\n' "${envs[@]}" | sed -n 's/^QM_ZONE_TABLE=//p')
    if [ -n "$table" ]; then
      mkdir -p "$(dirname "$table")"
      env "${envs[@]}" "$zone_tool" "$table" </dev/null || { echo "FAIL  $name: no zone table"; failed+=("$name"); continue; }
    fi
    set +e
    (cd "$(dirname "$exe")" && env "${envs[@]}" timeout "$per_program_seconds" wine "$exe") \
      </dev/null >"$log" 2>&1
    rc=$?
    set -e
    passed=$(grep -aoE '^\[  PASSED  \] [0-9]+ tests?' "$log" | grep -oE '[0-9]+' | tail -1 || true)
    skipped=$(grep -aoE '^\[  SKIPPED \] [0-9]+ tests?' "$log" | grep -oE '[0-9]+' | tail -1 || true)
    # QtTest: "Totals: 12 passed, 0 failed, 1 skipped, 0 blacklisted, 40ms".
    totals=$(grep -aoE '^Totals: [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped' "$log" | tail -1 || true)
    if [ -n "$totals" ]; then
      read -r passed failedTests skipped <<<"$(echo "$totals" | grep -oE '[0-9]+' | tr '\n' ' ')"
      [ "$skipped" = 0 ] && skipped=
    fi
    if [ -n "$passed" ] && ! grep -aq '^\[  FAILED  \]' "$log" &&
      { [ -z "$totals" ] || { [ "$failedTests" = 0 ] && [ "$rc" = 0 ]; }; }; then
      echo "ok    $name: $passed passed${skipped:+, $skipped skipped} (exit $rc)"
    else
      echo "FAIL  $name (exit $rc); last lines of $log:"
      tail -n 30 "$log" | sed 's/^/      /'
      failed+=("$name")
    fi
  done <"$list"
done

if ((${#failed[@]})); then
  echo "Wine: ${#failed[@]} of $runs runs failed: ${failed[*]}"
  exit 1
fi
echo "Wine: all $runs runs passed."
