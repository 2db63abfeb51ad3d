"""torus_life end to end: the real program full screen on Xvfb, driven by xdotool, checked by
"map.txt", its output, its exit status and the screen's pixels.

Most runs use images made here, each of one plain colour and a size of its own, so that every
pixel of the menu and the game screen is known; the font is the repository's. Each run has a
folder of its own as working directory, where "map.txt" lands.
"""

import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

TORUS = os.environ.get("LIFE_TORUS_LIFE", "")
SOURCE = os.environ.get("LIFE_SOURCE_DIR", "")
XHELPER = os.environ.get("LIFE_XHELPER", "")
SAVED = "Saved map to map.txt"

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
COVER = (0x33, 0x66, 0x99)
# name: (width, height, colour)
IMAGES = {
    "title.png": (301, 101, (200, 40, 40)),
    "playButton.png": (201, 81, (40, 160, 40)),
    "column.png": (40, 10, (150, 100, 30)),
    "background.png": (64, 36, (90, 140, 200)),
}
TITLE = IMAGES["title.png"][2]
BUTTON = IMAGES["playButton.png"][2]
COLUMN = IMAGES["column.png"][2]
BACKGROUND = IMAGES["background.png"][2]

NOBODY = 65534


def map_text(picture):
    """The map file of a picture: '#' live, anything else dead, one string per row."""
    return "".join("".join("1 " if c == "#" else "0 " for c in row) + "\n" for row in picture)


def picture_with(side, live):
    """A side x side picture whose live cells are the (row, column) pairs of live."""
    rows = [["."] * side for _ in range(side)]
    for row, col in live:
        rows[row][col] = "#"
    return ["".join(r) for r in rows]


def make_res(folder, images=True):
    """Res/ in folder: the repository's font and, if images, the plain test images."""
    res = os.path.join(folder, "Res")
    os.mkdir(res)
    font = os.path.join(SOURCE, "Res", "Roboto-Black.ttf")
    if os.path.exists(font):
        shutil.copy(font, res)
    if images:
        for name, (w, h, colour) in IMAGES.items():
            harness.write_png(os.path.join(res, name), w, h, bytes(colour) * (w * h))


class TorusCase(unittest.TestCase):
    """One Xvfb screen per test; run() starts torus_life on it from a fresh folder."""

    WIDTH, HEIGHT = 1920, 1080
    # The environment that picks the renderer: none, the game's own choice (SDL's first,
    # OpenGL, turned to SDL's software renderer where OpenGL is drawn in software, as on
    # Xvfb's llvmpipe).
    RENDERER_ENV = {}
    # SDL's OpenGL renderer, asked for by name: Xvfb's OpenGL is drawn in software.
    OPENGL_ENV = {"SDL_RENDER_DRIVER": "opengl"}
    # Where the game's background shows on every board size: right of the left column, left
    # of the board, on the bottom row.
    PROBE = (60, 1079)

    def setUp(self):
        if not TORUS:
            self.skipTest("torus_life is not part of this build")
        self.assertTrue(os.access(TORUS, os.X_OK), "torus_life is not built: " + TORUS)
        self.x = harness.start_xvfb(self.WIDTH, self.HEIGHT)
        self.addCleanup(harness.stop_xvfb, self.x)
        self.scratch = harness.temp_dir("torus-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self.cwd = os.path.join(self.scratch, "run")
        os.mkdir(self.cwd)
        self.shots = 0

    def fresh_run_folder(self):
        """For a table's next case: ends the last case's program and gives an empty folder."""
        if hasattr(self, "p"):
            self.p.kill()
        shutil.rmtree(self.cwd)
        os.mkdir(self.cwd)
        make_res(self.cwd)

    def run_torus(self, user=None, wait_for_menu=True, args=(), **options):
        """Starts torus_life in self.cwd with args; options go to harness.start_program."""
        options["extra_env"] = dict(self.RENDERER_ENV, **(options.get("extra_env") or {}))
        self.p = harness.start_program(self.x, [TORUS] + list(args), self.cwd, user=user,
                                       **options)
        self.addCleanup(self.p.kill)
        if wait_for_menu:
            self.wait_for_pixel(self.title_spot(), TITLE, "the menu's title")
        # SDL may make the window anew when it makes the renderer; once a frame is drawn, the
        # window that shows it is the one to talk to.
        self.wid = harness.find_window(self.x, pid=self.p.pid)

    def title_spot(self):
        return (self.WIDTH // 2, self.HEIGHT // 2 - 50)

    def wait_for_pixel(self, where, colour, what):
        """Waits for the frame that shows colour (or passes the test colour) at where."""
        seen, last = harness.wait_for_pixel(self.x, where, colour)
        self.assertTrue(seen, "%s never showed %s at %s (last %s)\n%s" % (
            what, "its colour" if callable(colour) else colour, where, last, self.p.describe()))

    def keys(self, *names):
        harness.xdotool(self.x, "key", *names)

    def click(self, px, py, button=1, repeat=1):
        harness.xdotool(self.x, "mousemove", px, py, "click", "--repeat", repeat, button)

    def start_game(self, key="space"):
        self.keys(key)
        self.wait_for_pixel(self.PROBE, BACKGROUND, "the game's background")

    def save(self):
        """Presses s and returns "map.txt" once the confirmation has been printed."""
        count = self.p.stdout_lines().count(SAVED) + 1
        self.keys("s")
        done = harness.wait_until(lambda: self.p.stdout_lines().count(SAVED) >= count)
        self.assertTrue(done, "no confirmation for save %d\n%s" % (count, self.p.describe()))
        with open(os.path.join(self.cwd, "map.txt"), newline="") as f:
            return f.read()

    def start_unseen_game(self):
        """Starts the game from a menu that shows nothing but its white fill (no images, no
        font), where nothing on the screen tells the menu from an empty game: s is pressed
        until a save is confirmed. An s handled with the space or after it on the menu starts
        nothing more, and the first one the game handles saves the empty board; those still
        queued then save it again later, so the next save is known by what it holds
        (save_holding), not by a count of confirmations."""
        self.wait_for_pixel((960, 540), WHITE, "the menu's white fill")
        self.keys("space")
        started = harness.wait_until(lambda: self.keys("s") or SAVED in self.p.stdout_lines(),
                                     interval=0.5)
        self.assertTrue(started, "the game never started\n" + self.p.describe())

    def save_holding(self, expected):
        """Presses s and waits for "map.txt" to hold expected, the map of everything done
        before the press; returns what it holds then. Saves of s presses still queued from
        before come earlier and hold an older map."""
        path = os.path.join(self.cwd, "map.txt")

        def text():
            with open(path, newline="") as f:
                return f.read()

        self.keys("s")
        harness.wait_until(lambda: text() == expected)
        return text()

    def quit_with_x(self):
        self.keys("x")
        self.assertEqual(self.p.wait(), 0, self.p.describe())

    def shot(self):
        self.shots += 1
        path = os.path.join(self.scratch, "shot%d.png" % self.shots)
        harness.screenshot(self.x, path)
        return harness.read_png(path)

    def shot_when(self, matches):
        """Screenshots until matches(img) holds, or the wait runs out; returns the last one.
        The main thread draws what the event thread did on its next frame, so the confirmation
        of a save can come a frame before the picture."""
        taken = []

        def take():
            taken.append(self.shot())
            return matches(taken[-1])

        harness.wait_until(take)
        return taken[-1]

    @staticmethod
    def pixel_mismatches(img, table):
        return [(where, harness.png_pixel(img, *where), colour) for where, colour in table
                if harness.png_pixel(img, *where) != colour]

    def assert_pixels(self, img, table):
        for where, seen, colour in self.pixel_mismatches(img, table):
            self.assertEqual(seen, colour, "pixel %s" % (where,))

    @staticmethod
    def board_table(side, cell, x0, picture):
        """Every cell's four corners and centre: black where live, the background where dead."""
        table = []
        for row in range(side):
            for col in range(side):
                left, top = x0 + col * cell, row * cell
                want = BLACK if picture[row][col] == "#" else BACKGROUND
                for px, py in [(left, top), (left + cell - 1, top), (left, top + cell - 1),
                               (left + cell - 1, top + cell - 1),
                               (left + cell // 2, top + cell // 2)]:
                    table.append(((px, py), want))
        return table

    def board_shot(self, side, cell, x0, picture):
        """A screenshot that shows the board as picture, asserted cell by cell."""
        table = self.board_table(side, cell, x0, picture)
        img = self.shot_when(lambda img: not self.pixel_mismatches(img, table))
        self.assert_pixels(img, table)
        return img


    def usable_unprivileged_user(self):
        """nobody's uid, once nobody can reach the program and the run folder; skips if not."""
        os.chmod(self.scratch, 0o755)
        os.chmod(self.cwd, 0o755)
        try:
            probe = subprocess.run(["sh", "-c", 'test -x "$0" && test -r Res/column.png', TORUS],
                                   cwd=self.cwd, user=NOBODY, group=NOBODY, extra_groups=[],
                                   timeout=harness.CALL_TIMEOUT)
        except (OSError, subprocess.SubprocessError) as e:
            self.skipTest("cannot run as nobody: %s" % e)
        if probe.returncode != 0:
            self.skipTest("nobody cannot reach %s from %s" % (TORUS, self.cwd))
        return NOBODY

class MenuAndGame(TorusCase):
    # SDL's OpenGL renderer here, its own in MenuAndGameOnSoftware.
    RENDERER_ENV = TorusCase.OPENGL_ENV

    def test_menu_keys_choose_the_side_and_any_other_key_starts_an_empty_game(self):
        cases = [
            ([], "space", 20),
            (["Up"], "Return", 21),
            (["Down", "Down"], "Escape", 18),
            (["Up", "Up", "Up", "Down"], "a", 22),
            (["Down"], "Left", 19),
            (["Up"], "Right", 21),   # starts the game without a step
            ([], "s", 20),           # starts the game and writes no file
            ([], "shift", 20),       # a lone modifier key
        ]
        for menu_keys, start_key, side in cases:
            with self.subTest(menu_keys=menu_keys, start_key=start_key):
                self.fresh_run_folder()
                self.run_torus()
                if menu_keys:
                    self.keys(*menu_keys)
                self.start_game(start_key)
                self.assertEqual(sorted(os.listdir(self.cwd)), ["Res"], "no file yet")
                text = self.save()
                self.assertEqual(text, map_text(picture_with(side, [])))
                self.assertEqual(len(text), side * (2 * side + 1))
                self.quit_with_x()
                self.assertEqual(self.p.stdout_lines(), [SAVED])

    def test_down_stops_at_side_1(self):
        make_res(self.cwd)
        self.run_torus()
        self.keys(*["Down"] * 25)
        self.start_game()
        self.click(1000, 700)     # one cell of 1080 pixels: the whole board
        self.assertEqual(self.save(), "1 \n")
        self.keys("Right")        # the only cell is its own 8 neighbours: it dies
        self.assertEqual(self.save(), "0 \n")
        self.quit_with_x()

    def test_left_clicks_toggle_the_cell_under_the_pointer(self):
        # 1920x1080, side 20: cells of 54 pixels, board from x 420 to 1499, y 0 to 1079.
        make_res(self.cwd)
        self.run_torus()
        self.start_game()
        self.click(420, 0)        # row 0, column 0: the board's first pixel
        self.click(1499, 1079)    # row 19, column 19: its last pixel
        self.click(419, 500)      # one pixel left of the board
        self.click(1500, 500)     # one pixel right of it
        self.click(473, 54)       # last pixel column of column 0, first pixel row of row 1
        self.click(474, 1079)     # first pixel column of column 1, bottom row
        self.click(960, 540)      # row 10, column 10, toggled twice: dead again
        self.click(960, 540)
        self.click(1230, 100, repeat=2)   # a double click: dead again
        self.click(1000, 300, button=3)   # right and middle buttons do nothing
        self.click(1000, 300, button=2)
        self.click(473, 0, button=3)      # not even on a live cell
        live = [(0, 0), (19, 19), (1, 0), (19, 1)]
        self.assertEqual(self.save(), map_text(picture_with(20, live)))

        img = self.board_shot(20, 54, 420, picture_with(20, live))
        # Outside the board: the background, and the columns at the screen's left edge and
        # half a column right of the board.
        self.assert_pixels(img, [
            ((419, 0), BACKGROUND), ((1500, 0), BACKGROUND), ((1519, 1079), BACKGROUND),
            ((0, 0), COLUMN), ((39, 1079), COLUMN), ((40, 500), BACKGROUND),
            ((1520, 0), COLUMN), ((1559, 1079), COLUMN), ((1560, 500), BACKGROUND),
            ((1919, 1079), BACKGROUND),
        ])
        self.quit_with_x()
        self.assertEqual(self.p.stdout_lines(), [SAVED])
        self.assertNotIn("map.txt", self.p.stderr_text())

    def test_right_steps_one_generation_across_the_wrap(self):
        make_res(self.cwd)
        self.run_torus()
        self.start_game()
        # Two blinkers: one inside the board (row 5, columns 8 to 10), one across the left and
        # right edges (row 14, columns 19, 0 and 1).
        flat = [(5, 8), (5, 9), (5, 10), (14, 19), (14, 0), (14, 1)]
        upright = [(4, 9), (5, 9), (6, 9), (13, 0), (14, 0), (15, 0)]
        for row, col in flat:
            self.click(420 + 54 * col + 27, 54 * row + 27)
        self.assertEqual(self.save(), map_text(picture_with(20, flat)))
        self.keys("Right")
        self.assertEqual(self.save(), map_text(picture_with(20, upright)))
        img = self.board_shot(20, 54, 420, picture_with(20, upright))
        self.keys("Right")
        self.assertEqual(self.save(), map_text(picture_with(20, flat)))
        # Keys without a binding in the game change nothing.
        self.keys("Up", "Down", "Left", "Escape", "space", "a")
        self.assertEqual(self.save(), map_text(picture_with(20, flat)))
        self.quit_with_x()
        self.assertEqual(self.p.stdout_lines(), [SAVED] * 4)

    def test_x_or_the_close_button_ends_with_status_0(self):
        cases = [
            ("menu", "x"), ("menu", "close"), ("game", "x"), ("game", "shift+x"),
            ("game", "close"),
        ]
        for screen, how in cases:
            with self.subTest(screen=screen, how=how):
                self.fresh_run_folder()
                self.run_torus()
                if screen == "game":
                    self.start_game()
                if how == "close":
                    harness.close_window(self.x, self.wid)
                else:
                    self.keys(how)
                self.assertEqual(self.p.wait(), 0, self.p.describe())
                self.assertEqual(self.p.stdout_lines(), [])
                self.assertEqual(sorted(os.listdir(self.cwd)), ["Res"])

    def test_window_shows_the_icon_of_its_menu_entry(self):
        make_res(self.cwd)
        self.run_torus()
        self.assertTrue(harness.same_icon(harness.window_icon(self.x, self.wid), "torus_life"),
                        "the window's icon is not data/icons/64/torus_life.png")
        self.quit_with_x()

    def test_a_save_the_folder_or_map_txt_refuses_reports_on_stderr_and_keeps_the_old_map(self):
        old = map_text(["#.", ".#"])
        new = map_text(picture_with(20, [(0, 0)]))
        # Root writes into any folder and any file whatever their modes, so as root the
        # program runs as nobody, for whom the folder and root's map.txt are read-only.
        as_root = os.geteuid() == 0
        cases = [
            # (case, mode of the map.txt made here or None for a folder there, saved in place)
            # A plain user's own writable map.txt takes the save in place, although the
            # folder takes no new file; nobody cannot write root's.
            ("read-only folder", 0o644, not as_root),
            ("read-only folder and map.txt", 0o444, False),
            ("map.txt is a folder", None, False),
        ]
        for case, mode, in_place in cases:
            with self.subTest(case=case, as_root=as_root):
                self.fresh_run_folder()
                try:
                    self.check_save_refused_or_in_place(case, mode, in_place, old, new)
                finally:
                    # A failed case must not leave a folder the next one cannot clear.
                    os.chmod(self.cwd, 0o755)

    def check_save_refused_or_in_place(self, case, mode, in_place, old, new):
        """One case of the table above, in a fresh run folder: the save of one live cell
        either refused, with the old map kept and the game going on to save once the folder
        takes the file, or made in place."""
        path = os.path.join(self.cwd, "map.txt")
        if mode is None:
            os.mkdir(path)
            kept = os.path.join(path, "kept")
            mode = 0o644
        else:
            kept = path
        with open(kept, "w") as f:
            f.write(old)
        os.chmod(kept, mode)
        user = self.usable_unprivileged_user() if os.geteuid() == 0 else None
        read_only = case.startswith("read-only folder")
        before = sorted(os.listdir(self.cwd))
        self.run_torus(user=user)
        if read_only:
            os.chmod(self.cwd, 0o555)   # after start-up, which needed nothing written
        self.start_game()
        self.click(420, 0)
        if in_place:
            self.assertEqual(self.save(), new)
            self.assertEqual(os.stat(path).st_mode & 0o7777, mode, "the mode is kept")
            self.assertEqual(self.p.stderr_text(), "")
        else:
            self.keys("s")
            self.assertTrue(harness.wait_until(lambda: "map.txt" in self.p.stderr_text()),
                            "no error on stderr\n" + self.p.describe())
            with open(kept, newline="") as f:
                self.assertEqual(f.read(), old)
        self.assertEqual(sorted(os.listdir(self.cwd)), before, "nothing left behind")

        if not in_place:
            # The program goes on, and saves once the folder can take the file: the folder
            # is root's when the program runs as nobody.
            os.chmod(self.cwd, 0o777)
            if kept == path:
                os.remove(path)
            else:
                shutil.rmtree(path)
            self.assertEqual(self.save(), new)
        self.quit_with_x()
        self.assertEqual(self.p.stdout_lines(), [SAVED], "one confirmation only")

    def test_runs_without_res_folder_and_still_shows_the_board(self):
        # No images and no font: the menu is the white fill alone, the game screen the white
        # fill and the board.
        self.run_torus(wait_for_menu=False)
        self.start_unseen_game()
        self.click(420 + 27, 27)
        self.click(420 + 54 * 10 + 27, 54 * 12 + 27)
        clicked = map_text(picture_with(20, [(0, 0), (12, 10)]))
        self.assertEqual(self.save_holding(clicked), clicked)
        table = [
            ((420, 0), BLACK), ((473, 53), BLACK), ((474, 0), WHITE), ((420, 54), WHITE),
            ((960, 648), BLACK), ((1013, 701), BLACK), ((959, 648), WHITE),
            ((0, 500), WHITE), ((1530, 500), WHITE),    # no columns
        ]
        self.assert_pixels(self.shot_when(lambda img: not self.pixel_mismatches(img, table)),
                           table)
        self.quit_with_x()


def over(img, px, py, below):
    """The colour of pixel (px, py) of a picture from harness.read_png laid over below."""
    rgb = harness.png_pixel(img, px, py)
    a = 255 if img.alpha is None else img.alpha[py * img.width + px]
    return tuple((c * a + b * (255 - a) + 127) // 255 for c, b in zip(rgb, below))


class MenuAndGameOnSoftware(MenuAndGame):
    """The same on SDL's own renderer, whose frames reach the screen through the video
    driver's framebuffer."""

    RENDERER_ENV = {"SDL_RENDER_DRIVER": "software"}


class ShippedImages(TorusCase):
    """The repository's own Res/, loaded from the working directory and drawn in place."""

    RENDERER_ENV = TorusCase.OPENGL_ENV

    def assert_near(self, got, want, where):
        # Blending on the way to the screen may round one step off either way.
        self.assertLessEqual(max(abs(g - w) for g, w in zip(got, want)), 3,
                             "pixel %s: %s, want %s" % (where, got, want))

    def test_shipped_images_are_drawn_in_place(self):
        res = os.path.join(SOURCE, "Res")
        os.symlink(res, os.path.join(self.cwd, "Res"))
        title = harness.read_png(os.path.join(res, "title.png"))
        column = harness.read_png(os.path.join(res, "column.png"))
        background = harness.read_png(os.path.join(res, "background.png"))

        # Menu: the title at its own size, its bottom edge on the centre line, centred.
        left, top = 960 - title.width // 2, 540 - title.height
        samples = [(px, py) for py in range(0, title.height, 4) for px in range(0, title.width, 4)]
        self.run_torus(wait_for_menu=False)
        px, py = max(samples, key=lambda p: title.alpha[p[1] * title.width + p[0]])
        self.wait_for_pixel((left + px, top + py), over(title, px, py, WHITE), "the title")
        img = self.shot()
        for px, py in samples:
            self.assert_near(harness.png_pixel(img, left + px, top + py),
                             over(title, px, py, WHITE), (left + px, top + py))
        self.assert_pixels(img, [((left - 1, top), WHITE), ((left + title.width, top), WHITE),
                                 ((left, top - 1), WHITE), ((0, 0), WHITE)])

        if (background.width, background.height) != (1920, 1080) or column.height != 1180:
            self.skipTest("the shipped background is not 1920x1080 or the column not 1180 "
                          "high: on this screen they are scaled, and not pixel-exact")
        # Game, side 20: the background at its own size, the board's live cells, the columns
        # (150 wide here) from the screen's left edge and from x 1500 + 75, drawn from 50
        # pixels above the screen.
        self.keys("space")
        self.wait_for_pixel((300, 1079), over(background, 300, 1079, WHITE), "the background")
        self.click(420, 0)
        self.click(420 + 54 * 10, 54 * 10)
        live = picture_with(20, [(0, 0), (10, 10)])
        self.assertEqual(self.save(), map_text(live))
        img = self.shot_when(lambda img: harness.png_pixel(img, 420 + 27, 27) == BLACK and
                             harness.png_pixel(img, 420 + 540 + 27, 540 + 27) == BLACK)
        right = 1500 + column.width // 2
        for py in range(0, 1080, 13):
            for px in range(0, 1920, 13):
                want = over(background, px, py, WHITE)
                if 420 <= px < 1500 and live[py // 54][(px - 420) // 54] == "#":
                    want = BLACK
                if px < column.width:
                    want = over(column, px, py + 50, want)
                elif right <= px < right + column.width:
                    want = over(column, px - right, py + 50, want)
                self.assert_near(harness.png_pixel(img, px, py), want, (px, py))
        self.quit_with_x()


class ShippedImagesOnSoftware(ShippedImages):
    RENDERER_ENV = {"SDL_RENDER_DRIVER": "software"}


def legend_layout():
    """The legend's box in the background image and the images' sizes, as resgen's legend
    module states them: {name: value}."""
    path = os.path.join(SOURCE, "tools", "resgen", "legend.cpp")
    with open(path) as f:
        return {m.group(1): int(m.group(2))
                for m in re.finditer(r"const int (\w+) = (\d+);", f.read())}


class ShippedLegendCase(TorusCase):
    """The game's legend, from the repository's own Res/."""

    KEY_GREEN = (28, 128, 68)
    WORD_BLUE = (24, 40, 66)

    def legend_box(self):
        # The box scaled to the screen, as the background is stretched to it.
        d = legend_layout()
        sx = self.WIDTH / d["backgroundImageWidth"]
        sy = self.HEIGHT / d["backgroundImageHeight"]
        return (int(d["legendLeft"] * sx), int(d["legendTop"] * sy),
                int((d["legendLeft"] + d["legendWidth"]) * sx),
                int((d["legendTop"] + d["legendHeight"]) * sy))

    def start_shipped_game(self, downs=0):
        """torus_life on the repository's Res/, in a game of 20 - downs cells per side. Input
        is given only to the screen shown: a click in the same pass of the event thread as
        the key that starts the game would go to the menu, which ignores it."""
        os.symlink(os.path.join(SOURCE, "Res"), os.path.join(self.cwd, "Res"))
        self.run_torus(wait_for_menu=False)
        self.wait_for_pixel((0, 0), WHITE, "the menu")
        self.keys(*["Down"] * downs, "space")
        # The bottom right corner: white on the menu; the sky or the right column in the game.
        self.wait_for_pixel((self.WIDTH - 1, self.HEIGHT - 1),
                            lambda colour: colour not in (WHITE, BLACK), "the game's sky")

    def lettering(self, img):
        """The legend's green and blue pixels in its box, and the box's pixels."""
        left, top, right, bottom = self.legend_box()

        def near(got, want):
            return max(abs(g - w) for g, w in zip(got, want)) <= 24

        pixels = {(px, py): harness.png_pixel(img, px, py)
                  for py in range(top, bottom) for px in range(left, right)}
        keys = sum(near(p, self.KEY_GREEN) for p in pixels.values())
        words = sum(near(p, self.WORD_BLUE) for p in pixels.values())
        return keys, words, pixels


class LegendOnShippedImages(ShippedLegendCase):
    """The legend on 1920x1080 and on the two screens that leave it the least room (below):
    on side 1 the board is as wide as the screen is high, and its one cell, made live, paints
    all of it black."""

    def test_legend_shows_whole_beside_the_widest_board(self):
        self.start_shipped_game(downs=19)
        side = self.HEIGHT
        x0 = self.WIDTH // 2 - side // 2
        self.click(x0 + side // 2, side // 2)
        self.wait_for_pixel((x0 + side // 2, side // 2), BLACK, "the live cell")
        img = self.shot_when(lambda img: harness.png_pixel(img, x0 + 5, 5) == BLACK)
        left, top, right, bottom = self.legend_box()
        self.assertGreater(left, 150, "the legend starts right of the 150-pixel column")
        self.assertLess(right, x0, "the legend ends left of the board")
        keys, words, pixels = self.lettering(img)
        # Five lines of lettering: hundreds of pixels of each colour, whatever the scale.
        self.assertGreater(keys, 60, "green key names in the legend's box")
        self.assertGreater(words, 150, "blue words in the legend's box")
        self.assertNotIn(BLACK, pixels.values(), "the board reaches into the legend")
        self.quit_with_x()


class LegendOn1920x1200(LegendOnShippedImages):
    WIDTH, HEIGHT = 1920, 1200


class LegendOn1366x768(LegendOnShippedImages):
    WIDTH, HEIGHT = 1366, 768


class LegendLeftOutOn4To3(ShippedLegendCase):
    """1024x768: the legend's box starts under the 150-pixel column and reaches the board of
    every side, so the legend is left out: no lettering among the cells the player clicks."""

    WIDTH, HEIGHT = 1024, 768

    def test_legend_is_left_out_where_the_strip_cannot_hold_it(self):
        self.start_shipped_game()
        img = self.shot()
        keys, words, pixels = self.lettering(img)
        self.assertEqual((keys, words), (0, 0), "lettering of the legend on an empty board")
        # Right of the column the box shows the sky, pale blue to grey-white (no channel below
        # 200); the legend's rim and letters are darker.
        self.assertEqual({where: p for where, p in pixels.items()
                          if where[0] >= 150 and min(p) < 190}, {},
                         "pixels darker than the sky in the legend's box")
        # The board plays where the legend was: a click in the middle of the legend's box
        # (right of the column) makes the cell there live, and it shows black.
        left, top, right, bottom = self.legend_box()
        cell = self.HEIGHT // 20
        x0 = self.WIDTH // 2 - cell * 20 // 2
        px, py = max((left + right) // 2, 151), (top + bottom) // 2
        self.click(px, py)
        self.assertEqual(self.save(),
                         map_text(picture_with(20, [(py // cell, (px - x0) // cell)])))
        self.wait_for_pixel((px, py), BLACK, "the live cell in the legend's box")
        self.quit_with_x()


class LegendLeftOutOn5To4(LegendLeftOutOn4To3):
    """1280x1024: the legend's box reaches from under the column into the board."""

    WIDTH, HEIGHT = 1280, 1024


def green_key_lines(img, colour, left, top, width, height):
    """The lettering of colour in a rectangle of img: for each band of rows that holds it, the
    band's first row and its spans, the runs of columns holding it parted by more than ten
    columns, so that a span is one key's name (an arrow key's arrow with it)."""
    def near(got):
        return max(abs(g - w) for g, w in zip(got, colour)) <= 40

    lines = []
    band = None
    for py in range(top, top + height):
        columns = [px for px in range(left, left + width) if near(harness.png_pixel(img, px, py))]
        if not columns:
            band = None
            continue
        if band is None:
            band = (py, set())
            lines.append(band)
        band[1].update(columns)
    result = []
    for first_row, columns in lines:
        spans = []
        for px in sorted(columns):
            if spans and px - spans[-1][1] <= 10:
                spans[-1][1] = px
            else:
                spans.append([px, px])
        result.append((first_row, [tuple(span) for span in spans]))
    return result


class MenuPromptTellsEveryKey(ShippedLegendCase):
    """1024x768, where the game leaves its legend out: the menu's prompt, under its pill, tells
    the menu's keys on one line and the game's on the next, each key's name in green, so the
    player learns the click, Right and s before the game starts."""

    WIDTH, HEIGHT = 1024, 768

    def prompt_rect(self):
        # The play button at half its size, centred, one title height below the centre line.
        res = os.path.join(SOURCE, "Res")
        title_height = harness.read_png(os.path.join(res, "title.png")).height
        button = harness.read_png(os.path.join(res, "playButton.png"))
        w, h = button.width // 2, button.height // 2
        return self.WIDTH // 2 - w // 2, self.HEIGHT // 2 + title_height, w, h

    def test_the_prompt_names_every_key_under_its_pill(self):
        os.symlink(os.path.join(SOURCE, "Res"), os.path.join(self.cwd, "Res"))
        self.run_torus(wait_for_menu=False)
        rect = self.prompt_rect()
        img = self.shot_when(lambda img: len(green_key_lines(img, self.KEY_GREEN, *rect)) >= 3)
        lines = green_key_lines(img, self.KEY_GREEN, *rect)
        # The pill; "Up / Down: cells per side . x: quit"; "click: cell . Right: step . s: save
        # to map.txt". A key left out of a line leaves a span out of it.
        self.assertEqual([len(spans) for _, spans in lines], [1, 3, 3], lines)
        self.quit_with_x()


class MenuPromptTellsEveryKeyOn5To4(MenuPromptTellsEveryKey):
    WIDTH, HEIGHT = 1280, 1024


class SmallScreen(TorusCase):
    """1366x768: the menu's layout, and a side of 23 whose cells leave a strip below the board."""

    WIDTH, HEIGHT = 1366, 768
    PROBE = (60, 767)

    def test_menu_layout(self):
        make_res(self.cwd)
        self.run_torus()
        img = self.shot()
        # Title 301x101 with its bottom edge on the centre line: x 533 to 833, y 283 to 383.
        # Play button 201x81 drawn 100x40, one title height below: x 633 to 732, y 485 to 524.
        self.assert_pixels(img, [
            ((533, 283), TITLE), ((833, 383), TITLE),
            ((532, 283), WHITE), ((834, 383), WHITE), ((533, 282), WHITE), ((700, 384), WHITE),
            ((633, 485), BUTTON), ((732, 524), BUTTON),
            ((632, 485), WHITE), ((733, 524), WHITE), ((633, 484), WHITE), ((633, 525), WHITE),
            ((0, 0), WHITE), ((1365, 767), WHITE),
        ])
        # The size, in black, centred, just above five sixths of the height (y 640).
        black = [(px, py) for py in range(530, img.height) for px in range(img.width)
                 if harness.png_pixel(img, px, py) == BLACK]
        self.assertTrue(black, "no size text")
        xs = [px for px, _ in black]
        ys = [py for _, py in black]
        self.assertLess(max(ys), 640)
        self.assertGreater(min(ys), 640 - 100)
        self.assertLessEqual(abs((min(xs) + max(xs)) / 2 - 683), 5, "centred")

        def size_text(picture):
            return bytes(picture.rgb[3 * 540 * picture.width:3 * 640 * picture.width])

        twenty = size_text(img)
        self.keys("Up")
        self.assertTrue(harness.wait_until(lambda: size_text(self.shot()) != twenty),
                        "Up changed nothing on the menu")
        self.keys("Down")
        self.assertTrue(harness.wait_until(lambda: size_text(self.shot()) == twenty),
                        "Down did not bring 20 back")
        self.keys("x")
        self.assertEqual(self.p.wait(), 0, self.p.describe())

    def test_side_23_board_columns_and_the_strip_below(self):
        # Side 23 on 1366x768: cells of 33 pixels, board 759 wide from x 304 to 1062 and from
        # y 0 to 758; rows 759 to 767 are a strip below it. Right column from x 1083.
        make_res(self.cwd)
        self.run_torus()
        self.keys("Up", "Up", "Up")
        self.start_game()
        self.click(304, 0)        # row 0, column 0
        self.click(1062, 758)     # row 22, column 22
        self.click(303, 10)       # left of the board
        self.click(1063, 10)      # right of it
        self.click(500, 759)      # the strip below
        self.click(700, 767)
        self.click(336, 33)       # row 1, column 0
        live = [(0, 0), (22, 22), (1, 0)]
        self.assertEqual(self.save(), map_text(picture_with(23, live)))
        img = self.board_shot(23, 33, 304, picture_with(23, live))
        self.assert_pixels(img, [
            ((303, 0), BACKGROUND), ((1063, 758), BACKGROUND), ((500, 759), BACKGROUND),
            ((1062, 767), BACKGROUND),
            ((0, 0), COLUMN), ((39, 767), COLUMN), ((40, 0), BACKGROUND),
            ((1082, 0), BACKGROUND), ((1083, 0), COLUMN), ((1122, 767), COLUMN),
            ((1123, 0), BACKGROUND),
        ])
        self.quit_with_x()


class IdleScreens(TorusCase):
    """A screen that shows nothing new is not drawn again and again: an idle menu or game costs
    a small part of a core, and a picture spoilt by another window heals at once."""

    # With Mesa drawing on the main thread alone, one frame of these screens at 1920x1080 costs
    # several milliseconds of CPU, so drawing one per refresh takes most of a core (about 45% on
    # the menu and all of one in the game on a 2.4 GHz EPYC); left alone, the screens cost a few
    # percent. The bound sits far from both, for slower and busier machines alike.
    RENDERER_ENV = TorusCase.OPENGL_ENV
    IDLE_SHARE = 0.25
    MEASURE = 3.0

    def idle_share(self):
        settle_time = 1.0
        harness.settle(settle_time)
        before = harness.cpu_seconds(self.p.pid)
        harness.settle(self.MEASURE)
        return (harness.cpu_seconds(self.p.pid) - before) / self.MEASURE

    def test_idle_menu_and_game_cost_little(self):
        make_res(self.cwd)
        self.run_torus(extra_env={"LP_NUM_THREADS": "0"})
        menu = self.idle_share()
        self.start_game()
        self.click(420 + 54 * 3, 54 * 2)
        self.board_shot(20, 54, 420, picture_with(20, [(2, 3)]))
        game = self.idle_share()
        self.quit_with_x()
        shares = "idle menu %.0f%%, idle game %.0f%% of a core" % (100 * menu, 100 * game)
        self.assertLess(max(menu, game), self.IDLE_SHARE, shares)

    def cover_and_uncover(self):
        """Shows a plain window over the screen's top-left corner (the board's first cell in
        the game, white on the menu), then takes it away."""
        cover = harness.start_program(
            self.x, [XHELPER, "window", "cover", "600", "100", "336699"], self.cwd)
        self.addCleanup(cover.kill)
        self.assertTrue(cover.wait_for_stdout("mapped"), cover.describe())
        self.assertEqual(harness.pixel(self.x, 430, 10), COVER)
        cover.kill()

    def test_a_picture_spoilt_by_another_window_heals(self):
        make_res(self.cwd)
        self.run_torus()
        harness.settle(1.0)  # past the first frames of start-up
        self.cover_and_uncover()
        self.wait_for_pixel((430, 10), WHITE, "the menu after the cover went")
        self.start_game()
        self.click(420, 0)
        live = picture_with(20, [(0, 0)])
        self.board_shot(20, 54, 420, live)
        self.cover_and_uncover()
        self.board_shot(20, 54, 420, live)
        self.quit_with_x()

    def frames(self):
        """The frames presented so far, as the program's frame trace counts them."""
        return sum(1 for line in self.p.stdout_lines() if line.startswith("frame "))

    def assert_no_frame_while_idle(self, screen):
        before = self.frames()
        harness.settle(2.0)
        self.assertEqual(self.frames(), before, "frames drawn on the idle " + screen)

    def test_an_idle_screen_draws_no_frame_and_a_change_one(self):
        # Counted by the program's own trace, not by time: before, a frame was drawn whenever
        # the last was 300 ms old, six in these two seconds.
        make_res(self.cwd)
        self.run_torus(extra_env={"TORUS_LIFE_TRACE_FRAMES": "1"})
        harness.settle(1.0)  # past the half second of start-up, which draws every pass
        self.assert_no_frame_while_idle("menu")
        for key in ("Up", "Down"):
            before = self.frames()
            self.keys(key)
            self.assertTrue(harness.wait_until(lambda: self.frames() > before),
                            "no frame after %s\n%s" % (key, self.p.describe()))
        self.start_game()
        self.click(420 + 54 * 3, 54 * 2)
        self.board_shot(20, 54, 420, picture_with(20, [(2, 3)]))
        harness.settle(0.5)  # the click's own frames, and any window event it brings
        self.assert_no_frame_while_idle("game")
        self.quit_with_x()


class OneWindow(TorusCase):
    """The window is made once, for the renderer it holds: SDL destroys a window and makes it
    anew when the renderer it is given needs OpenGL and the window was not made for it, which
    costs a quarter of a second of start-up."""

    def test_start_up_makes_one_window_on_each_renderer(self):
        # The renderer the game picks by itself (SDL's own renderer on an OpenGL window, here),
        # and SDL's OpenGL and own renderers by name.
        for driver in [None, "opengl", "software"]:
            with self.subTest(driver=driver):
                self.fresh_run_folder()
                env = {"SDL_RENDER_DRIVER": driver} if driver else {}
                watch = harness.WindowWatch(self.x)
                try:
                    self.run_torus(extra_env=env)
                finally:
                    windows = watch.stop()
                # SDL's OpenGL set-up makes a window of its own that is never shown; a window
                # made again is shown once more, under a new id.
                shown = [line for line in windows if line.startswith("mapped ")]
                self.assertEqual(shown, ["mapped %d" % self.wid],
                                 "windows made and shown: %r\n%s" % (windows, self.p.describe()))
                if driver == "software":
                    # Its frames go to the screen through the video driver's framebuffer, not
                    # through OpenGL, which would make a window of its own first.
                    self.assertEqual(windows, ["created %d" % self.wid, "mapped %d" % self.wid])
                self.quit_with_x()


class RendererChoice(TorusCase):
    """Where OpenGL is drawn in software (Mesa's llvmpipe, as on Xvfb), the game draws with
    SDL's own renderer, which costs a quarter of the processor time there, unless
    SDL_RENDER_DRIVER names a renderer; the picture is the same on each."""

    def test_software_opengl_gives_the_software_renderer_unless_one_is_named(self):
        live = picture_with(20, [(0, 0), (2, 3), (19, 19)])
        shots = {}
        for driver, used in [(None, "software"), ("opengl", "opengl"),
                             ("software", "software")]:
            with self.subTest(driver=driver):
                self.fresh_run_folder()
                env = {"TORUS_LIFE_TRACE_FRAMES": "1"}
                if driver:
                    env["SDL_RENDER_DRIVER"] = driver
                self.run_torus(extra_env=env)
                # Printed before the first frame, which the menu's title waited for.
                self.assertIn("renderer " + used, self.p.stdout_lines(), self.p.describe())
                menu = self.shot()
                self.start_game()
                for row, col in [(0, 0), (2, 3), (19, 19)]:
                    self.click(420 + 54 * col + 27, 54 * row + 27)
                shots[driver] = (menu.rgb, self.board_shot(20, 54, 420, live).rgb)
                self.quit_with_x()
        for driver in ("opengl", "software"):
            self.assertTrue(shots.get(driver) == shots.get(None) is not None,
                            "the menu and game on %s differ from the default's" % driver)


class StartUpFailures(unittest.TestCase):
    """Set-up that fails: a short message on standard output, no line feed, exit status 1."""

    def test_messages_and_exit_status(self):
        if not TORUS:
            self.skipTest("torus_life is not part of this build")
        cases = [
            # No video back end of that name: SDL_Init itself fails.
            ("no-such-driver", "Couldn't create window."),
            # The dummy back end has a window but no accelerated renderer.
            ("dummy", "Couldn't create renderer."),
        ]
        for driver, message in cases:
            with self.subTest(driver=driver):
                folder = harness.temp_dir("torus-fail-")
                self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
                env = dict(os.environ, SDL_VIDEODRIVER=driver, SDL_AUDIODRIVER="dummy")
                env.pop("DISPLAY", None)
                env.pop("SDL_RENDER_DRIVER", None)  # it would make the dummy renderer work
                done = subprocess.run([TORUS], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                      capture_output=True, timeout=20)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stdout.decode(), message)
                self.assertEqual(os.listdir(folder), [])

    def test_no_display_is_a_set_up_failure(self):
        """With no display and no driver named, SDL would fall back to its offscreen driver and
        the game would run unseen; it stops at once with a message instead."""
        if not TORUS:
            self.skipTest("torus_life is not part of this build")
        folder = harness.temp_dir("torus-nodisplay-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        make_res(folder)
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER"):
            env.pop(name, None)
        done = subprocess.run([TORUS], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=20)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stdout.decode(), "No display found: DISPLAY is not set")
        self.assertEqual(sorted(os.listdir(folder)), ["Res"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
