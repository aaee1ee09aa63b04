#!/usr/bin/env bash
# The 64-bit Windows window under Wine on Xvfb, built by the Wine stage from the Qt for Windows
# kit: "Get Events" on Wine's own Application log (empty: its event log functions are stubs),
# then on the bundled sample folder, whose 300 events and their message texts must be listed as
# the Linux window lists them, saved through "Save" to a .qmk in a folder with a non-ASCII name
# and loaded back through "Load". The sample's picture is kept beside the Linux one
# (build/artifacts/quillmark-window-windows.png) and checked for size and listed rows.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
b="$top/build-mingw-x86_64"
tool="$b/tools/screenshot/quillmark-screenshot.exe"

if [ "${1:-}" != --on-display ]; then
  if [ ! -f /opt/qt6-mingw64/lib/cmake/Qt6/Qt6Config.cmake ]; then
    echo "No Qt for Windows kit in /opt/qt6-mingw64 (scripts/windows-qt-kit.sh): no Windows window to run"
    exit 0
  fi
  # Built by the Wine stage already; this only builds what is missing when run on its own.
  [ -d "$b" ] || cmake --preset mingw-x86_64 -DQM_WERROR=ON >/dev/null
  cmake --build --preset mingw-x86_64 --target quillmark quillmark-screenshot quillmark_sample
  [ -x "$top/build/tools/screenshot/quillmark-screenshot" ] ||
    cmake --build "$top/build" --target quillmark-screenshot quillmark_sample
  command -v wine >/dev/null || { echo "wine is not installed (scripts/setup.sh installs it)"; exit 1; }
  # Plain X server, no window manager: Wine draws the window's frame itself.
  exec timeout 600 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" --on-display
fi

# The prefix of the Wine stage; made here when that stage has not run.
export WINEPREFIX="$top/build-mingw-i686/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Designed at 96 pixels per inch: Wine's own scaling is left at its default of 96 too.
mkdir -p "$WINEPREFIX"
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
timeout 300 wineboot -i >/dev/null 2>&1 || { echo "wineboot failed"; exit 1; }
# The dialogs start in the folder last used, which the prefix's registry keeps from an earlier
# run of this stage: each run starts as a first run does.
wine reg delete 'HKCU\Software\Quillmark\Quillmark' /f >/dev/null 2>&1 || true

work="$b/window-run"
artifacts="$top/build/artifacts"
rm -rf "$work"
mkdir -p "$work" "$artifacts"
failed=()
winpath() { winepath -w "$1" 2>/dev/null; }
# The value of one "name: value" line of the tool's report.
field() { sed -n "s/^$2: //p" "$1" | tr -d '\r' | head -1; }
expect() { # report name expected
  local got
  got=$(field "$1" "$2")
  if [ "$got" = "$3" ]; then
    echo "ok    $4: $2 \"$got\""
  else
    echo "FAIL  $4: $2 \"$got\", expected \"$3\""
    failed+=("$4 $2")
  fi
}
run_tool() { # name log [settings...] -- arguments...
  local name=$1 log=$2
  shift 2
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  set +e
  (cd "$(dirname "$tool")" && env "${envs[@]}" timeout 300 wine "$tool" "$@") </dev/null >"$log" 2>"$log.err"
  local rc=$?
  set -e
  if [ "$rc" != 0 ]; then
    echo "FAIL  $name: exit $rc"
    sed 's/^/      /' "$log" "$log.err" | tail -n 20
    failed+=("$name")
  fi
}
version="Version $(sed -n 's/^project(Quillmark VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")"

# 1. Wine's own event log, read through the system's functions.
real="$work/real.txt"
run_tool "system log" "$real" -u QUILLMARK_SYSTEM_ROOT -- --allow-empty "$(winpath "$work/real.png")"
expect "$real" status "Retrieved 0 events." "system log"
expect "$real" rows 0 "system log"
expect "$real" version "$version" "system log"
[ -f "$work/real.png" ] && { python3 "$top/scripts/check-window-picture.py" "$work/real.png" --no-rows ||
  failed+=("system log picture"); }

# 2. The bundled sample folder, with a round trip through an event list file. The Linux window
# makes the same round trip for comparison.
root="$b/sample/root"
folder="$work/Ereignisse äöü €"
mkdir -p "$folder"
sample="$work/sample.txt"
picture="$artifacts/quillmark-window-windows.png"
rm -f "$picture"
# Named on the command line, through a folder name outside any one code page.
named_root="$work/System 系统 äöü"
ln -sfn "$root" "$named_root"
run_tool "sample folder" "$sample" -u QUILLMARK_SYSTEM_ROOT -- --root "$(winpath "$named_root")" \
  --round-trip "$(winpath "$folder")\\events.qmk" "$(winpath "$picture")"
expect "$sample" status "Retrieved 300 events." "sample folder"
expect "$sample" rows 300 "sample folder"
expect "$sample" version "$version" "sample folder"
expect "$sample" "save dialog filter" "Quillmark File (*.qmk)|*.qmk|CSV (*.csv)|*.csv" "sample folder"
expect "$sample" "save dialog default extension" ".qmk" "sample folder"
expect "$sample" "round trip" "300 rows alike" "sample folder"
# Wine has none of the designed faces, nor its dialog face: sans-serif faces of about their
# width stand in for every text of the window.
faces=$(field "$sample" fonts)
sans='^(Segoe UI|Tahoma|Verdana|DejaVu Sans|Noto Sans|Liberation Sans|Nimbus Sans|Arial)$'
serif=$(echo "$faces" | tr ',' '\n' | sed 's/^ *//' | grep -vE "$sans" || true)
if [ -n "$faces" ] && [ -z "$serif" ]; then
  echo "ok    sample folder: fonts \"$faces\""
else
  echo "FAIL  sample folder: the window's texts are drawn with \"$faces\", not only sans-serif faces"
  failed+=("fonts")
fi
# The save dialog proposes the computer's name in the program's folder.
proposed=$(field "$sample" "save dialog file")
exe_folder=$(winpath "$(dirname "$tool")")
case "$proposed" in
  "$exe_folder\\"?*.qmk) echo "ok    sample folder: save dialog file \"$proposed\"" ;;
  *) echo "FAIL  sample folder: save dialog file \"$proposed\" is not in $exe_folder"; failed+=("proposal") ;;
esac
if [ -f "$picture" ]; then
  python3 "$top/scripts/check-window-picture.py" "$picture" --rows || failed+=("sample picture")
else
  failed+=("sample picture")
fi

linux="$work/linux.txt"
if QUILLMARK_SYSTEM_ROOT="$top/build/sample/root" "$top/build/tools/screenshot/quillmark-screenshot" \
  --round-trip "$work/linux.qmk" "$work/linux.png" >"$linux" 2>"$linux.err" &&
  [ -f "$folder/events.qmk" ]; then
  # Every column but the date, whose text follows each system's regional formats.
  if python3 - "$folder/events.qmk" "$work/linux.qmk" <<'PY'; then
import sys
def rows(path):
    text = open(path, 'rb').read().decode('utf-16')
    return [line.split(',') for line in text.split('\r\n') if line]
windows, linux = rows(sys.argv[1]), rows(sys.argv[2])
if len(windows) != 300 or len(windows) != len(linux):
    sys.exit(f'{len(windows)} rows saved on Windows, {len(linux)} on Linux')
for n, (w, l) in enumerate(zip(windows, linux)):
    if w[:1] + w[2:] != l[:1] + l[2:]:
        sys.exit(f'row {n + 1} differs:\n  Windows {w}\n  Linux   {l}')
details = {w[-1] for w in windows}
print(f'the 300 saved rows are the Linux window\'s, with {len(details)} different message texts')
PY
    :
  else
    failed+=("sample rows")
  fi
else
  echo "FAIL  no event list to compare (Linux window: $(tail -n 3 "$linux.err"))"
  failed+=("sample rows")
fi

if ((${#failed[@]})); then
  echo "Windows window: failed: ${failed[*]}"
  exit 1
fi
echo "Windows window: all checks passed; picture at $picture"
