#!/usr/bin/env bash
# Checks the build on Debian's other release architectures: in a throwaway Debian 12 chroot
# (debootstrap, minbase) holding the cross compilers, the foreign libraries and qemu's
# user-mode emulators, cross-builds every program, test and benchmark for arm64, armhf, i386
# and s390x with warnings as errors, runs the unit and SDL tests under qemu (i386 natively),
# and converts a few of Golly's patterns with each life_convert, compared byte for byte
# (output, messages, exit status) with this machine's x86-64 build. Needs root and the network (deb.debian.org);
# takes a few minutes per architecture. On the host it installs debootstrap alone, if missing.
#
#     sudo bash scripts/check_arches.sh            # ARCHES="arm64 s390x" for some of them
#
# The chroot and the builds live in build-arches/ (BUILD_DIR) and are removed at the end, logs
# aside (build-arches/logs/); a run left part-way is cleared by the next one.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${BUILD_DIR:-$root/build-arches}
mirror=${MIRROR:-http://deb.debian.org/debian}
arches=${ARCHES:-arm64 armhf i386 s390x}
jobs=${JOBS:-$(nproc)}
chroot_dir=$work/chroot
logs=$work/logs
golly=/usr/share/golly/Patterns
# A few of Golly's patterns, one or more of each format it ships: RLE (a gun, and an agar on a
# torus at its #CXRLE place), Life 1.05, macrocell, and a gzipped macrocell too large to take
# (its refusal is compared too).
patterns=(Life/Guns/period-52-glider-gun.rle Life/Bounded-Grids/herringbone-agar-p14.rle
    Life/Methuselahs/acorn.lif Life/Breeders/breeder.lif HashLife/catacryst.mc
    HashLife/hexadecimal.mc.gz)

say() { echo "check_arches: $*"; }
fail() {
    echo "check_arches: $*" >&2
    exit 1
}

# The GNU triplet, and the emulator that runs the architecture's programs here (none: natively).
triplet_of() {
    case $1 in
    arm64) echo aarch64-linux-gnu ;;
    armhf) echo arm-linux-gnueabihf ;;
    i386) echo i686-linux-gnu ;;
    s390x) echo s390x-linux-gnu ;;
    *) fail "unknown architecture $1 (arm64, armhf, i386, s390x)" ;;
    esac
}
emulator_of() {
    case $1 in
    arm64) echo qemu-aarch64-static ;;
    armhf) echo qemu-arm-static ;;
    s390x) echo qemu-s390x-static ;;
    *) echo "" ;;
    esac
}
for arch in $arches; do triplet_of "$arch" >/dev/null; done

[ "$(id -u)" -eq 0 ] || fail "run it as root (debootstrap and chroot need it)"
if ! command -v debootstrap >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

unmount_chroot() {
    for m in dev/shm dev/pts proc; do
        if mountpoint -q "$chroot_dir/$m"; then
            umount "$chroot_dir/$m" || umount -l "$chroot_dir/$m"
        fi
    done
}
remove_chroot() {
    unmount_chroot
    # Only once nothing is mounted inside, and never across into another file system.
    if findmnt -rn -o TARGET | grep -q "^$chroot_dir/"; then
        fail "something is still mounted in $chroot_dir: left in place"
    fi
    rm -rf --one-file-system "$chroot_dir"
}
remove_chroot
trap remove_chroot EXIT
rm -rf "$logs"
mkdir -p "$logs"

# The reference: this machine's own life_convert, from the normal build.
bash "$root/scripts/setup.sh"
if [ ! -f "$root/build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$root/build" >/dev/null
fi
cmake --build "$root/build" -j "$jobs" --target life_convert >/dev/null
reference=$root/build/life_convert/life_convert

started=$SECONDS
say "debootstrap bookworm (minbase) into $chroot_dir"
mkdir -p "$chroot_dir"
chmod 755 "$chroot_dir" # apt downloads as its own user, _apt
debootstrap --variant=minbase bookworm "$chroot_dir" "$mirror" >"$logs/debootstrap.log" 2>&1 ||
    { tail -n 20 "$logs/debootstrap.log" >&2; fail "debootstrap failed"; }
mount -t proc proc "$chroot_dir/proc"
mkdir -p "$chroot_dir/dev/pts" "$chroot_dir/dev/shm"
mount -t devpts devpts "$chroot_dir/dev/pts"
mount -t tmpfs tmpfs "$chroot_dir/dev/shm"

in_chroot() {
    chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        LC_ALL=C.UTF-8 "$@"
}

# The release alone, without its security and update suites: those reach the architectures at
# different times, and a library installed for several architectures must have one version.
echo "deb $mirror bookworm main" >"$chroot_dir/etc/apt/sources.list"
packages=(cmake make python3-minimal qemu-user-static)
for arch in $arches; do
    in_chroot dpkg --add-architecture "$arch"
    packages+=("crossbuild-essential-$arch")
    # The benchmarks' libraries too (Google Benchmark, XTest), so that they are built as well.
    for p in libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libgtest-dev zlib1g-dev \
        libbenchmark-dev libxtst-dev; do
        packages+=("$p:$arch")
    done
done
say "installing the cross compilers and the libraries for: $arches"
in_chroot apt-get update -qq >"$logs/apt.log" 2>&1 || { cat "$logs/apt.log" >&2; fail "apt-get update failed"; }
in_chroot env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${packages[@]}" >>"$logs/apt.log" 2>&1 ||
    { tail -n 30 "$logs/apt.log" >&2; fail "apt could not install the build's packages"; }
say "chroot ready in $((SECONDS - started)) s"

# The source tree as git sees it (tracked and new files, not the ignored builds).
mkdir -p "$chroot_dir/src" "$chroot_dir/patterns"
git -C "$root" ls-files -z --cached --others --exclude-standard |
    tar -C "$root" --null --ignore-failed-read -T - -cf - | tar -C "$chroot_dir/src" -xf -
cp "$root/Res/Roboto-Black.ttf" "$chroot_dir/src/Res/" # the set-up's copy, for the font tests
for p in "${patterns[@]}"; do
    cp "$golly/$p" "$chroot_dir/patterns/$(basename "$p")"
done

# Each pattern in each output format, with its messages and exit status, into folder $2 of
# the host, by the life_convert of architecture $1 (x86-64: this machine's), run from the
# patterns' folder so that its messages name the same files.
run_converter() {
    local arch=$1
    shift
    if [ "$arch" = x86-64 ]; then
        (cd "$chroot_dir/patterns" && "$reference" "$@")
    else
        in_chroot sh -c 'cd /patterns && exec "$@"' sh $(emulator_of "$arch") \
            "/build/$arch/life_convert/life_convert" "$@"
    fi
}
convert_patterns() {
    local arch=$1 out=$2 p name format status
    mkdir -p "$out"
    for p in "${patterns[@]}"; do
        name=$(basename "$p")
        for format in rle cells map niveau; do
            status=0
            run_converter "$arch" --to "$format" "$name" - >"$out/$name.$format" \
                2>"$out/$name.$format.err" || status=$?
            echo "exit status $status" >>"$out/$name.$format.err"
        done
    done
}
convert_patterns x86-64 "$logs/x86-64"

failed=()
for arch in $arches; do
    t0=$SECONDS
    triplet=$(triplet_of "$arch")
    emulator=$(emulator_of "$arch")
    # i386 runs here natively, so it is built as a native build with another compiler.
    cross=()
    if [ -n "$emulator" ]; then
        cross=(-DCMAKE_SYSTEM_NAME=Linux "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/$emulator")
    fi
    say "$arch: building with $triplet-g++"
    if ! in_chroot cmake -S /src -B "/build/$arch" "${cross[@]}" \
        -DCMAKE_C_COMPILER="$triplet-gcc" -DCMAKE_CXX_COMPILER="$triplet-g++" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
        -DCMAKE_CXX_FLAGS=-Werror >"$logs/$arch-build.log" 2>&1 ||
        ! in_chroot cmake --build "/build/$arch" -j "$jobs" >>"$logs/$arch-build.log" 2>&1; then
        tail -n 40 "$logs/$arch-build.log" >&2
        failed+=("$arch (build)")
        continue
    fi
    # Without the emulator, the configuration stops at once and says what it needs.
    if [ -n "$emulator" ] && in_chroot cmake -S /src -B "/build/$arch-alone" -DCMAKE_SYSTEM_NAME=Linux \
        -DCMAKE_C_COMPILER="$triplet-gcc" -DCMAKE_CXX_COMPILER="$triplet-g++" \
        >"$logs/$arch-alone.log" 2>&1; then
        failed+=("$arch (a cross build without an emulator configured)")
    elif [ -n "$emulator" ] && ! grep -q "CMAKE_CROSSCOMPILING_EMULATOR to an emulator" "$logs/$arch-alone.log"; then
        failed+=("$arch (a cross build without an emulator does not say what it needs)")
    fi
    t1=$SECONDS
    say "$arch: built in $((t1 - t0)) s; unit and SDL tests${emulator:+ under $emulator}"
    if ! in_chroot ctest --test-dir "/build/$arch" -L 'unit|sdl' -j "$jobs" --output-on-failure \
        >"$logs/$arch-tests.log" 2>&1; then
        grep -E "tests passed|\(Failed\)|\(Timeout\)|\*\*\*" "$logs/$arch-tests.log" | tail -n 40 >&2
        failed+=("$arch (tests)")
    fi
    t2=$SECONDS
    convert_patterns "$arch" "$logs/$arch"
    if ! diff -r "$logs/x86-64" "$logs/$arch" >"$logs/$arch-convert.diff"; then
        head -n 20 "$logs/$arch-convert.diff" >&2
        failed+=("$arch (life_convert differs from x86-64)")
    fi
    say "$arch: $(grep -E 'tests passed' "$logs/$arch-tests.log" || echo 'tests did not run'), in $((t2 - t1)) s; life_convert on ${#patterns[@]} patterns in $((SECONDS - t2)) s"
done

if [ "${#failed[@]}" -gt 0 ]; then
    fail "failed: ${failed[*]}; logs in $logs"
fi
say "all passed on $arches in $((SECONDS - started)) s"
