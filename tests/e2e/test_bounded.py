"""bounded_life end to end: the real program in its 700 by 700 window on Xvfb (no window
manager), driven by xdotool and checked by its stdout traces, its stderr, its exit status and
the screen's pixels.

Each test runs the program with a fresh folder of its own as working directory, where
"niveau.txt" is written when a test needs one. Positions below are in the window's pixels;
the window is found on the screen through its geometry.
"""

import os
import resource
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

BOUNDED = os.environ.get("LIFE_BOUNDED_LIFE", "")
TITLE = "Jeu de la vie : monde délimité"
PROBLEM = "Problème valeur tableau monde."
WINDOW_EVENT = "window event"

BLUE = (0, 16, 158)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


class BoundedCase(unittest.TestCase):
    """One Xvfb screen per test; run() starts bounded_life on it from a fresh folder."""

    WIDTH, HEIGHT = 1024, 768

    def setUp(self):
        if not BOUNDED:
            self.skipTest("bounded_life is not part of this build")
        self.assertTrue(os.access(BOUNDED, os.X_OK), "bounded_life is not built: " + BOUNDED)
        self.x = harness.start_xvfb(self.WIDTH, self.HEIGHT)
        self.addCleanup(harness.stop_xvfb, self.x)
        self.scratch = harness.temp_dir("bounded-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self.cwd = os.path.join(self.scratch, "run")
        os.mkdir(self.cwd)
        self.shots = 0

    # ---- running the program

    def start(self, *args):
        self.p = harness.start_program(self.x, [BOUNDED] + list(args), self.cwd)
        self.addCleanup(self.p.kill)
        return self.p

    def run_bounded(self, *args):
        """Starts the program and waits for its first frame (the empty world's first square
        turns white)."""
        self.start(*args)
        self.locate_window()
        self.wait_for_pixel((14, 14), WHITE, "the first frame")
        # SDL may make the window anew when it makes the renderer; once a frame is drawn, the
        # window that shows it is the one to talk to.
        self.locate_window()

    def locate_window(self):
        """The program's window and its place on the screen. A window found while SDL replaces
        it can be gone by the time its place is asked for: then look again."""
        def locate():
            try:
                wid = harness.find_window(self.x, pid=self.p.pid)
                return wid, harness.window_geometry(self.x, wid)
            except AssertionError:
                return None

        located = harness.wait_until(locate)
        self.assertTrue(located, "no window to be found\n" + self.p.describe())
        self.wid, (self.left, self.top, _, _) = located

    def close(self):
        """The close button (WM_DELETE_WINDOW): its three traces last (value reports of the
        redraws aside), then exit status 0."""
        harness.close_window(self.x, self.wid)
        self.assertEqual(self.p.wait(), 0, self.p.describe())
        lines = [line for line in self.p.stdout_lines() if line != PROBLEM]
        self.assertEqual(lines[-3:],
                         [WINDOW_EVENT, "appui sur la croix", "on quitte"], self.p.describe())
        self.assertEqual(self.p.stderr_text(), "")

    def fresh_run_folder(self):
        """For a table's next case: ends the last case's program and empties the folder."""
        if hasattr(self, "p"):
            self.p.kill()
        shutil.rmtree(self.cwd)
        os.mkdir(self.cwd)

    def write_level(self, text):
        with open(os.path.join(self.cwd, "niveau.txt"), "w") as f:
            f.write(text)

    # ---- input

    def click(self, px, py, button=1):
        harness.xdotool(self.x, "mousemove", self.left + px, self.top + py, "click", button)

    def burst_then(self, count, *then):
        """count pointer motions over the band below the world, each to a new place, then the
        xdotool commands of then (window positions already made screen ones), all from one
        xdotool run so that they reach the program as one stream."""
        args = []
        for i in range(count):
            args += ["mousemove", self.left + 100 + i % 400, self.top + 650 + (i // 400) % 40]
        harness.xdotool(self.x, *(args + list(then)))

    def keys(self, *names):
        # Without a window manager the keyboard goes to the window under the pointer.
        harness.xdotool(self.x, "mousemove", self.left + 690, self.top + 690)
        harness.xdotool(self.x, "key", *names)

    def one_live_cell(self):
        """Turns cell (1, 2) black by a click; returns the window's picture once it shows."""
        self.click(45, 75)
        self.wait_for_pixel((45, 75), BLACK, "the toggled cell (1, 2)")
        return self.window_rgb(self.shot())

    # ---- output

    def mark(self):
        return len(self.p.stdout_lines())

    def traces_since(self, mark):
        """The stdout lines after mark, window events and value reports left out."""
        return [line for line in self.p.stdout_lines()[mark:]
                if line not in (WINDOW_EVENT, PROBLEM)]

    def expect_traces(self, mark, expected):
        harness.wait_until(lambda: len(self.traces_since(mark)) >= len(expected))
        harness.settle(0.2)  # anything printed past what was expected shows up too
        self.assertEqual(self.traces_since(mark), expected, self.p.describe())

    # ---- the picture

    def wait_for_pixel(self, where, colour, what):
        at = (self.left + where[0], self.top + where[1])
        seen, last = harness.wait_for_pixel(self.x, at, colour)
        self.assertTrue(seen, "%s never showed %s at %s (last %s)\n%s" % (
            what, colour, where, last, self.p.describe()))

    def shot(self):
        self.shots += 1
        path = os.path.join(self.scratch, "shot%d.png" % self.shots)
        harness.screenshot(self.x, path)
        return harness.read_png(path)

    def window_pixel(self, img, px, py):
        return harness.png_pixel(img, self.left + px, self.top + py)

    def window_rgb(self, img, width=700, height=700):
        """The window's pixels as bytes, for comparing two pictures."""
        rows = []
        for py in range(height):
            start = 3 * ((self.top + py) * img.width + self.left)
            rows.append(img.rgb[start:start + 3 * width])
        return b"".join(rows)

    def assert_world_soon(self, side, colours, width=700, height=700):
        """assert_world on the screen once the redraw has come (or the wait has run out)."""
        def shows():
            try:
                self.assert_world(self.shot(), side, colours, width, height)
                return True
            except AssertionError:
                return False

        if not harness.wait_until(shows):
            self.assert_world(self.shot(), side, colours, width, height)

    def assert_world(self, img, side, colours, width=700, height=700):
        """Each cell's 28-pixel square (corners and centre) in its colour, white unless colours
        says otherwise, the 2-pixel strips right of and below it blue, and the window's band
        past the world blue; only what the window shows is checked."""
        for x in range(side):
            for y in range(side):
                want = colours.get((x, y), WHITE)
                left, top = 30 * x, 30 * y
                points = [((left, top), want), ((left + 27, top), want), ((left, top + 27), want),
                          ((left + 27, top + 27), want), ((left + 14, top + 14), want),
                          ((left + 28, top + 14), BLUE), ((left + 29, top + 14), BLUE),
                          ((left + 14, top + 28), BLUE), ((left + 14, top + 29), BLUE)]
                for (px, py), colour in points:
                    if px < width and py < height:
                        self.assertEqual(self.window_pixel(img, px, py), colour,
                                         "cell (%d, %d) at pixel (%d, %d)" % (x, y, px, py))
        edge = 30 * side
        for px, py in [(edge, 0), (width - 1, 0), (edge, height - 1), (width - 1, height - 1),
                       (0, edge), (0, height - 1), (width - 1, edge)]:
            if edge < width and px < width and py < height:
                self.assertEqual(self.window_pixel(img, px, py), BLUE, "band at (%d, %d)" % (px, py))


class Window(BoundedCase):
    def test_title_size_place_and_first_picture(self):
        self.run_bounded()
        self.assertEqual(harness.xdotool(self.x, "getwindowname", self.wid).rstrip("\n"), TITLE)
        # Centred on the 1024 by 768 screen.
        self.assertEqual(harness.window_geometry(self.x, self.wid), (162, 34, 700, 700))
        self.assert_world(self.shot(), 20, {})
        self.close()

    def test_window_shows_the_icon_of_its_menu_entry(self):
        self.run_bounded()
        self.assertTrue(harness.same_icon(harness.window_icon(self.x, self.wid), "bounded_life"),
                        "the window's icon is not data/icons/64/bounded_life.png")
        self.close()

    def test_size_argument(self):
        cases = [([], 20), (["10"], 10), (["10", "30"], 20), (["2"], 2), (["  7xyz"], 7),
                 (["+12"], 12), (["5", "6", "7"], 20)]
        for args, side in cases:
            with self.subTest(args=args):
                self.fresh_run_folder()
                self.run_bounded(*args)
                self.assert_world(self.shot(), side, {})
                self.close()

    def test_help_and_version_answer_without_a_window(self):
        version = harness.version_text("bounded_life")
        for arg in ["--help", "-h", "--version"]:
            with self.subTest(arg=arg):
                self.fresh_run_folder()
                # No display: a program that went on to open its window would fail.
                env = dict(self.x.env, DISPLAY=":65000", SDL_VIDEODRIVER="x11")
                done = subprocess.run([BOUNDED, arg], cwd=self.cwd, env=env,
                                      stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                text = done.stdout.decode()
                if arg == "--version":
                    self.assertEqual(text, version)
                else:
                    self.assertTrue(text.startswith(
                        "Usage : bounded_life [N]   (N : nombre de cellules par côté, "
                        "de 2 à 4096)\n"), text)
                    for word in ["  N ", "-h, --help", "--version", "niveau.txt"]:
                        self.assertIn(word, text)

    def test_help_and_version_into_a_full_disk_fail(self):
        env = dict(self.x.env, DISPLAY=":65000", SDL_VIDEODRIVER="x11")
        for arg in ["--help", "-h", "--version"]:
            with self.subTest(arg=arg):
                done = harness.run_into_full_disk([BOUNDED, arg], cwd=self.cwd, env=env)
                self.assertEqual((done.returncode, done.stderr.decode()),
                                 (1, "bounded_life: standard output: cannot write: No space "
                                  "left on device\n"))

    def test_a_session_whose_traces_are_lost_still_ends_with_status_0(self):
        # The traces are a log of the session, not its product: a full disk under them
        # neither stops the editor nor changes how a normal end is reported.
        with open("/dev/full", "wb") as full:
            self.p = harness.start_program(self.x, [BOUNDED], self.cwd, stdout=full)
        self.addCleanup(self.p.kill)
        self.locate_window()
        self.wait_for_pixel((14, 14), WHITE, "the first frame")
        self.locate_window()
        self.click(15, 15)
        self.wait_for_pixel((14, 14), BLACK, "the toggled cell")
        harness.close_window(self.x, self.wid)
        self.assertEqual((self.p.wait(), self.p.stderr_text()), (0, ""))

    def test_refused_size_arguments(self):
        # Only --help, -h and --version are words; anything else is read as a number.
        # Every byte outside printable ASCII is echoed as '?': an escape sequence, a line feed,
        # a tab, DEL and the bytes of a UTF-8 letter.
        raw = [(b"\x1b[31m0", "?[31m0"), (b"1\n2", "1?2"), (b"1\t", "1?"), (b"\x7f", "?"),
               ("\u00e9".encode(), "??")]
        cases = [(arg.encode(), arg) for arg in
                 ["0", "1", "-3", "abc", "", "4097", "99999999999999999999",
                  "-H", "--help=1", "-version"]] + raw
        for arg, quoted in cases:
            with self.subTest(arg=arg):
                self.fresh_run_folder()
                # No display to open a window on: a program that went as far as SDL would
                # say so on stderr, which must hold the refusal alone.
                env = dict(self.x.env, DISPLAY=":65000", SDL_VIDEODRIVER="x11")
                done = subprocess.run([BOUNDED, arg], cwd=self.cwd, env=env,
                                      stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stderr.decode(),
                                 "Taille du monde refusée : \"%s\" n'est pas un entier de 2 à 4096.\n"
                                 "Usage : bounded_life [N]   (N : nombre de cellules par côté, "
                                 "de 2 à 4096)\n" % quoted)
                self.assertEqual(done.stdout, b"")

    def test_world_that_does_not_fit_in_memory(self):
        # 56 MiB of address space: room for the program, not for a 4096 by 4096 world (64 MiB).
        limit = 56 << 20

        def run(arg):
            return subprocess.run(
                [BOUNDED, arg], cwd=self.cwd, env=self.x.env, stdin=subprocess.DEVNULL,
                capture_output=True, timeout=10,
                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))

        loads = run("0")
        if loads.returncode != 1 or b"Taille du monde" not in loads.stderr:
            self.skipTest("the program does not start within %d bytes here" % limit)
        done = run("4096")
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.decode(), "Mémoire insuffisante pour 16777216 cellules du monde.\n")
        self.assertEqual(done.stdout, b"")

    def test_largest_size_argument(self):
        self.run_bounded("4096")
        self.assert_world(self.shot(), 24, {})  # the 24 by 24 squares the window shows
        self.click(695, 695)                     # cell (23, 23), cut by the window's edge
        self.wait_for_pixel((695, 695), BLACK, "the toggled cell (23, 23)")
        self.close()

    def test_close_button_right_after_start_up(self):
        self.run_bounded()
        mark = self.mark()
        self.close()
        lines = self.p.stdout_lines()[mark:]
        self.assertEqual(lines[-3:], [WINDOW_EVENT, "appui sur la croix", "on quitte"])
        # Before them at most the window events left over from the start-up.
        self.assertEqual(set(lines[:-3]) - {WINDOW_EVENT}, set(), lines)

    def test_resize_keeps_the_picture_in_place(self):
        self.run_bounded()
        self.one_live_cell()
        for width, height in [(800, 600), (400, 300), (700, 700)]:
            with self.subTest(size=(width, height)):
                mark = self.mark()
                harness.xdotool(self.x, "windowsize", self.wid, width, height)
                size_line = "Size : %d%d" % (width, height)
                harness.wait_until(lambda: size_line in self.p.stdout_lines()[mark:])
                lines = self.p.stdout_lines()[mark:]
                self.assertIn(size_line, lines, self.p.describe())
                self.assertEqual(lines[lines.index(size_line) - 1], WINDOW_EVENT)
                self.assertEqual(self.traces_since(mark), [size_line])
                self.assertEqual(harness.window_geometry(self.x, self.wid)[2:], (width, height))
                self.assert_world_soon(20, {(1, 2): BLACK}, width, height)
        self.close()


class Input(BoundedCase):
    def test_every_mouse_button_toggles_the_cell_under_the_pointer(self):
        self.run_bounded()
        mark = self.mark()
        clicks = [
            (45, 75, 1),    # cell (1, 2) black
            (45, 75, 3),    # white again
            (300, 300, 2),  # cell (10, 10)
            (29, 29, 3),    # the last pixel of cell (0, 0)'s pitch, on the grid strip
            (30, 0, 1),     # cell (1, 0)
            (599, 599, 2),  # cell (19, 19)
            (650, 650, 1),  # beside the world: traced, no change
            (615, 40, 2),
            (40, 600, 3),
        ]
        for px, py, button in clicks:
            self.click(px, py, button)
        # Wheel turns come as buttons 4 and 5 and are no button press for the program.
        self.click(300, 300, 4)
        self.click(300, 300, 5)
        self.expect_traces(mark, ["Appui :%d %d" % (px, py) for px, py, _ in clicks])
        live = {(10, 10): BLACK, (0, 0): BLACK, (1, 0): BLACK, (19, 19): BLACK}
        self.wait_for_pixel((584, 584), BLACK, "cell (19, 19)")
        self.assert_world(self.shot(), 20, live)
        self.close()

    def test_right_steps_one_generation(self):
        self.run_bounded()
        column = [(10, 9), (10, 10), (10, 11)]
        row = [(9, 10), (10, 10), (11, 10)]
        for x, y in column:
            self.click(30 * x + 14, 30 * y + 14)
        self.wait_for_pixel((30 * 10 + 14, 30 * 11 + 14), BLACK, "the last clicked cell")
        for expected in (row, column):
            mark = self.mark()
            self.keys("Right")
            self.expect_traces(mark, ["goo calcul!"])
            first = expected[0]
            self.wait_for_pixel((30 * first[0] + 14, 30 * first[1] + 14), BLACK, "the step")
            self.assert_world(self.shot(), 20, {cell: BLACK for cell in expected})
        self.close()

    def test_other_keys_change_nothing(self):
        self.run_bounded()
        before = self.one_live_cell()
        mark = self.mark()
        self.keys("space", "a", "Escape", "Left", "Return")
        self.expect_traces(mark, ["une touche est tapee"] * 5)
        self.assertEqual(self.window_rgb(self.shot()), before)
        self.close()


class LevelFile(BoundedCase):
    def test_c_without_level_file_changes_nothing(self):
        self.run_bounded()
        before = self.one_live_cell()
        mark = self.mark()
        self.keys("c")
        self.expect_traces(mark, ["charge niveau.txt..."])
        self.assertEqual(self.window_rgb(self.shot()), before)
        self.close()

    def test_c_loads_the_level_file(self):
        self.write_level("2\n1 0\n0 1\n")
        self.run_bounded()
        mark = self.mark()
        self.keys("c")
        self.expect_traces(mark, ["charge niveau.txt...", "2 (0, 0)", "1 (0, 1)", "0 (1, 0)",
                                  "0 (1, 1)"])
        self.wait_for_pixel((75, 75), BLUE, "the 2 by 2 world")
        self.assert_world(self.shot(), 2, {(0, 0): BLACK, (1, 1): BLACK})

        # Shift with c loads too (Shift itself is a key of its own): a 3 by 3 level whose two
        # cells holding 2 take the colour of the square drawn before them, column by column,
        # and are reported on every redraw.
        self.write_level("3\n1 2 0\n0 0 0\n1 0 2\n")
        mark = self.mark()
        self.keys("shift+c")
        self.expect_traces(mark, ["une touche est tapee", "charge niveau.txt...", "3 (0, 0)", "1 (0, 1)", "2 (0, 2)",
                                  "0 (1, 0)", "0 (1, 1)", "0 (1, 2)", "0 (2, 0)", "1 (2, 1)",
                                  "0 (2, 2)"])
        self.wait_for_pixel((30 * 1 + 14, 14), BLACK, "the 2 at (1, 0)")
        self.assert_world(self.shot(), 3, {(0, 0): BLACK, (0, 2): BLACK, (1, 0): BLACK})
        mark = self.mark()
        self.keys("space")
        self.expect_traces(mark, ["une touche est tapee"])
        # The key's redraw reports the two cells, one line each, right after the key's trace.
        def after_key():
            lines = self.p.stdout_lines()[mark:]
            first = lines.index("une touche est tapee") + 1
            return lines[first:first + 2]

        harness.wait_until(lambda: after_key() == [PROBLEM, PROBLEM])
        self.assertEqual(after_key(), [PROBLEM, PROBLEM], "two reports per redraw")
        self.close()

    def test_refused_level_changes_nothing(self):
        self.write_level("50\n1 1 1\n")
        self.run_bounded()
        before = self.one_live_cell()
        mark = self.mark()
        self.keys("c")
        self.expect_traces(mark, ["charge niveau.txt..."])
        harness.wait_until(lambda: self.p.stderr_text())
        self.assertEqual(self.p.stderr_text(),
                         "Niveau \"niveau.txt\" refusé : la taille 50 n'est pas entre 2 et 20.\n")
        self.assertEqual(self.window_rgb(self.shot()), before)
        harness.close_window(self.x, self.wid)
        self.assertEqual(self.p.wait(), 0, self.p.describe())


    def test_special_files_as_the_level_are_missing_ones(self):
        # Each kind in turn under the name niveau.txt. c answers at once with its own trace
        # alone, as for a missing file: a FIFO with no writer does not block it and /dev/zero is
        # not read without end. The program goes on: clicks trace and redraw, and the close
        # button ends it. A link to a regular level still loads.
        self.run_bounded()
        before = self.one_live_cell()
        level = os.path.join(self.cwd, "niveau.txt")
        sockets = []
        self.addCleanup(lambda: [s.close() for s in sockets])

        def make_socket():
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            sockets.append(s)
            s.bind(level)

        kinds = [
            ("FIFO", lambda: os.mkfifo(level)),
            ("/dev/zero", lambda: os.symlink("/dev/zero", level)),
            ("directory", lambda: os.mkdir(level)),
            ("socket", make_socket),
            ("link loop", lambda: os.symlink("niveau.txt", level)),
        ]
        for kind, make in kinds:
            with self.subTest(kind=kind):
                make()
                try:
                    mark = self.mark()
                    self.keys("c")
                    self.expect_traces(mark, ["charge niveau.txt..."])
                    mark = self.mark()
                    self.click(300, 300)
                    self.click(300, 300)
                    self.expect_traces(mark, ["Appui :300 300"] * 2)
                    self.assertTrue(harness.wait_until(
                        lambda: self.window_rgb(self.shot()) == before), "the picture changed")
                finally:
                    if os.path.isdir(level) and not os.path.islink(level):
                        os.rmdir(level)
                    else:
                        os.remove(level)

        with open(os.path.join(self.cwd, "vrai.txt"), "w") as f:
            f.write("2\n1 0\n0 1\n")
        os.symlink("vrai.txt", level)
        mark = self.mark()
        self.keys("c")
        self.expect_traces(mark, ["charge niveau.txt...", "2 (0, 0)", "1 (0, 1)", "0 (1, 0)",
                                  "0 (1, 1)"])
        self.assert_world_soon(2, {(0, 0): BLACK, (1, 1): BLACK})
        self.close()


class Bursts(BoundedCase):
    """A stream of pointer motions, as a fast mouse sends them, queued before a click or a key:
    the traces and the last picture are those of every event handled and drawn in turn."""

    MOTIONS = 1500

    def test_motion_burst_then_click_then_right(self):
        self.run_bounded()
        for x, y in [(10, 9), (10, 10)]:
            self.click(30 * x + 14, 30 * y + 14)
        self.wait_for_pixel((30 * 10 + 14, 30 * 10 + 14), BLACK, "the second clicked cell")
        mark = self.mark()
        self.burst_then(self.MOTIONS, "mousemove", self.left + 314, self.top + 344, "click", 1)
        self.expect_traces(mark, ["Appui :314 344"])
        self.assert_world_soon(20, {(10, 9): BLACK, (10, 10): BLACK, (10, 11): BLACK})

        mark = self.mark()
        self.burst_then(self.MOTIONS, "mousemove", self.left + 690, self.top + 690, "key", "Right")
        self.expect_traces(mark, ["goo calcul!"])
        self.assert_world_soon(20, {(9, 10): BLACK, (10, 10): BLACK, (11, 10): BLACK})
        self.close()

    def test_burst_over_a_world_holding_other_values(self):
        # Two cells hold 2: every redraw, drawn or not, reports both, right after the trace of
        # its event.
        self.write_level("3\n1 2 0\n0 0 0\n1 0 2\n")
        self.run_bounded()
        mark = self.mark()
        self.keys("c")
        self.expect_traces(mark, ["charge niveau.txt...", "3 (0, 0)", "1 (0, 1)", "2 (0, 2)",
                                  "0 (1, 0)", "0 (1, 1)", "0 (1, 2)", "0 (2, 0)", "1 (2, 1)",
                                  "0 (2, 2)"])
        mark = self.mark()
        self.burst_then(self.MOTIONS, "mousemove", self.left + 44, self.top + 44, "click", 1)
        self.burst_then(self.MOTIONS, "mousemove", self.left + 690, self.top + 690, "key", "Right")
        self.expect_traces(mark, ["Appui :44 44", "goo calcul!"])
        # (1, 1) turned 1 and the step then left (0, 0) and (2, 0) alive beside the two 2s,
        # which take the colour of the square before them.
        self.assert_world_soon(3, {(0, 0): BLACK, (2, 0): BLACK})

        def step_reported():
            lines = self.p.stdout_lines()[mark:]
            return "goo calcul!" in lines and len(lines) >= lines.index("goo calcul!") + 3

        # The picture can show before the reader has taken the lines printed with it.
        harness.wait_until(step_reported)
        lines = self.p.stdout_lines()[mark:]
        for trace in ("Appui :44 44", "goo calcul!"):
            at = lines.index(trace)
            self.assertEqual(lines[at + 1:at + 3], [PROBLEM, PROBLEM], trace)
        reports = [line for line in lines if line == PROBLEM]
        self.assertEqual(len(reports) % 2, 0, "two reports per redraw")
        self.assertGreaterEqual(len(reports), 2 * 2 * self.MOTIONS, "a redraw for every event")
        self.close()


class NoDisplay(BoundedCase):
    """Without DISPLAY and WAYLAND_DISPLAY, SDL falls back by itself to a driver that shows
    nothing: the program says so as a failed window and carries on without a picture until
    Ctrl+C (SIGINT, which SDL turns into the quit event). A driver asked for by name is not a
    failure."""

    NO_SCREEN = ("Erreur d'initialisation de la SDL : aucun écran trouvé (DISPLAY non défini, "
                 "WAYLAND_DISPLAY non défini) : SDL n'a que son pilote vidéo « offscreen », qui "
                 "n'affiche rien ; Ctrl+C pour quitter\n")

    def test_a_driver_that_shows_nothing_is_a_failed_window_unless_asked_for(self):
        cases = [(None, True), ("offscreen", False), ("x11,offscreen", False)]
        for driver, reported in cases:
            with self.subTest(driver=driver):
                env = {k: v for k, v in self.x.env.items() if k not in ("DISPLAY",)}
                # An empty runtime folder: no Wayland socket to find, and no complaint about it.
                env["XDG_RUNTIME_DIR"] = self.scratch
                if driver is not None:
                    env["SDL_VIDEODRIVER"] = driver
                p = subprocess.Popen([BOUNDED], cwd=self.cwd, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     start_new_session=True)
                self.addCleanup(p.kill)
                # Until SDL's handler is in place, SIGINT would end the program as it ends any.
                harness.wait_until(
                    lambda: p.poll() is not None or harness.catches_signal(p.pid, signal.SIGINT))
                self.assertIsNone(p.poll(), "it should keep running without a picture")
                p.send_signal(signal.SIGINT)
                out, err = p.communicate(timeout=harness.WAIT_TIMEOUT)
                self.assertEqual(p.returncode, 0)
                self.assertTrue(out.decode().endswith("on quitte\n"), out)
                lines = err.decode().splitlines(keepends=True)
                if reported:
                    # The renderer, asked for on the missing window, fails as well.
                    self.assertEqual(len(lines), 2, err)
                    self.assertEqual(lines[0], self.NO_SCREEN)
                    self.assertTrue(lines[1].startswith("Erreur d'initialisation de la SDL : "))
                else:
                    self.assertEqual(lines, [])


class LongEvents(BoundedCase):
    """The frame before an event that takes long to handle is on screen while it runs."""

    def test_click_between_two_loads_is_seen_during_the_second(self):
        # A complete 4096 level of zeros takes a second or more to load. A click and a second
        # c, queued while the first load runs, must leave the clicked cell black on screen for
        # the whole second load, which then clears it. Standard output (33 million lines) goes
        # to /dev/null; a poller reads the cell's pixel every 20 ms.
        row = "0 " * 4096 + "\n"
        with open(os.path.join(self.cwd, "niveau.txt"), "w") as f:
            f.write("4096\n" + row * 4096)
        self.p = harness.start_program(
            self.x, ["sh", "-c", 'exec "$0" "$@" >/dev/null', BOUNDED, "4096"], self.cwd)
        self.addCleanup(self.p.kill)
        self.locate_window()
        self.wait_for_pixel((14, 14), WHITE, "the first frame")
        self.locate_window()

        seen = []
        stop = threading.Event()

        def poll():
            while not stop.is_set():
                try:
                    seen.append(harness.pixel(self.x, self.left + 45, self.top + 75))
                except AssertionError:
                    pass
                time.sleep(0.02)

        poller = threading.Thread(target=poll, daemon=True)
        poller.start()
        self.addCleanup(poller.join, 10)
        self.addCleanup(stop.set)
        harness.xdotool(self.x, "mousemove", self.left + 690, self.top + 690, "key", "c",
                        "mousemove", self.left + 45, self.top + 75, "click", 1, "key", "c")
        self.assertTrue(harness.wait_until(lambda: BLACK in seen),
                        "the clicked cell (1, 2) was never seen black")
        # The second load then clears it.
        self.assertTrue(harness.wait_until(lambda: seen[-1] == WHITE))
        stop.set()
        harness.close_window(self.x, self.wid)
        self.assertEqual(self.p.wait(), 0, self.p.describe())
        self.assertEqual(self.p.stderr_text(), "")


if __name__ == "__main__":
    unittest.main()
