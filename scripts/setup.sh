#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test the
# programs (clang with its runtime libraries for the fuzz run of life_convert,
# appstream and lintian for the package, mandoc for the manual pages' check, golly
# for bgolly, the end-to-end tests' oracle, and its patterns, GNU time for the
# benchmarks' peak memory), and copies the menu font into Res/. Safe to run again: when every package is
# present it only checks and returns.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
    build-essential cmake pkg-config clang-format clang-tidy
    clang libclang-rt-dev
    libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
    libgtest-dev libbenchmark-dev
    fonts-roboto-unhinted
    xvfb xauth xdotool libx11-dev libxtst-dev zlib1g-dev
    desktop-file-utils lintian appstream mandoc golly
    python3 time
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo_cmd=(sudo)
    fi
    # env carries DEBIAN_FRONTEND through sudo, which would drop it from the environment.
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${missing[@]}"
fi

font_src=/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Black.ttf
if [ ! -f "$font_src" ]; then
    font_src=$(dpkg -L fonts-roboto-unhinted | grep '/Roboto-Black.ttf$' | head -n 1)
fi
if ! cmp -s "$font_src" "$root/Res/Roboto-Black.ttf"; then
    mkdir -p "$root/Res"
    cp "$font_src" "$root/Res/Roboto-Black.ttf"
fi
