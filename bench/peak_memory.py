"""Peak memory (VmHWM) of the two games holding their largest worlds, each beside its peer
measured in the same run.

- bounded_life 4096 after c has loaded a 4096 level (a random half of the cells live) and Right
  has stepped it, beside bounded_life 2 after the same with a level of side 2: the SDL base.
  The world is 4096 * 4096 cells of 4 bytes (67.1 MB).
- torus_life on 3840x2160 with a 2160 by 2160 pattern (a random half of the cells, RLE) on the
  command line, in the game after three Right, beside the bare SDL program of first_frame.py
  (bare_window: the same window and renderer, presented once). The grid is 2160 * 2160 cells of
  4 bytes (18.7 MB).

A figure for the record, not a test: each program runs on a private Xvfb from a temporary
folder holding a copy of Res/, is driven by xdotool, and its VmHWM is read from /proc once
the screen (or, for bounded_life, the trace of a click sent last) shows that it is done.

    python3 bench/peak_memory.py build
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "torus_life"))
import harness  # noqa: E402
import first_frame  # noqa: E402

MB = 1e6
LEVEL_SIDE = 4096
GRID_SIDE = first_frame.SIDE


def vm_hwm(pid):
    """The process's peak resident set, in bytes."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmHWM for %d" % pid)


def write_level(path, side):
    rng = random.Random(side)
    with open(path, "w") as f:
        f.write("%d\n" % side)
        for _ in range(side):
            f.write(" ".join("1" if rng.random() < 0.5 else "0" for _ in range(side)) + "\n")


def bounded_peak(program, side, folder):
    """VmHWM of bounded_life side once c has loaded niveau.txt and Right has stepped it."""
    write_level(os.path.join(folder, "niveau.txt"), side)
    x = harness.start_xvfb(1024, 768)
    proc = None
    try:
        proc = subprocess.Popen([program, str(side)], cwd=folder, env=x.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        done = threading.Event()

        def drain():
            tail = b""
            for chunk in iter(lambda: proc.stdout.read1(1 << 20), b""):
                if b"Appui :45 75\n" in tail + chunk:
                    done.set()
                tail = chunk[-64:]

        threading.Thread(target=drain, daemon=True).start()
        left, top, _, _ = harness.window_geometry(x, harness.find_window(x, pid=proc.pid))
        harness.wait_until(lambda: harness.pixel(x, left + 14, top + 14) != (0, 0, 0), timeout=60)
        left, top, _, _ = harness.window_geometry(x, harness.find_window(x, pid=proc.pid))
        harness.xdotool(x, "mousemove", left + 690, top + 690, "key", "c", "key", "Right",
                        "mousemove", left + 45, top + 75, "click", "1")
        if not done.wait(300):
            sys.exit("peak_memory: bounded_life %d never traced the last click" % side)
        return vm_hwm(proc.pid)
    finally:
        if proc is not None:
            proc.kill()
            proc.wait()
        harness.stop_xvfb(x)


def torus_peak(torus, pattern, folder):
    """VmHWM of torus_life with pattern, in the game after three Right."""
    x = harness.start_xvfb(3840, 2160)
    p = harness.start_program(x, [torus, pattern], folder)
    try:
        if not harness.wait_until(lambda: harness.pixel(x, 0, 0) == (255, 255, 255), 60):
            sys.exit("peak_memory: no menu\n" + p.describe())
        harness.xdotool(x, "key", "space")
        if not harness.wait_until(lambda: harness.pixel(x, 0, 0) != (255, 255, 255), 60):
            sys.exit("peak_memory: no game\n" + p.describe())
        harness.xdotool(x, "key", "--delay", "200", "Right", "Right", "Right")
        harness.settle(2.0)
        return vm_hwm(p.pid)
    finally:
        p.kill()
        harness.stop_xvfb(x)


def bare_peak(bare, folder):
    x = harness.start_xvfb(3840, 2160)
    p = harness.start_program(x, [bare], folder)
    try:
        harness.wait_until(lambda: harness.pixel(x, 0, 0) == (0, 0x80, 0xFF), 60)
        harness.settle(2.0)
        return vm_hwm(p.pid)
    finally:
        p.kill()
        harness.stop_xvfb(x)


def main():
    build = os.path.abspath(sys.argv[1])
    os.environ.setdefault("LIFE_XHELPER", os.path.join(build, "tests", "e2e", "xhelper"))
    bounded = os.path.join(build, "bounded_life", "bounded_life")
    torus = os.path.join(build, "torus_life", "torus_life")
    bare = os.path.join(build, "bench", "torus_life", "bare_window")
    folder = tempfile.mkdtemp(prefix="peak_memory_")
    try:
        shutil.copytree(os.path.join(HERE, "..", "Res"), os.path.join(folder, "Res"))
        world = LEVEL_SIDE * LEVEL_SIDE * 4
        base = bounded_peak(bounded, 2, folder)
        big = bounded_peak(bounded, LEVEL_SIDE, folder)
        print("bounded_life %d with its level: %.1f MB; the base (side 2) %.1f MB; world %.1f "
              "MB: base + %.2f worlds (aim 1.2)" % (LEVEL_SIDE, big / MB, base / MB, world / MB,
                                                    (big - base) / world), flush=True)
        pattern = os.path.join(folder, "half.rle")
        first_frame.random_rle(pattern)
        grid = GRID_SIDE * GRID_SIDE * 4
        peer = bare_peak(bare, folder)
        game = torus_peak(torus, pattern, folder)
        print("torus_life N=%d on 3840x2160: %.1f MB; the bare SDL program %.1f MB; grid %.1f "
              "MB: bare + %.2f grids (aim 3)" % (GRID_SIDE, game / MB, peer / MB, grid / MB,
                                                 (game - peer) / grid), flush=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
