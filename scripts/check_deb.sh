#!/usr/bin/env bash
# Checks the Debian package on a fresh Debian 12 system: builds it (scripts/package.sh, which
# runs lintian), makes a minimal bookworm chroot with debootstrap, installs the package there
# with apt from nothing, checks that every library the programs need came with it, then, as a
# new user with a fresh HOME under Xvfb: the installed torus_life shows its menu, starts a
# game and saves into ~/.local/share/torus_life, and bounded_life 10 opens its window; the
# system's MIME database, once shared-mime-info is installed, knows the Life pattern types.
# Last, removes the package and purges it: none of its files is left, nor a folder of its own,
# nor its types in the MIME database, and the player's saved map stays. Needs root and the network (deb.debian.org); takes a few
# minutes. Screenshots of the run and apt's log go to $OUT (default: build-deb/check_deb/).
#
#     sudo bash scripts/check_deb.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-deb}
tests_build=${TESTS_BUILD_DIR:-$root/build} # for xhelper, the tests' X client
out=${OUT:-$build/check_deb}
mirror=${MIRROR:-http://deb.debian.org/debian}

say() { echo "check_deb: $*"; }
fail() { echo "check_deb: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "run it as root (debootstrap and chroot need it)"
if ! command -v debootstrap >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

mkdir -p "$out"
deb=$(bash "$root/scripts/package.sh" | tail -n 1)
say "package $deb"
bash "$root/scripts/setup.sh" tests
cmake -S "$root" -B "$tests_build" -DLIFE_TESTS=ON >/dev/null
cmake --build "$tests_build" --target xhelper >/dev/null

chroot_dir=$(mktemp -d /var/tmp/life-chroot.XXXXXX)
chmod 755 "$chroot_dir" # apt downloads as its own user, _apt
cleanup() {
    for m in dev/pts proc; do
        if mountpoint -q "$chroot_dir/$m"; then umount "$chroot_dir/$m" || umount -l "$chroot_dir/$m"; fi
    done
    if [ -z "${KEEP_CHROOT:-}" ]; then
        # Only once nothing is mounted inside, and never across into another file system.
        if ! findmnt -rn -o TARGET | grep -q "^$chroot_dir/"; then
            rm -rf --one-file-system "$chroot_dir"
        fi
    else
        say "chroot kept in $chroot_dir"
    fi
}
trap cleanup EXIT

say "debootstrap bookworm into $chroot_dir (minbase)"
debootstrap --variant=minbase bookworm "$chroot_dir" "$mirror" >"$chroot_dir.log" 2>&1 ||
    { tail -n 20 "$chroot_dir.log" >&2; fail "debootstrap failed"; }
rm -f "$chroot_dir.log"
mount -t proc proc "$chroot_dir/proc"
mkdir -p "$chroot_dir/dev/pts"
mount -t devpts devpts "$chroot_dir/dev/pts"

in_chroot() { chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }

cp "$deb" "$chroot_dir/root/"
name=$(basename "$deb")
say "apt install ./$name"
in_chroot apt-get update -qq
in_chroot sh -c "cd /root && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./$name" \
    >"$out/apt.log" 2>&1 || { cat "$out/apt.log" >&2; fail "apt could not install the package"; }
in_chroot dpkg-query -W -f='${Package} ${Version} ${Status}\n' game-of-life

# Every shared library of both programs resolves with what the package pulled in, before the
# checker's own tools (Xvfb, xdotool) bring libraries of their own.
for program in /usr/libexec/torus_life/torus_life /usr/games/bounded_life /usr/bin/life_convert; do
    if in_chroot ldd "$program" | grep 'not found'; then
        fail "$program lacks libraries after apt install"
    fi
done
[ -e "$chroot_dir/usr/share/torus_life/Res/Roboto-Black.ttf" ] || fail "the font link is dangling"
say "the programs find all their libraries and the font"

say "installing the checker's tools: xvfb xdotool shared-mime-info"
in_chroot sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb xauth xdotool shared-mime-info" \
    >>"$out/apt.log" 2>&1 || { cat "$out/apt.log" >&2; fail "cannot install xvfb"; }
# shared-mime-info, installed after the package, builds the system's MIME database with the
# package's Life pattern types; its trigger takes them out again when the package goes.
life_type_known() { grep -q '^application/x-life-rle:\*\.rle$' "$chroot_dir/usr/share/mime/globs"; }
life_type_known || fail "the system's MIME database lacks the package's Life pattern types"
say "the system's MIME database knows the Life pattern types"
cp "$tests_build/tests/e2e/xhelper" "$chroot_dir/usr/local/bin/xhelper"
in_chroot useradd -m player

cat >"$chroot_dir/tmp/play.sh" <<'INSIDE'
#!/bin/sh
# Runs as the new user "player", whose HOME is fresh.
set -eu
fail() { echo "inside: $*" >&2; exit 1; }
wait_for() { # wait_for SECONDS COMMAND...: until COMMAND succeeds
    t=$(( $1 * 10 )); shift
    while ! "$@" >/dev/null 2>&1; do
        t=$((t - 1)); [ "$t" -gt 0 ] || return 1; sleep 0.1
    done
}
pixel_is() { [ "$(xhelper pixel "$1" "$2")" = "$3" ]; }
pixel_is_not() { [ "$(xhelper pixel "$1" "$2")" != "$3" ]; }

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -br -noreset 3>/tmp/display 2>/dev/null &
wait_for 10 test -s /tmp/display || fail "Xvfb did not start"
export DISPLAY=":$(cat /tmp/display)"

mkdir -p "$HOME/elsewhere" && cd "$HOME/elsewhere"
torus_life >/tmp/torus.out 2>&1 &
torus=$!
wait_for 20 xdotool search --onlyvisible --pid "$torus" || fail "torus_life opened no window"
wait_for 10 pixel_is 5 5 "255 255 255" || fail "no menu (white) on the screen"
sleep 0.5
xhelper shot /tmp/torus_menu.png
xdotool windowfocus "$(xdotool search --onlyvisible --pid "$torus" | head -n 1)"
xdotool key space
wait_for 10 pixel_is_not 1900 5 "255 255 255" || fail "no game screen after a key"
xhelper shot /tmp/torus_game.png
xdotool mousemove 960 540 click 1
xdotool key s
map="$HOME/.local/share/torus_life/map.txt"
wait_for 10 grep -q 'Saved map to map.txt' /tmp/torus.out || fail "no save confirmation"
[ "$(wc -l <"$map")" -eq 20 ] || fail "map.txt is not 20 rows"
grep -q 1 "$map" || fail "the clicked cell is not in map.txt"
[ ! -e map.txt ] || fail "map.txt landed in the current folder"
xdotool key x
wait "$torus" || fail "torus_life ended with status $?"
echo "inside: torus_life: menu, game, save to $map ($(readlink "$HOME/.local/share/torus_life/Res") linked as Res)"

bounded_life 10 >/tmp/bounded.out 2>&1 &
bounded=$!
wait_for 20 xdotool search --onlyvisible --name 'Jeu de la vie' || fail "bounded_life opened no window"
wid=$(xdotool search --onlyvisible --name 'Jeu de la vie' | head -n 1)
wait_for 10 grep -q 'window event' /tmp/bounded.out || fail "bounded_life traced no window event"
xhelper shot /tmp/bounded_life.png
xhelper close "$wid"
wait "$bounded" || fail "bounded_life ended with status $?"
grep -q 'on quitte' /tmp/bounded.out || fail "bounded_life did not trace its end"
echo "inside: bounded_life 10: window opened and closed, status 0"
INSIDE
chmod 755 "$chroot_dir/tmp/play.sh"

say "playing as a new user under Xvfb"
in_chroot runuser -u player -- env HOME=/home/player PATH=/usr/local/bin:/usr/bin:/bin:/usr/games \
    sh /tmp/play.sh
cp "$chroot_dir"/tmp/*.png "$out/"
say "screenshots in $out"

# The way back out: after remove and then purge, no file of the package is left, and a folder
# it listed stays only where another package owns it too. The player's own files stay.
in_chroot dpkg-query -L game-of-life >"$chroot_dir/tmp/listed"
# apt removes; dpkg purges, since apt forgets a package installed from a file once removed.
for step in "apt-get remove -y -qq" "dpkg --purge"; do
    say "$step game-of-life"
    in_chroot sh -c "DEBIAN_FRONTEND=noninteractive $step game-of-life" \
        >>"$out/apt.log" 2>&1 || { cat "$out/apt.log" >&2; fail "$step failed"; }
    while IFS= read -r path; do
        full=$chroot_dir$path
        if [ -L "$full" ] || [ -f "$full" ]; then
            fail "$path is left after $step"
        fi
        if [ -d "$full" ] && ! in_chroot dpkg-query -S "$path" >/dev/null 2>&1; then
            fail "the folder $path is left after $step, and no other package owns it"
        fi
    done <"$chroot_dir/tmp/listed"
done
! life_type_known || fail "the Life pattern types stay in the MIME database after the purge"
status=$(in_chroot dpkg-query -W -f='${db:Status-Status}' game-of-life 2>/dev/null || echo not-installed)
[ "$status" = not-installed ] || fail "game-of-life is still $status after the purge"
[ -f "$chroot_dir/home/player/.local/share/torus_life/map.txt" ] ||
    fail "the player's saved map went with the package"
say "removed and purged: nothing of the package is left, the player's map stays"
say "passed: the package installs on a fresh Debian 12, both programs run, and it goes cleanly"
