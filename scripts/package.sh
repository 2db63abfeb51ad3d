#!/usr/bin/env bash
# Sets the machine up for the package (scripts/setup.sh package), then builds the Debian
# package game-of-life into build-deb/ (or $BUILD_DIR) with cpack, from a build of its own
# configured as Debian builds packages: the games in /usr/games, the compiler and linker flags
# of dpkg-buildflags with every hardening feature, no tests. Then checks it: its files are
# where Debian wants them, the launcher in it starts the game it holds, xdg-mime types Life
# pattern files for torus_life (scripts/check_mime.sh), the AppStream metainfo validates,
# lintian (-EI --pedantic) finds no error and no hardening or unneeded-section tag, and a second
# build from a copy of the sources in another folder makes the same package byte for byte.
# Prints the package's path on its last line.
#
#     bash scripts/package.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-deb}

say() { echo "package: $*"; }
fail() { echo "package: $*" >&2; exit 1; }

bash "$root/scripts/setup.sh" package

# package SOURCE BUILD: configures SOURCE in BUILD as Debian builds packages, builds it and makes
# the package there with cpack; prints the package's path. dpkg-buildflags maps the source
# folder (the current one when it runs) out of the debug paths; the build folder, wherever it
# is, is mapped after it, to one name, since the binaries' build ID is a sum over those paths.
package() {
    local source=$1 build=$2 deb map
    flags() { (cd "$source" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
    mkdir -p "$build"
    map="-ffile-prefix-map=$(cd "$build" && pwd -P)=build-deb"
    cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
        -DLIFE_GAMES_DIR=games -DLIFE_TESTS=OFF \
        -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS) $map" \
        -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS) $map" \
        -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(flags LDFLAGS)" \
        >/dev/null
    cmake --build "$build" -j "$(nproc)" >/dev/null
    (cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
    deb=$(find "$build" -maxdepth 1 -name 'game-of-life_*.deb' -newer "$build/CPackConfig.cmake" |
        sort | tail -n 1)
    [ -n "$deb" ] || fail "cpack made no .deb in $build"
    echo "$deb"
}

deb=$(package "$root" "$build")
say "$(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)," \
    "Section: $(dpkg-deb -f "$deb" Section), Depends: $(dpkg-deb -f "$deb" Depends)," \
    "Recommends: $(dpkg-deb -f "$deb" Recommends)"

# The same sources make the same package byte for byte, as Debian checks of every package:
# built again from a copy of them in another folder, later, the package is the same file. Its
# times are the release's (SOURCE_DATE_EPOCH, from data/deb/changelog), not those of the build.
rm -f "$build/second-build.deb"
twin=$(mktemp -d)
trap 'rm -rf "$twin"' EXIT
mkdir "$twin/source"
tar -C "$root" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$twin/source" -xf -
again=$(package "$twin/source" "$twin/source/build-deb")
if ! cmp -s "$deb" "$again"; then
    cp "$again" "$build/second-build.deb"
    fail "not reproducible: the same sources built again elsewhere make another ${deb##*/}" \
        "($build/second-build.deb; diffoscope shows where they differ)"
fi
rm -rf "$twin"
say "reproducible: a second build, elsewhere, makes the same package byte for byte"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"

# Debian's places: the games and their section-6 pages, the tool and its section-1 page.
for file in usr/games/torus_life usr/games/bounded_life usr/bin/life_convert \
    usr/libexec/torus_life/torus_life usr/share/man/man6/torus_life.6.gz \
    usr/share/man/man6/bounded_life.6.gz usr/share/man/man1/life_convert.1.gz \
    usr/share/doc/game-of-life/copyright usr/share/doc/game-of-life/changelog.gz \
    usr/share/mime/packages/game-of-life.xml; do
    [ -f "$tree/$file" ] || fail "the package lacks /$file"
done
for size in 48 64 128 256; do
    for game in torus_life bounded_life; do
        icon=usr/share/icons/hicolor/${size}x$size/apps/$game.png
        [ -f "$tree/$icon" ] || fail "the package lacks /$icon"
    done
done
[ -e "$tree/usr/share/torus_life/Res/title.png" ] || fail "the package lacks torus_life's images"
# The caches of the MIME types and desktop entries are made on the system that installs the
# package, by the triggers of shared-mime-info and desktop-file-utils: none is in it.
for cache in usr/share/applications/mimeinfo.cache usr/share/mime/mime.cache; do
    [ ! -e "$tree/$cache" ] || fail "the package holds /$cache, which the triggers make"
done

# The launcher in /usr/games finds the game in /usr/libexec and links the data folder's Res to
# the images in /usr/share: run from the unpacked tree with SDL's dummy driver and software
# renderer, the game shows nothing and runs until the time is up (status 124); a launcher that
# missed it ends at once.
data=$tree/home/.local/share/torus_life
status=0
(cd "$tree" && env -u XDG_DATA_HOME HOME="$tree/home" SDL_VIDEODRIVER=dummy \
    SDL_RENDER_DRIVER=software timeout 2 "$tree/usr/games/torus_life" >/dev/null 2>"$tree/launcher.err") || status=$?
[ "$status" -eq 124 ] || fail "the packaged launcher ended with status $status: $(cat "$tree/launcher.err")"
[ "$(readlink -f "$data/Res")" = "$(readlink -f "$tree/usr/share/torus_life/Res")" ] ||
    fail "the packaged launcher did not link $data/Res to the packaged images"
say "files in Debian's places; the launcher starts the packaged game"

# File managers offer torus_life for Life pattern files: with the caches made in the unpacked
# tree as the triggers of shared-mime-info and desktop-file-utils make them on an install.
update-mime-database "$tree/usr/share/mime" >/dev/null 2>&1 ||
    fail "update-mime-database rejects the package's MIME types"
update-desktop-database "$tree/usr/share/applications"
bash "$root/scripts/check_mime.sh" "$tree/usr/share" | sed 's/^check_mime: /package: /'

# appstreamcli marks its verdict with a check mark or a cross, which a C locale prints as "?":
# its findings are shown, and the verdict is said here, in ASCII, from its exit status.
status=0
findings=$(appstreamcli validate --no-net --pedantic "$tree"/usr/share/metainfo/*.metainfo.xml) ||
    status=$?
grep -v -e '^$' -e 'Validation was successful' -e 'Validation failed' <<<"$findings" |
    sed 's/^/package: appstream: /' || true
[ "$status" -eq 0 ] || fail "appstreamcli validate --pedantic finds the metainfo invalid (status $status)"
say "appstream: the metainfo validates (--pedantic)"

# lintian warns about running as root; errors, and any tag on hardening or on sections left
# in the binaries, fail the package.
report=$(lintian -EI --pedantic --no-tag-display-limit "$deb" 2>/dev/null || true)
[ -z "$report" ] || printf '%s\n' "$report" | sed 's/^/package: lintian: /'
if grep -q '^E: ' <<<"$report"; then
    fail "lintian found errors in $deb"
fi
if grep -Eq 'hardening|unneeded-section' <<<"$report"; then
    fail "lintian finds the binaries of $deb not hardened or not stripped"
fi
echo "$deb"
