#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for one of three purposes, and copies the menu
# font into Res/:
#
#     bash scripts/setup.sh programs   # build, run and install the programs (the play commands,
#                                      # scripts/build.sh and cmake --install)
#     bash scripts/setup.sh package    # and build and check the Debian package (scripts/package.sh)
#     bash scripts/setup.sh [tests]    # and everything the checks and tests use (scripts/test.sh)
#
# Each purpose takes the packages of the one before it. Safe to run again: when every package
# is present it only checks and returns. Not root, it installs through sudo; when sudo is
# missing, cannot ask for its password, or refuses, it names the line to run as root instead,
# and fails.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Building and running the programs: the compiler, CMake, SDL2 with its image and font
# libraries, zlib for gzipped patterns, the menu's font, and shared-mime-info, whose
# update-mime-database cmake --install runs on the prefix for the Life pattern types.
programs=(
    build-essential cmake pkg-config
    libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev zlib1g-dev
    fonts-roboto-unhinted shared-mime-info
)
# Checking the package: file for cpack's look at the binaries' libraries, lintian, appstream
# for the metainfo, desktop-file-utils for the menu cache (which cmake --install also makes
# where it is there, and the install test asks gio about), and what xdg-mime types pattern
# files with (xdg-utils, File::MimeInfo's mimetype, GLib's gio) on golly's own patterns.
package=(
    file lintian appstream desktop-file-utils
    xdg-utils libfile-mimeinfo-perl libglib2.0-bin golly
)
# The checks and tests: clang-format and clang-tidy, clang with its runtime libraries for the
# fuzz run of life_convert, GoogleTest and Google Benchmark, Xvfb, xauth, xdotool and the X
# libraries of the end-to-end tests' own clients (the screen saver's among them), the headless
# sway, grim and the Wayland and xkbcommon libraries of the Wayland tests' input client
# (wayland-scanner comes with them), mandoc for the manual pages' check, Python for the
# end-to-end tests, and GNU time for the benchmarks' peak memory (golly's bgolly, above, is
# the tests' oracle).
tests=(
    clang-format clang-tidy clang libclang-rt-dev
    libgtest-dev libbenchmark-dev
    xvfb xauth xdotool libx11-dev libxss-dev libxtst-dev
    sway grim libwayland-dev libxkbcommon-dev
    mandoc python3 time
)

purpose=${1:-tests}
case $purpose in
programs) packages=("${programs[@]}") ;;
package) packages=("${programs[@]}" "${package[@]}") ;;
tests) packages=("${programs[@]}" "${package[@]}" "${tests[@]}") ;;
*)
    echo "usage: setup.sh [programs|package|tests]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

# sudo_refusal: empty when sudo can install here (it needs no password, or it took the one it
# asked for on the terminal); else why not. sudo -v refuses a user who is not in sudoers, or
# after three wrong passwords, before apt-get is tried: sudo apt-get would ask for the
# password, refuse, and leave no line to run as root.
sudo_refusal() {
    if ! command -v sudo >/dev/null 2>&1; then
        echo "there is no sudo"
    elif sudo -n true 2>/dev/null; then
        :
    elif ! (: </dev/tty) 2>/dev/null; then
        echo "sudo needs a password and there is no terminal to ask for it on"
    elif ! sudo -v; then
        echo "sudo refused to run commands as root"
    fi
}

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
        refusal=$(sudo_refusal)
        if [ -n "$refusal" ]; then
            # One message with the line to copy, rather than sudo's own failure half-way.
            echo "setup: cannot install ${missing[*]}: not root, and $refusal. As root, run:" \
                "apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
            exit 1
        fi
        sudo_cmd=(sudo)
    fi
    echo "setup: installing ${missing[*]}"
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
