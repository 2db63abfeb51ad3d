#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test the programs (clang
# with its runtime libraries for the fuzz run of life_convert, appstream and lintian for the
# package, mandoc for the manual pages' check, golly for bgolly, the end-to-end tests' oracle,
# and its patterns, shared-mime-info and xdg-utils with the two programs xdg-mime types files
# with, File::MimeInfo's mimetype and GLib's gio, for the pattern types, GNU time for the
# benchmarks' peak memory), and copies the menu font into Res/. Safe to run again: when every
# package is present it only checks and returns. Not root, it installs through sudo; when sudo
# is missing, cannot ask for its password, or refuses, it names the line to run as root
# instead, and fails.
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
    shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin
    python3 time
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

# sudo_refusal: empty when sudo can install here (it needs no password, or it took the one it
# asked for on the terminal); else why not. A user sudo does not let in is told so only after
# the password, so the question comes before apt-get, whose failure would say nothing more.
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
