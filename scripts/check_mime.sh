#!/usr/bin/env bash
# Checks the Life pattern types installed under SHARE (a prefix's share folder, or usr/share of
# an unpacked package once its MIME and desktop caches are made) as file managers see them.
# xdg-mime query filetype, in a desktop of no known kind (File::MimeInfo's mimetype) and in
# GNOME (gio), gives the Life type of Golly's RLE, Life 1.05, macrocell and gzipped patterns
# and of plaintext and Life 1.06 files made here, and the image type of RLE bitmaps; xdg-mime
# query default gives torus_life's entry for every type that entry lists. The user's own
# associations stay out: HOME and the XDG folders are empty ones.
#
#     bash scripts/check_mime.sh SHARE
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: check_mime.sh SHARE" >&2; exit 2; }
share=$(cd "$1" && pwd)
golly=/usr/share/golly/Patterns

say() { echo "check_mime: $*"; }
fail() { echo "check_mime: $*" >&2; exit 1; }

entry=$share/applications/torus_life.desktop
[ -f "$entry" ] || fail "no $entry"
mapfile -t types < <(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | grep .)
[ ${#types[@]} -gt 0 ] || fail "torus_life.desktop lists no MimeType"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/data" "$work/config" "$work/config-dirs" "$work/files"
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export XDG_CONFIG_DIRS=$work/config-dirs XDG_DATA_DIRS=$share:/usr/share
unset XDG_CURRENT_DESKTOP XDG_MENU_PREFIX

# Each file, and the type it must have: Golly's own patterns first, then files made here.
files=$work/files
cases=(
    "$golly/Life/Methuselahs/ark1.rle application/x-life-rle"
    "$golly/Life/Guns/vacuum-cleaner.rle application/x-life-rle"
    "$golly/Life/Breeders/breeder.lif application/x-life-lif"
    "$golly/HashLife/catacryst.mc application/x-life-macrocell"
    "$golly/Life/Guns/infinite-Corderships-gun.rle.gz application/x-compressed-life-rle"
    "$golly/HashLife/metapixel-galaxy.mc.gz application/x-compressed-life-macrocell"
    "$files/glider.rle application/x-life-rle"
    "$files/commented.rle application/x-life-rle"
    "$files/glider.cells application/x-life-cells"
    "$files/glider.life application/x-life-lif"
    "$files/glider.cells.gz application/x-compressed-life-cells"
    "$files/breeder.lif.gz application/x-compressed-life-lif"
    "$files/utah.rle image/rle"
    "$files/windows.rle image/rle"
    "$files/windows4.rle image/rle"
)
printf 'x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n' >"$files/glider.rle"
# Comments far past the first 255 bytes, its header near the end of the 4 KiB looked at.
for i in $(seq 70); do
    printf '#C a line of the long story of this pattern, number %02d\n' "$i"
done >"$files/commented.rle"
cat "$files/glider.rle" >>"$files/commented.rle"
printf '!Name: Glider\n.O\n..O\nOOO\n' >"$files/glider.cells"
printf '#Life 1.06\n1 0\n2 1\n0 2\n1 2\n2 2\n' >"$files/glider.life"
gzip -9n -c "$files/glider.cells" >"$files/glider.cells.gz"
gzip -9n -c "$golly/Life/Breeders/breeder.lif" >"$files/breeder.lif.gz"
# A Utah RLE image: its magic, a 16x16 frame, one channel of 8 bits.
printf '\x52\xcc\0\0\0\0\x10\0\x10\0\x02\x01\x08\0\0\0' >"$files/utah.rle"
# windows_rle FILE BITS COMPRESSION: a Windows bitmap of 2x2 pixels of BITS bits, its
# compression (byte 30) COMPRESSION: 1 is RLE8, 2 RLE4.
windows_rle() {
    printf 'BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0%b\0%b\0\0\0' \
        "\\x0$2" "\\x0$3" >"$1"
    head -c 16 /dev/zero >>"$1"
}
windows_rle "$files/windows.rle" 8 1
windows_rle "$files/windows4.rle" 4 2

for desktop in "" GNOME; do
    for c in "${cases[@]}"; do
        file=${c% *}
        want=${c##* }
        [ -f "$file" ] || fail "no $file (from the golly package)"
        got=$(XDG_CURRENT_DESKTOP=$desktop xdg-mime query filetype "$file" 2>/dev/null) || true
        [ "$got" = "$want" ] ||
            fail "xdg-mime query filetype ${file##*/} (desktop '${desktop:-none}'): '$got', not $want"
    done
done
say "xdg-mime types ${#cases[@]} files alike in a desktop of no known kind and in GNOME"

for type in "${types[@]}"; do
    got=$(xdg-mime query default "$type" 2>/dev/null) || true
    [ "$got" = torus_life.desktop ] || fail "xdg-mime query default $type: '$got', not torus_life.desktop"
done
say "torus_life.desktop opens each of its ${#types[@]} types"
