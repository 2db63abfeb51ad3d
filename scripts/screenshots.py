"""Makes the README's pictures with the end-to-end harness: each program on a private Xvfb
server, in a temporary folder, and every picture taken once the screen shows what it should,
never after a fixed sleep. Run through scripts/screenshots.sh, which builds the programs and
passes their paths:

    screenshots.py TORUS_LIFE BOUNDED_LIFE DOCS_DIR RES_DIR

(LIFE_XHELPER names the built xhelper, as for the tests.)
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
SAVED = "Saved map to map.txt"

# torus_life at side 40: a glider near the top-right corner and an R-pentomino in the middle,
# as (row, column), shown 30 generations on.
TORUS_SIDE = 40
TORUS_CELLS = [(2, 27), (3, 28), (4, 26), (4, 27), (4, 28),
               (21, 17), (21, 18), (22, 16), (22, 17), (23, 17)]
TORUS_STEPS = 30

# The 4:3 and 5:4 screens whose game leaves its legend out, pictured at the menu too.
MENU_SCREENS = [(1024, 768), (1280, 1024)]

# The level bounded_life loads for its picture.
LEVEL = """20
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 1 1 0 0
0 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 1 1 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 1 1 1 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 1 1 1 0 0 0 0 0 0 0 0 1 0 0 0 0
0 0 0 1 1 1 0 0 0 0 0 0 0 0 1 0 1 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 1 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
"""


def fail(message, program=None):
    sys.exit("screenshots: " + message + ("\n" + program.describe() if program else ""))


def wait_or_fail(predicate, message, program):
    if not harness.wait_until(predicate):
        fail(message, program)


def shot_when(x, scratch, matches, message, program):
    """Screenshots into scratch until matches(img) holds; returns that picture's path."""
    path = os.path.join(scratch, "shot.png")

    def take():
        harness.screenshot(x, path)
        return matches(harness.read_png(path))

    wait_or_fail(take, message, program)
    return path


def torus_board(width, height, side):
    """(cell, left) of the torus board: square cells of height // side pixels, the board
    centred across the screen, as the program lays it out."""
    cell = height // side
    return cell, width // 2 - cell * side // 2


def read_map(folder):
    """The live cells of the map file in folder, as a set of (row, column)."""
    with open(os.path.join(folder, "map.txt")) as f:
        rows = [line.split() for line in f]
    return {(r, c) for r, row in enumerate(rows) for c, v in enumerate(row) if v == "1"}, len(rows)


def start_torus(torus, res, scratch, width, height):
    """torus_life full screen on a private width x height Xvfb, in a folder of its own under
    scratch with a copy of res; returns (server, program, folder) once the menu shows."""
    x = harness.start_xvfb(width, height)
    folder = os.path.join(scratch, "torus-%dx%d" % (width, height))
    os.mkdir(folder)
    shutil.copytree(res, os.path.join(folder, "Res"))
    p = None
    try:
        p = harness.start_program(x, [torus], folder)
        # The menu's first frame: the white fill over the server's black screen.
        wait_or_fail(lambda: harness.pixel(x, 0, 0) == WHITE, "no menu frame", p)
        harness.find_window(x, pid=p.pid)
    except BaseException:
        if p is not None:
            p.kill()
        harness.stop_xvfb(x)
        raise
    return x, p, folder


def menu_shot(x, p, scratch, width, height, docs, name):
    """The menu as a new player first sees it, at side 20, into docs/name. The menu prints
    nothing, so the picture is taken once the size text is drawn and holds still over two
    screenshots."""
    def size_text(img):
        return bytes(img.rgb[3 * (height * 3 // 4) * width:3 * (height * 5 // 6) * width])

    blank = bytes([255]) * (3 * (height * 5 // 6 - height * 3 // 4) * width)
    last = [blank]

    def menu_settled(img):
        text = size_text(img)
        settled = text == last[-1] and text != blank
        last.append(text)
        return settled

    shutil.copy(shot_when(x, scratch, menu_settled, "the menu never showed its side", p),
                os.path.join(docs, name))


def quit_torus(x, p):
    harness.xdotool(x, "key", "x")
    if p.wait() != 0:
        fail("torus_life did not end with status 0", p)


def torus_menu_picture(torus, docs, res, scratch, width, height):
    """The menu alone on a screen the game's legend is left out of, where the menu's prompt
    is the only place that tells the game's keys."""
    x, p, _ = start_torus(torus, res, scratch, width, height)
    try:
        menu_shot(x, p, scratch, width, height, docs, "torus_menu_%dx%d.png" % (width, height))
        quit_torus(x, p)
    finally:
        p.kill()
        harness.stop_xvfb(x)


def torus_pictures(torus, docs, res, scratch):
    width, height = 1920, 1080
    x, p, folder = start_torus(torus, res, scratch, width, height)
    try:
        menu_shot(x, p, scratch, width, height, docs, "torus_menu.png")

        # Then side 40 for the game: the save below proves the side.
        harness.xdotool(x, "key", "--delay", 20, *["Up"] * (TORUS_SIDE - 20))

        # The game: the cells clicked, the generations stepped, then a save whose file says
        # what the board must show.
        harness.xdotool(x, "key", "space")
        cell, left = torus_board(width, height, TORUS_SIDE)
        for row, col in TORUS_CELLS:
            harness.xdotool(x, "mousemove", left + col * cell + cell // 2,
                            row * cell + cell // 2, "click", 1)
        harness.xdotool(x, "key", "--delay", 30, *["Right"] * TORUS_STEPS)
        harness.xdotool(x, "key", "s")
        wait_or_fail(lambda: SAVED in p.stdout_lines(), "no save of the board", p)
        live, side = read_map(folder)
        if side != TORUS_SIDE or not live:
            fail("the saved board has side %d and %d live cells" % (side, len(live)), p)

        def board_shown(img):
            for row in range(side):
                for col in range(side):
                    seen = harness.png_pixel(img, left + col * cell + cell // 2,
                                             row * cell + cell // 2)
                    if (seen == BLACK) != ((row, col) in live):
                        return False
            return True

        shutil.copy(shot_when(x, scratch, board_shown, "the board never showed the save", p),
                    os.path.join(docs, "torus_game.png"))
        quit_torus(x, p)
    finally:
        p.kill()
        harness.stop_xvfb(x)


def bounded_picture(bounded, docs, scratch):
    # A 700x700 screen, so the window fills the picture.
    x = harness.start_xvfb(700, 700)
    folder = os.path.join(scratch, "bounded")
    os.mkdir(folder)
    with open(os.path.join(folder, "niveau.txt"), "w") as f:
        f.write(LEVEL)
    p = harness.start_program(x, [bounded], folder)
    try:
        # The first frame turns the first square white; SDL may have made the window anew by
        # then, so it is looked up after.
        wait_or_fail(lambda: harness.pixel(x, 14, 14) == WHITE, "no first frame", p)
        wid = harness.find_window(x, pid=p.pid)
        left, top, _, _ = harness.window_geometry(x, wid)
        empty = os.path.join(scratch, "empty.png")
        harness.screenshot(x, empty)
        empty_rgb = harness.read_png(empty).rgb
        # Without a window manager the keyboard goes to the window under the pointer.
        harness.xdotool(x, "mousemove", left + 690, top + 690)
        harness.xdotool(x, "key", "c")
        # The load traces every cell it reads, the last one at (19, 19), and then redraws
        # the window once: the first picture that differs from the empty world is the level.
        wait_or_fail(lambda: any(line.endswith(" (19, 19)") for line in p.stdout_lines()),
                     "the level was not loaded", p)
        shutil.copy(shot_when(x, scratch, lambda img: img.rgb != empty_rgb,
                              "the level never showed", p),
                    os.path.join(docs, "bounded_life.png"))
        harness.close_window(x, wid)
        if p.wait() != 0:
            fail("bounded_life did not end with status 0", p)
    finally:
        p.kill()
        harness.stop_xvfb(x)


def main():
    torus, bounded, docs, res = sys.argv[1:5]
    os.makedirs(docs, exist_ok=True)
    scratch = harness.temp_dir("screenshots-")
    try:
        torus_pictures(torus, docs, res, scratch)
        for width, height in MENU_SCREENS:
            torus_menu_picture(torus, docs, res, scratch, width, height)
        bounded_picture(bounded, docs, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    menus = ", ".join("docs/torus_menu_%dx%d.png" % screen for screen in MENU_SCREENS)
    print("screenshots: wrote docs/torus_menu.png, %s, docs/torus_game.png, "
          "docs/bounded_life.png" % menus)


if __name__ == "__main__":
    main()
