"""The end-to-end tooling itself, on a plain window of xhelper's: if these fail, the program
tests' failures say nothing about the programs."""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

XHELPER = os.environ.get("LIFE_XHELPER", "")
COLOUR = (0x33, 0x66, 0x99)


class Harness(unittest.TestCase):
    def setUp(self):
        self.x = harness.start_xvfb(640, 480)
        self.addCleanup(harness.stop_xvfb, self.x)
        self.dir = harness.temp_dir("harness-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def start_probe(self):
        p = harness.start_program(
            self.x, [XHELPER, "window", "harness-probe", "200", "100", "336699"], self.dir)
        self.addCleanup(p.kill)
        self.assertTrue(p.wait_for_stdout("mapped"), p.describe())
        return p

    def test_window_input_picture_and_close(self):
        p = self.start_probe()
        wid = harness.find_window(self.x, pid=p.pid, name="^harness-probe$")
        self.assertEqual(harness.window_geometry(self.x, wid), (0, 0, 200, 100))

        self.assertEqual(harness.pixel(self.x, 10, 10), COLOUR)
        self.assertEqual(harness.pixel(self.x, 199, 99), COLOUR)
        self.assertEqual(harness.pixel(self.x, 200, 99), (0, 0, 0), "root is black")

        # A wait for a picture reports what it saw, whether its colour came or not.
        cases = [((10, 10), COLOUR, (True, COLOUR)),
                 ((10, 10), lambda c: c != (0, 0, 0), (True, COLOUR)),
                 ((200, 99), COLOUR, (False, (0, 0, 0)))]
        for where, wanted, result in cases:
            self.assertEqual(harness.wait_for_pixel(self.x, where, wanted, timeout=0.2), result,
                             where)

        shot = os.path.join(self.dir, "shot.png")
        harness.screenshot(self.x, shot)
        img = harness.read_png(shot)
        self.assertEqual((img.width, img.height), (640, 480))
        for where, want in [((0, 0), COLOUR), ((199, 99), COLOUR), ((200, 0), (0, 0, 0)),
                            ((0, 100), (0, 0, 0)), ((639, 479), (0, 0, 0))]:
            self.assertEqual(harness.png_pixel(img, *where), want, where)

        harness.xdotool(self.x, "mousemove", 20, 30, "click", 3)
        self.assertTrue(p.wait_for_stdout("button 3 20 30"), p.describe())
        harness.xdotool(self.x, "key", "s")
        self.assertTrue(p.wait_for_stdout("key s"), p.describe())

        harness.close_window(self.x, wid)
        self.assertEqual(p.wait(), 0, p.describe())
        self.assertEqual(p.stdout_lines()[-1], "closed")

    def test_window_watch_sees_a_window_shown_and_nothing_without_one(self):
        quiet = harness.WindowWatch(self.x)
        self.assertEqual(quiet.stop(), [])
        watch = harness.WindowWatch(self.x)
        p = self.start_probe()
        wid = harness.find_window(self.x, pid=p.pid, name="^harness-probe$")
        seen = watch.stop()
        self.assertIn("created %d" % wid, seen)
        self.assertIn("mapped %d" % wid, seen)

    def test_servers_side_by_side_have_their_own_display_and_size(self):
        other = harness.start_xvfb(320, 200)
        self.addCleanup(harness.stop_xvfb, other)
        self.assertNotEqual(other.display, self.x.display)
        shot = os.path.join(self.dir, "other.png")
        harness.screenshot(other, shot)
        img = harness.read_png(shot)
        self.assertEqual((img.width, img.height), (320, 200))

    def test_stuck_program_is_killed_and_fails(self):
        p = harness.start_program(self.x, ["sleep", "60"], self.dir)
        self.addCleanup(p.kill)
        with self.assertRaises(AssertionError):
            p.wait(timeout=0.5)
        self.assertFalse(p.running())

    def test_missing_window_fails_within_its_timeout(self):
        with self.assertRaises(AssertionError):
            harness.find_window(self.x, name="^no such window$", timeout=1)

    def test_closing_a_missing_window_fails(self):
        with self.assertRaises(AssertionError):
            harness.close_window(self.x, 0x7fffff)


if __name__ == "__main__":
    unittest.main(verbosity=2)
