"""Both programs natively on Wayland (a private headless sway, tests/e2e/wayland.py) with real
key and pointer input from wlinput, against the same sequence run on Xvfb in the same test:
the same menu and game pictures at 1920x1080 and 3840x2160, the same cells under clicks at
the board's corners and across its wrap, the same map.txt byte for byte, the same exit status,
and bounded_life's traces line for line (window events aside: each display server sends its
own). Each program is checked to be a Wayland window (xdg-shell, of its own pid: there is no
DISPLAY and no Xwayland) that takes no idle inhibitor, so the screen saver may still start.
"""

import os
import shutil
import sys
import types
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import test_bounded  # noqa: E402
import test_torus  # noqa: E402
import wayland  # noqa: E402

TORUS = os.environ.get("LIFE_TORUS_LIFE", "")
BOUNDED = os.environ.get("LIFE_BOUNDED_LIFE", "")
SIDE = 21   # the menu's 20, Up, Up, Down
# A level of side 2 with its live cells on the diagonal.
LEVEL = "2\n1 0\n0 1\n"


def x_screen(x, folder):
    """The sequences' view of an Xvfb screen: xdotool's input, xhelper's pictures."""
    shots = [0]

    def shot():
        shots[0] += 1
        path = os.path.join(folder, "x-shot%d.png" % shots[0])
        harness.screenshot(x, path)
        return harness.read_png(path)

    def window(pid):
        wid = harness.find_window(x, pid=pid)
        return harness.window_geometry(x, wid)

    return types.SimpleNamespace(
        name="X", env=x.env, width=x.width, height=x.height,
        keys=lambda *names: harness.xdotool(x, "key", *names),
        hold=lambda name: harness.xdotool(x, "keydown", name),
        release=lambda name: harness.xdotool(x, "keyup", name),
        move=lambda px, py: harness.xdotool(x, "mousemove", px, py),
        click=lambda px, py, button=1: harness.xdotool(x, "mousemove", px, py, "click", button),
        pixel=lambda px, py: harness.pixel(x, px, py), shot=shot, window=window,
        close=lambda pid: harness.close_window(x, harness.find_window(x, pid=pid)),
        shown=lambda program: None)


def wayland_screen(w, test):
    """The sequences' view of the headless sway: wlinput's input, grim's pictures; shown(p)
    checks the program's window as the compositor sees it."""
    def window(pid):
        rect = wayland.view_of(w, pid)["rect"]
        return rect["x"], rect["y"], rect["width"], rect["height"]

    def shown(program):
        view = wayland.view_of(w, program.pid)
        test.assertEqual((view["shell"], view["focused"]), ("xdg_shell", True),
                         "a Wayland window with the keyboard's focus: %r" % view)
        test.assertEqual((view["inhibit_idle"], view["idle_inhibitors"]["application"]),
                         (False, "none"), "the window holds the screen saver off: %r" % view)

    return types.SimpleNamespace(
        name="Wayland", env=w.env, width=w.width, height=w.height,
        keys=lambda *names: wayland.keys(w, *names),
        hold=lambda name: wayland.hold(w, name), release=lambda name: wayland.release(w, name),
        move=lambda px, py: wayland.move(w, px, py),
        click=lambda px, py, button=1: wayland.click(w, px, py, button),
        pixel=lambda px, py: wayland.pixel(w, px, py), shot=lambda: wayland.screenshot(w),
        window=window, close=lambda pid: wayland.close_view(w, pid), shown=shown)


def crop(img, left, top, width, height):
    """The pixels of a rectangle of a picture, as bytes."""
    return b"".join(img.rgb[3 * ((top + row) * img.width + left):
                            3 * ((top + row) * img.width + left + width)]
                    for row in range(height))


def differences(a, b, width):
    """A short account of where two same-sized pictures (bytes, width pixels a row) differ."""
    spots = [i // 3 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]]
    return "%d pixels differ, first at %s" % (
        len(spots), [(i % width, i // width) for i in spots[:5]])


class WaylandCase(unittest.TestCase):
    """The screen size, a fresh folder per run, both screens; run_on(sequence) runs one
    sequence on Xvfb and on sway and returns both records."""

    WIDTH, HEIGHT = 1920, 1080

    def setUp(self):
        missing = wayland.available()
        if missing:
            self.skipTest(missing)
        self.scratch = harness.temp_dir("wayland-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def run_on(self, sequence):
        records = {}
        for name in ("X", "Wayland"):
            cwd = os.path.join(self.scratch, name)
            os.mkdir(cwd)
            if name == "X":
                server = harness.start_xvfb(self.WIDTH, self.HEIGHT)
                self.addCleanup(harness.stop_xvfb, server)
                screen = x_screen(server, self.scratch)
            else:
                server = wayland.start_sway(self.WIDTH, self.HEIGHT)
                self.addCleanup(wayland.stop_sway, server)
                screen = wayland_screen(server, self)
            records[name] = sequence(screen, cwd)
        return records["X"], records["Wayland"]

    def start(self, screen, argv, cwd):
        program = harness.start_program(screen, argv, cwd)
        self.addCleanup(program.kill)
        return program

    def wait_for_pixel(self, screen, program, where, wanted, what):
        matches = wanted if callable(wanted) else (lambda colour: colour == tuple(wanted))
        seen = [None]

        def shows():
            seen[0] = screen.pixel(*where)
            return matches(seen[0])

        self.assertTrue(harness.wait_until(shows), "%s: %s never showed at %s (last %s)\n%s" % (
            screen.name, what, where, seen[0], program.describe()))

    def shot_when(self, screen, matches):
        taken = []

        def take():
            taken.append(screen.shot())
            return matches(taken[-1])

        harness.wait_until(take)
        return taken[-1]

    def assert_same_pictures(self, x_shots, wayland_shots, width):
        for what in x_shots:
            with self.subTest(picture=what):
                self.assertTrue(x_shots[what] == wayland_shots[what],
                                "%s: %s" % (what, differences(x_shots[what], wayland_shots[what],
                                                              width)))


class TorusLife(WaylandCase):
    def board(self):
        """(cell, x0): the cells' side and the board's left edge on this screen."""
        cell = self.HEIGHT // SIDE
        return cell, self.WIDTH // 2 - cell * SIDE // 2

    def test_menu_game_clicks_save_and_x_as_on_x(self):
        if not TORUS:
            self.skipTest("torus_life is not part of this build")
        cell, x0 = self.board()
        edge = cell * SIDE - 1
        # The four corners, neighbours of one another across the wrap (a block there), and a
        # blinker across the left and right edges on row 10: the step turns it upright on
        # column 0 and leaves the block.
        corners = [(0, 0), (0, SIDE - 1), (SIDE - 1, 0), (SIDE - 1, SIDE - 1)]
        flat = [(10, SIDE - 1), (10, 0), (10, 1)]
        upright = [(9, 0), (10, 0), (11, 0)]
        clicks = ([(x0, 0), (x0 + edge, 0), (x0, edge), (x0 + edge, edge),
                   (x0 - 1, 10), (x0 + edge + 1, 10)] +     # one pixel left and right of it
                  [(x0 + cell * col + cell // 2, cell * row + cell // 2) for row, col in flat])
        stepped = test_torus.picture_with(SIDE, corners + upright)

        def sequence(screen, cwd):
            test_torus.make_res(cwd)
            p = self.start(screen, [TORUS], cwd)
            self.wait_for_pixel(screen, p, (self.WIDTH // 2, self.HEIGHT // 2 - 50),
                                test_torus.TITLE, "the menu's title")
            screen.shown(p)
            shots = {"menu": screen.shot().rgb}
            screen.keys("Up", "Up", "Down", "space")
            self.wait_for_pixel(screen, p, (x0 - 1, self.HEIGHT - 1), test_torus.BACKGROUND,
                                "the game's background")
            for px, py in clicks:
                screen.click(px, py)
            maps = [self.save(screen, p, cwd, 1)]
            screen.keys("Right")
            maps.append(self.save(screen, p, cwd, 2))
            table = test_torus.TorusCase.board_table(SIDE, cell, x0, stepped)
            shots["game"] = self.shot_when(
                screen, lambda img: not test_torus.TorusCase.pixel_mismatches(img, table)).rgb
            screen.shown(p)
            screen.keys("x")
            return {"maps": maps, "status": p.wait(), "stdout": p.stdout_lines(),
                    "stderr": p.stderr_text(), "shots": shots}

        on_x, on_wayland = self.run_on(sequence)
        expected_maps = [test_torus.map_text(test_torus.picture_with(SIDE, corners + flat)),
                         test_torus.map_text(stepped)]
        self.assertEqual(on_x["maps"], expected_maps)
        for what in ("maps", "status", "stdout", "stderr"):
            self.assertEqual(on_wayland[what], on_x[what], what)
        self.assertEqual(on_wayland["status"], 0)
        self.assert_same_pictures(on_x["shots"], on_wayland["shots"], self.WIDTH)

    def save(self, screen, program, cwd, count):
        """Presses s and returns map.txt once the count-th confirmation has come."""
        screen.keys("s")
        done = harness.wait_until(
            lambda: program.stdout_lines().count(test_torus.SAVED) >= count)
        self.assertTrue(done, "%s: no confirmation of save %d\n%s"
                        % (screen.name, count, program.describe()))
        with open(os.path.join(cwd, "map.txt"), "rb") as f:
            return f.read().decode()


class TorusLife2160(TorusLife):
    WIDTH, HEIGHT = 3840, 2160


class Keyboard(WaylandCase):
    def start_menu(self, screen, cwd):
        test_torus.make_res(cwd)
        p = self.start(screen, [TORUS], cwd)
        self.wait_for_pixel(screen, p, (self.WIDTH // 2, self.HEIGHT // 2 - 50),
                            test_torus.TITLE, "the menu's title")
        return p

    def test_a_held_key_repeats_as_on_x(self):
        if not TORUS:
            self.skipTest("torus_life is not part of this build")

        def size_text(screen):
            # The menu's side, drawn just above five sixths of the height.
            return crop(screen.shot(), 0, self.HEIGHT * 5 // 6 - 140, self.WIDTH, 140)

        def sequence(screen, cwd):
            p = self.start_menu(screen, cwd)
            seen = {size_text(screen)}
            # Up held: the side grows by one a repeat, each a new picture of it. Three new
            # ones are one press and at least two repeats.
            screen.hold("Up")
            grew = harness.wait_until(lambda: seen.add(size_text(screen)) or len(seen) > 3)
            screen.release("Up")
            self.assertTrue(grew, "%s: Up held showed %d sides\n%s"
                            % (screen.name, len(seen), p.describe()))
            screen.keys("space")
            self.wait_for_pixel(screen, p, (0, self.HEIGHT - 1),
                                lambda colour: colour != test_torus.WHITE, "the game")
            screen.keys("s")
            self.assertTrue(harness.wait_until(lambda: test_torus.SAVED in p.stdout_lines()),
                            p.describe())
            with open(os.path.join(cwd, "map.txt")) as f:
                side = len(f.read().splitlines())
            screen.keys("x")
            return side, p.wait()

        for name, (side, status) in zip(["X", "Wayland"], self.run_on(sequence)):
            self.assertEqual(status, 0, name)
            self.assertGreaterEqual(side, 23, "%s: the side after Up held" % name)

    def test_keys_reach_a_window_started_while_another_has_the_focus(self):
        # As from a terminal: another window has the keyboard when the game starts. Only on
        # Wayland: a bare X server gives the keyboard to the window under the pointer.
        if not TORUS or not BOUNDED:
            self.skipTest("torus_life or bounded_life is not part of this build")
        w = wayland.start_sway(self.WIDTH, self.HEIGHT)
        self.addCleanup(wayland.stop_sway, w)
        screen = wayland_screen(w, self)
        other = self.start(screen, [BOUNDED], self.scratch)
        self.assertTrue(harness.wait_until(lambda: wayland.view_of(w, other.pid)["focused"]))
        cwd = os.path.join(self.scratch, "run")
        os.mkdir(cwd)
        p = self.start_menu(screen, cwd)
        screen.shown(p)
        screen.keys("space")
        self.wait_for_pixel(screen, p, (0, self.HEIGHT - 1), test_torus.COLUMN, "the game")
        screen.keys("x")
        self.assertEqual(p.wait(), 0, p.describe())
        self.assertNotIn("une touche est tapee", other.stdout_lines())


class BoundedLife(WaylandCase):
    def test_clicks_right_and_a_level_trace_as_on_x(self):
        if not BOUNDED:
            self.skipTest("bounded_life is not part of this build")
        clicks = [(45, 75, 1), (300, 300, 3), (599, 599, 2), (29, 29, 1), (650, 650, 1)]
        # The clicks leave (1, 2), (10, 10), (19, 19) and (0, 0) live; none has two
        # neighbours, so the step clears the world.
        expected = (["Appui :%d %d" % (px, py) for px, py, _ in clicks] + ["goo calcul!"] +
                    ["charge niveau.txt...", "2 (0, 0)", "1 (0, 1)", "0 (1, 0)", "0 (1, 1)"] +
                    ["appui sur la croix", "on quitte"])

        def traces(p):
            return [line for line in p.stdout_lines() if line != test_bounded.WINDOW_EVENT]

        def sequence(screen, cwd):
            with open(os.path.join(cwd, "niveau.txt"), "w") as f:
                f.write(LEVEL)
            p = self.start(screen, [BOUNDED], cwd)
            left, top, _, _ = screen.window(p.pid)

            def at(px, py):
                return left + px, top + py

            def window_shot():
                return crop(screen.shot(), left, top, 700, 700)

            self.wait_for_pixel(screen, p, at(14, 14), test_bounded.WHITE, "the first frame")
            # SDL may make the window anew when it makes the renderer, and a compositor may
            # place it once it has its size: the window that shows the frame is the one.
            left, top, width, height = screen.window(p.pid)
            self.assertEqual((width, height), (700, 700), screen.name)
            screen.shown(p)
            shots = {"first": window_shot()}
            for px, py, button in clicks:
                screen.click(*at(px, py), button=button)
            # (0, 0), toggled by the last click that changes the world, shows the frame that
            # holds every click.
            self.wait_for_pixel(screen, p, at(14, 14), test_bounded.BLACK, "cell (0, 0)")
            self.assertTrue(harness.wait_until(lambda: len(traces(p)) >= len(clicks)),
                            p.describe())
            shots["clicked"] = window_shot()
            # The keyboard goes to the window under the pointer on a bare X server.
            screen.move(*at(690, 690))
            screen.keys("Right")
            self.wait_for_pixel(screen, p, at(584, 584), test_bounded.WHITE, "the step")
            screen.keys("c")
            self.wait_for_pixel(screen, p, at(75, 75), test_bounded.BLUE, "the 2 by 2 level")
            shots["level"] = window_shot()
            screen.shown(p)
            screen.close(p.pid)
            return {"status": p.wait(), "traces": traces(p), "stderr": p.stderr_text(),
                    "shots": shots}

        on_x, on_wayland = self.run_on(sequence)
        self.assertEqual(on_x["traces"], expected)
        for what in ("status", "traces", "stderr"):
            self.assertEqual(on_wayland[what], on_x[what], what)
        self.assertEqual(on_wayland["status"], 0)
        self.assert_same_pictures(on_x["shots"], on_wayland["shots"], 700)


class BoundedLife2160(BoundedLife):
    WIDTH, HEIGHT = 3840, 2160


if __name__ == "__main__":
    unittest.main(verbosity=2)
