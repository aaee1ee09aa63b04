#!/usr/bin/env bash
# Unpacks the Qt for Windows kit (static Qt 6.4.2, x86_64 MinGW) from ../shared/toolchains to
# /opt/qt6-mingw64, once; with the kit there the 64-bit Windows build builds the window too.
# Without the kit it says so in one line and succeeds: the window is then left out of that build.
# QM_TOOLCHAINS names another folder holding the kit (a worktree kept away from ../shared).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kits=${QM_TOOLCHAINS:-$top/../shared/toolchains}
archive="$kits/qt6-mingw64-static.tar.xz"
sha256=84034d51a724d958ce9cc3fe4578be8fce1e1f5d8a108594fb792d43fbb4cf41
dest=/opt/qt6-mingw64
# The archive's sha256 is kept in the kit, so a changed archive is unpacked again.
stamp="$dest/.quillmark-kit-sha256"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sha256" ]; then
  exit 0
fi
if [ ! -f "$archive" ]; then
  if [ -f "$dest/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    exit 0 # a kit built or unpacked by other means
  fi
  echo "No Qt for Windows kit in $kits: the Windows build leaves the window out (build one with ../shared/toolchains/build-qt6-mingw64.sh)."
  exit 0
fi
actual=$(sha256sum "$archive" | cut -d' ' -f1)
if [ "$actual" != "$sha256" ]; then
  echo "Qt for Windows kit $archive has sha256 $actual, not $sha256: not unpacked" >&2
  exit 1
fi
# The kit is not relocatable: it must end up exactly at $dest. Unpack beside it and move it in
# whole, so that an interrupted unpack never leaves a half kit behind.
work=$(mktemp -d "$(dirname "$dest")/.qt6-mingw64.XXXXXX")
trap 'rm -rf "$work"' EXIT
tar -C "$work" -xJf "$archive"
[ -f "$work/qt6-mingw64/lib/cmake/Qt6/Qt6Config.cmake" ] || {
  echo "Qt for Windows kit $archive does not hold qt6-mingw64/lib/cmake/Qt6" >&2
  exit 1
}
echo "$sha256" >"$work/qt6-mingw64/.quillmark-kit-sha256"
rm -rf "$dest"
mv "$work/qt6-mingw64" "$dest"
echo "Qt for Windows kit unpacked to $dest"
