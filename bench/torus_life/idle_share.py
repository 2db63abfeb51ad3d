"""How much of a core torus_life takes on a screen that shows nothing new: the menu, then the
game with one live cell, each left alone for a while once it has settled.

A figure for the record, not a test: the program runs full screen on a private Xvfb (1920x1080
by default), in a temporary folder holding a copy of the repository's Res/, and its CPU time
(all its threads, user and system, from /proc) is read at the start and the end of each wait.

    LIFE_XHELPER=build/tests/e2e/xhelper python3 bench/torus_life/idle_share.py \\
        build/torus_life/torus_life [SECONDS] [WIDTHxHEIGHT]

SECONDS is each wait (5 by default), WIDTHxHEIGHT the screen (3840x2160 for 4K). The
environment reaches the program, so LP_NUM_THREADS=0 has Mesa draw on the main thread alone,
SDL_RENDER_DRIVER=software takes SDL's own renderer (as the game does by itself on Xvfb's
llvmpipe) and SDL_RENDER_DRIVER=opengl SDL's OpenGL one.
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "e2e"))
import harness  # noqa: E402

WHITE = (255, 255, 255)
SIDE = 20  # the menu's side at start, so the game's cells are height // SIDE pixels


def share(pid, seconds):
    """The part of a core the process takes over the next seconds, after a second to settle."""
    harness.settle(1.0)
    before = harness.cpu_seconds(pid)
    harness.settle(seconds)
    return (harness.cpu_seconds(pid) - before) / seconds


def main():
    program = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0
    width, height = (int(v) for v in (sys.argv[3] if len(sys.argv) > 3 else "1920x1080").split("x"))
    res = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Res")
    folder = tempfile.mkdtemp(prefix="idle_share_")
    x = harness.start_xvfb(width, height)
    p = None
    try:
        shutil.copytree(res, os.path.join(folder, "Res"))
        p = harness.start_program(x, [program], folder)
        if not harness.wait_until(lambda: harness.pixel(x, 0, 0) == WHITE, timeout=60):
            sys.exit("idle_share: no menu frame\n" + p.describe())
        menu = share(p.pid, seconds)
        # Any key starts the game; the column image then covers the white corner.
        harness.xdotool(x, "key", "space")
        if not harness.wait_until(lambda: harness.pixel(x, 0, 0) != WHITE, timeout=60):
            sys.exit("idle_share: no game frame\n" + p.describe())
        cell = height // SIDE
        harness.xdotool(x, "mousemove", width // 2 + cell // 2, cell // 2, "click", 1)
        game = share(p.pid, seconds)
        harness.xdotool(x, "key", "x")
        p.wait()
        print("%dx%d: idle menu %.1f%%, idle game %.1f%% of a core (%g s each)"
              % (width, height, 100 * menu, 100 * game, seconds))
    finally:
        if p is not None:
            p.kill()
        harness.stop_xvfb(x)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
