#!/usr/bin/env bash
# Installs, from Debian's packages, whatever Pellidor needs to build, run and be tested that is
# not installed yet. Safe to run again; it installs nothing when all is there.
set -euo pipefail

packages=(
    # build
    cmake g++ make qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
    # tests: a real X server for the executable, the Windows resource compiler, formatting
    # (git lists the files the formatting check reads)
    xvfb xauth x11-utils libx11-dev binutils-mingw-w64-x86-64 clang-format git
    # tests: the readers of the icon files and the linked Windows resources (pngcheck; icotool
    # and wrestool from icoutils)
    pngcheck icoutils
    # memory checks
    valgrind
    # benchmarks: the X client that sees the window mapped
    libxcb1-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    "${missing[@]}" >/dev/null
