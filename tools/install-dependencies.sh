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
    # tests: a comma-decimal system locale (de_DE.UTF-8, generated below)
    locales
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

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        "${missing[@]}" >/dev/null
fi

# The locale test runs once under a real comma-decimal system locale; Debian generates none
# but the ones chosen at installation.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
    echo "Generating the de_DE.UTF-8 locale"
    "${sudo_cmd[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen ||
        echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo_cmd[@]}" locale-gen >/dev/null
fi
