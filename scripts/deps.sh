#!/usr/bin/env bash
# Installs the Debian packages Qelo needs to build, run and test, when any is
# missing (apt-get, through sudo when not root). Nothing happens when all are
# installed. Usage: scripts/deps.sh build|test
set -euo pipefail

build_pkgs=(build-essential cmake pkg-config libgtk-3-dev libsdl2-dev libspectrum-dev libbz2-dev opense-basic zlib1g-dev)
test_pkgs=(googletest python3 libgtest-dev libgmock-dev pasmo zmakebas xvfb xauth xdotool imagemagick x11-utils
           libz80ex-dev clang libclang-rt-14-dev fuse-emulator-utils libdsk-utils
           openbox desktop-file-utils xdg-utils appstream shared-mime-info libglib2.0-bin
           weston)

want=("${build_pkgs[@]}")
if [ "${1:-build}" = test ]; then
    want+=("${test_pkgs[@]}")
fi

missing=()
for p in "${want[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
