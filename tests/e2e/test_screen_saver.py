"""The screen saver while a game's window shows: neither program runs on a timer, so a window
left open must not keep the screen from blanking or locking. On a private Xvfb server whose
screen saver comes on after a second without input, the saver comes on beside each program's
window, and stays off when the player's environment asks SDL to hold it off
(SDL_VIDEO_ALLOW_SCREENSAVER=0), which the programs leave to win.
"""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

TORUS = os.environ.get("LIFE_TORUS_LIFE", "")
BOUNDED = os.environ.get("LIFE_BOUNDED_LIFE", "")
WHITE = (255, 255, 255)
# The server's screen saver timeout, in seconds.
TIMEOUT = 1

# Each program, and a spot of its first frame that shows white, in its window: torus_life's
# menu, and bounded_life's first cell.
PROGRAMS = [("torus_life", TORUS, (5, 5)), ("bounded_life", BOUNDED, (14, 14))]


def first_frame(x, pid, spot):
    """Whether the window of process pid shows white at spot, in the window's pixels. A window
    found while SDL makes it anew can be gone by the time its place is asked for: not yet."""
    try:
        left, top, _, _ = harness.window_geometry(x, harness.find_window(x, pid=pid))
        return harness.pixel(x, left + spot[0], top + spot[1]) == WHITE
    except AssertionError:
        return False


class ScreenSaver(unittest.TestCase):
    def show(self, program, spot, allow):
        """Starts program on a fresh Xvfb with SDL_VIDEO_ALLOW_SCREENSAVER set to allow (None:
        unset), waits for its first frame, then sets the saver's timeout, which starts the
        count of idle time from a moment the window shows. Returns the X server and the
        program."""
        x = harness.start_xvfb(1024, 768)
        self.addCleanup(harness.stop_xvfb, x)
        x.env.pop("SDL_VIDEO_ALLOW_SCREENSAVER", None)
        if allow is not None:
            x.env["SDL_VIDEO_ALLOW_SCREENSAVER"] = allow
        cwd = harness.temp_dir("saver-")
        self.addCleanup(shutil.rmtree, cwd, ignore_errors=True)
        p = harness.start_program(x, [program], cwd)
        self.addCleanup(p.kill)
        shown = harness.wait_until(lambda: first_frame(x, p.pid, spot))
        self.assertTrue(shown, "no first frame\n" + p.describe())
        harness.set_screen_saver(x, TIMEOUT)
        return x, p

    def test_comes_on_while_a_window_shows(self):
        for name, program, spot in PROGRAMS:
            for allow in [None, "1"]:
                with self.subTest(program=name, SDL_VIDEO_ALLOW_SCREENSAVER=allow):
                    if not program:
                        self.skipTest("%s is not part of this build" % name)
                    x, p = self.show(program, spot, allow)
                    seen = harness.wait_until(lambda: harness.screen_saver(x)[0] == "on")
                    self.assertTrue(seen, "the saver is %s %d ms after the last input"
                                    % harness.screen_saver(x))
                    self.assertTrue(p.running(), "the window is gone\n" + p.describe())

    def test_stays_off_when_the_environment_holds_it_off(self):
        for name, program, spot in PROGRAMS:
            with self.subTest(program=name):
                if not program:
                    self.skipTest("%s is not part of this build" % name)
                x, p = self.show(program, spot, "0")
                # The server turns the saver on once the idle time passes the timeout: at
                # three times the timeout, a saver still off was held off.
                idle = harness.wait_until(
                    lambda: harness.screen_saver(x)[1] >= 3000 * TIMEOUT)
                self.assertTrue(idle, "no %d s without input" % (3 * TIMEOUT))
                self.assertEqual(harness.screen_saver(x)[0], "off")
                self.assertTrue(p.running(), "the window is gone\n" + p.describe())


if __name__ == "__main__":
    unittest.main(verbosity=2)
