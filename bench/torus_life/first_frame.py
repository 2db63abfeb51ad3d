"""From exec to torus_life's first complete menu frame, beside a bare SDL program that opens the
same full-screen window and renderer (Part of the start-up every SDL program pays) and presents
once, at 1920x1080 and 3840x2160; at 3840x2160 also with a 2160 by 2160 pattern (a random half
of the cells, RLE) given on the command line.

A figure for the record, not a test. Each case runs ROUNDS times, the cases taking turns, each
run on a fresh private Xvfb with the programs pinned to two cores (CORES, "2,3" by default),
from a folder holding a copy of the repository's Res/. The sampler (screen_probe, one X
connection) starts the program and reads the screen as fast as the server answers: a frame is
the menu's when the title, the play button and the white corner show the colours a settled menu
shows there (read once per screen size first), and the bare program's when it shows its own
colour. Prints each case's fastest, median and slowest time and the medians' ratio to the bare
program's.

    python3 bench/torus_life/first_frame.py build [ROUNDS] [CORES]
"""

import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "e2e"))
import harness  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
BARE_COLOUR = 0x0080FF
SIDE = 2160


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def random_rle(path):
    """A SIDE by SIDE RLE of a random half of the cells."""
    rng = random.Random(SIDE)
    items = []
    for _ in range(SIDE):
        row = "".join("o" if rng.random() < 0.5 else "b" for _ in range(SIDE))
        at = 0
        while at < SIDE:
            end = at
            while end < SIDE and row[end] == row[at]:
                end += 1
            items.append((str(end - at) if end - at > 1 else "") + row[at])
            at = end
        items.append("$")
    items[-1] = "!"
    # Up to 70 characters a line, broken between items.
    lines, line = ["x = %d, y = %d, rule = B3/S23" % (SIDE, SIDE)], ""
    for item in items:
        if len(line) + len(item) > 70:
            lines.append(line)
            line = ""
        line += item
    lines.append(line)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def menu_points(width, height):
    """The white corner, the title's centre and the play button's centre."""
    tw, th = png_size(os.path.join(ROOT, "Res", "title.png"))
    bw, bh = png_size(os.path.join(ROOT, "Res", "playButton.png"))
    return [(0, 0), (width // 2, height // 2 - th // 2),
            (width // 2, height // 2 + th + bh // 4)]


def probe_once(build, width, height, argv, points, cwd, cores):
    """Milliseconds from exec to the first sample that shows every (x, y, rgb) of points."""
    x = harness.start_xvfb(width, height)
    try:
        wanted = ["%d,%d,%06x" % p for p in points]
        probe = subprocess.run(
            [os.path.join(build, "bench", "torus_life", "screen_probe"), "first", "60"] + wanted +
            ["--", "taskset", "-c", cores] + argv, cwd=cwd, env=x.env, stdout=subprocess.PIPE,
            timeout=120)
        lines = probe.stdout.decode().split("\n")
        pid = int(lines[0].split()[1])
        try:
            os.killpg(pid, 9)
        except ProcessLookupError:
            pass
        if probe.returncode != 0:
            sys.exit("first_frame: %s showed no frame: %s" % (argv, lines))
        return float(lines[1].split()[1])
    finally:
        harness.stop_xvfb(x)


def settled_colours(torus, width, height, cwd):
    """The colours a settled menu shows at menu_points."""
    x = harness.start_xvfb(width, height)
    p = harness.start_program(x, [torus], cwd)
    try:
        harness.settle(3.0)
        colours = []
        for px, py in menu_points(width, height):
            r, g, b = harness.pixel(x, px, py)
            colours.append((px, py, r << 16 | g << 8 | b))
        return colours
    finally:
        p.kill()
        harness.stop_xvfb(x)


def summary(name, times, bare):
    med = statistics.median(times)
    ratio = "" if bare is None else ", %.2f times the bare program" % (med / bare)
    print("  %-28s %6.0f %6.0f %6.0f ms%s" % (name, min(times), med, max(times), ratio))
    return med


def main():
    build = os.path.abspath(sys.argv[1])
    os.environ.setdefault("LIFE_XHELPER", os.path.join(build, "tests", "e2e", "xhelper"))
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    cores = sys.argv[3] if len(sys.argv) > 3 else "2,3"
    torus = os.path.join(build, "torus_life", "torus_life")
    bare = os.path.join(build, "bench", "torus_life", "bare_window")
    folder = tempfile.mkdtemp(prefix="first_frame_")
    try:
        shutil.copytree(os.path.join(ROOT, "Res"), os.path.join(folder, "Res"))
        pattern = os.path.join(folder, "half.rle")
        random_rle(pattern)
        print("exec to first frame, fastest / median / slowest of %d, cores %s" % (rounds, cores),
              flush=True)
        for width, height in [(1920, 1080), (3840, 2160)]:
            points = settled_colours(torus, width, height, folder)
            bare_points = [(0, 0, BARE_COLOUR), (width // 2, height // 2, BARE_COLOUR)]
            cases = [("bare SDL program", [bare], bare_points), ("torus_life", [torus], points)]
            if height >= SIDE:
                cases.append(("torus_life with the pattern", [torus, pattern], points))
            times = {name: [] for name, _, _ in cases}
            for _ in range(rounds):
                for name, argv, where in cases:
                    times[name].append(probe_once(build, width, height, argv, where, folder,
                                                  cores))
            print("%dx%d:" % (width, height))
            floor = summary(cases[0][0], times[cases[0][0]], None)
            medians = [summary(name, times[name], floor) for name, _, _ in cases[1:]]
            if len(medians) > 1:
                print("  the pattern adds %.0f ms (medians)" % (medians[1] - medians[0]))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
