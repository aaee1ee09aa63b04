#!/usr/bin/env bash
# Installs every Debian package listed in scripts/packages.txt that is missing (run as root).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t pkgs < <(grep -v '^\s*#' "$here/packages.txt" | awk 'NF{print $1}')
# Packages for 32-bit Windows programs under Wine need the i386 architecture.
if printf '%s\n' "${pkgs[@]}" | grep -q ':i386$'; then
  dpkg --print-foreign-architectures | grep -qx i386 || { dpkg --add-architecture i386; touch /tmp/.qm-apt-stale; }
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
