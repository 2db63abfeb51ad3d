"""Right held down for 10 s on torus_life's largest board, with a screen sampler: how many of the
generations the key repeats step reach the screen, and how much of a core the program takes.

A figure for the record, not a test. torus_life runs full screen on a private Xvfb (3840x2160
with a board of N = 2160, or 1920x1080 with N = 1080), pinned to two cores (CORES, "2,3" by
default), SDL's own renderer by default (SDL_RENDER_DRIVER=software; RENDERER "default" leaves
the game its own choice, which on Xvfb's OpenGL, Mesa's llvmpipe, is SDL's software renderer on
a window made for OpenGL; "opengl" asks for SDL's OpenGL renderer). The board starts as a random half of the
cells, given as a map file on the command line. xdotool holds Right for 10 s; the server repeats
the key (660 ms, then 25 a second), as for a player. Meanwhile screen_probe reads three rows of
the board every 2 ms: each change it sees is a new board on the screen (a random soup changes
every row at every generation), and the most changes of the three rows is the boards shown.
The generations are counted from the map saved (s) after the key is released: the one number
of steps of the program's own step (life_steps) from the start that gives the same map. The
share of a core is the program's CPU time (all threads, /proc) from the press to 1 s after the
release, over that time.

    python3 bench/torus_life/held_right.py build [4k|1080] [RENDERER] [CORES]
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "e2e"))
import harness  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
HOLD = 10.0
SCREENS = {"4k": (3840, 2160), "1080": (1920, 1080)}


def write_soup(path, side):
    """A map of side by side cells, a random half of them live."""
    rng = random.Random(side)
    with open(path, "w") as f:
        for _ in range(side):
            f.write("".join("1 " if rng.random() < 0.5 else "0 " for _ in range(side)) + "\n")


def generations_of(build, soup, saved, guess):
    """The number of steps from soup that gives the map saved, looked for around guess."""
    with open(saved) as f:
        wanted = f.read()
    steps = os.path.join(build, "tests", "e2e", "life_steps")
    out = saved + ".expected"
    for delta in sorted(range(-40, 41), key=abs):
        g = guess + delta
        if g < 0:
            continue
        subprocess.run([steps, "torus", str(g), soup, out], check=True, timeout=120)
        with open(out) as f:
            if f.read() == wanted:
                return g
    return None


def main():
    build = os.path.abspath(sys.argv[1])
    screen = sys.argv[2] if len(sys.argv) > 2 else "4k"
    renderer = sys.argv[3] if len(sys.argv) > 3 else "software"
    cores = sys.argv[4] if len(sys.argv) > 4 else "2,3"
    os.environ.setdefault("LIFE_XHELPER", os.path.join(build, "tests", "e2e", "xhelper"))
    width, height = SCREENS[screen]
    side = height
    torus = os.path.join(build, "torus_life", "torus_life")
    probe = os.path.join(build, "bench", "torus_life", "screen_probe")
    folder = tempfile.mkdtemp(prefix="held_right_")
    x = harness.start_xvfb(width, height)
    p = None
    try:
        shutil.copytree(os.path.join(ROOT, "Res"), os.path.join(folder, "Res"))
        soup = os.path.join(folder, "soup.txt")
        write_soup(soup, side)
        env = {} if renderer == "default" else {"SDL_RENDER_DRIVER": renderer}
        p = harness.start_program(x, ["taskset", "-c", cores, torus, soup], folder, extra_env=env)
        if not harness.wait_until(lambda: harness.pixel(x, 0, 0) == (255, 255, 255), 60):
            sys.exit("held_right: no menu\n" + p.describe())
        harness.xdotool(x, "key", "space")
        if not harness.wait_until(lambda: harness.pixel(x, 0, 0) != (255, 255, 255), 60):
            sys.exit("held_right: no game\n" + p.describe())
        harness.settle(1.0)
        left = width // 2 - side // 2
        rows = [str(side // 4), str(side // 2), str(3 * side // 4)]
        sampler = subprocess.Popen([probe, "changes", str(HOLD + 3), str(left), str(side)] + rows,
                                   env=x.env, stdout=subprocess.PIPE)
        harness.settle(0.5)
        before = harness.cpu_seconds(p.pid)
        start = time.monotonic()
        subprocess.run(["xdotool", "keydown", "Right", "sleep", str(HOLD), "keyup", "Right"],
                       env=x.env, check=True, timeout=HOLD + 30)
        harness.settle(1.0)
        share = (harness.cpu_seconds(p.pid) - before) / (time.monotonic() - start)
        out, _ = sampler.communicate(timeout=60)
        shown = max(int(line.split()[3]) for line in out.decode().splitlines())
        count = p.stdout_lines().count("Saved map to map.txt") + 1
        harness.xdotool(x, "key", "s")
        if not harness.wait_until(
                lambda: p.stdout_lines().count("Saved map to map.txt") >= count, 60):
            sys.exit("held_right: no save\n" + p.describe())
        guess = int((HOLD - 0.66) * 25) + 1
        generations = generations_of(build, soup, os.path.join(folder, "map.txt"), guess)
        print("%dx%d, N=%d, renderer %s: %s generations, %d boards shown, %.2f of a core"
              % (width, height, side, renderer, generations, shown, share))
    finally:
        if p is not None:
            p.kill()
        harness.stop_xvfb(x)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
