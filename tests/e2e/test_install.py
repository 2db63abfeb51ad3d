"""The installed programs: cmake --install of this build into a fresh prefix, the files it
lays down (programs, images, the font as a link, desktop entries, icons, manual pages), desktop-file-validate
on both entries, and the torus_life launcher run under Xvfb from a fresh HOME: it plays in the
player's data folder, or in the current folder when that has a Res/ of its own.
"""

import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

BUILD = os.environ.get("LIFE_BUILD_DIR", "")
CMAKE = os.environ.get("LIFE_CMAKE", "cmake")
SOURCE = os.environ.get("LIFE_SOURCE_DIR", "")
FONT = os.environ.get("LIFE_FONT_FILE", "")
SAVED = "Saved map to map.txt"
IMAGES = ["title.png", "playButton.png", "column.png", "background.png"]


def desktop_entry(path):
    """The key=value lines of a desktop entry's main group, as a dict."""
    with open(path, encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


SCRATCH = None
PREFIX = None


def setUpModule():
    """One installation for every test here, into a prefix of its own."""
    global SCRATCH, PREFIX
    if not BUILD:
        raise unittest.SkipTest("LIFE_BUILD_DIR does not name the build")
    SCRATCH = harness.temp_dir("install-")
    PREFIX = os.path.join(SCRATCH, "prefix")
    done = subprocess.run([CMAKE, "--install", BUILD, "--prefix", PREFIX], capture_output=True,
                          timeout=120)
    if done.returncode != 0:
        raise AssertionError("cmake --install failed: %s" % done.stderr.decode())


def tearDownModule():
    if SCRATCH:
        shutil.rmtree(SCRATCH, ignore_errors=True)


class Installed(unittest.TestCase):
    def path(self, *parts):
        return os.path.join(PREFIX, *parts)

    def test_programs_images_font_icons_and_manual_pages(self):
        for program in ["bin/torus_life", "bin/bounded_life", "bin/life_convert",
                        "libexec/torus_life/torus_life"]:
            self.assertTrue(os.access(self.path(program), os.X_OK), program)
        res = self.path("share", "torus_life", "Res")
        for name in IMAGES:
            with open(os.path.join(res, name), "rb") as got, \
                    open(os.path.join(SOURCE, "Res", name), "rb") as want:
                self.assertEqual(got.read(), want.read(), name)
        font = os.path.join(res, "Roboto-Black.ttf")
        self.assertTrue(os.path.islink(font), "the font is a link, not a copy")
        self.assertEqual(os.readlink(font), FONT)
        self.assertTrue(os.path.isfile(self.path("share", "man", "man1", "life_convert.1.gz")))
        for program in ["torus_life", "bounded_life"]:
            self.assertTrue(os.path.isfile(self.path("share", "man", "man1", program + ".1.gz")))
            icon = harness.read_png(self.path("share", "icons", "hicolor", "256x256", "apps",
                                              program + ".png"))
            self.assertEqual((icon.width, icon.height), (256, 256), program)

    def test_desktop_entries_validate_and_start_the_installed_commands(self):
        # torus_life opens the file a file manager hands it.
        entries = {"torus_life": ("false", "torus_life %f"),
                   "bounded_life": ("true", "bounded_life")}
        for program, (terminal, command) in entries.items():
            with self.subTest(program=program):
                path = self.path("share", "applications", program + ".desktop")
                done = subprocess.run(["desktop-file-validate", path], capture_output=True,
                                      timeout=30)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertEqual(done.stdout + done.stderr, b"")
                entry = desktop_entry(path)
                self.assertEqual(entry["Exec"], command)
                self.assertNotIn("MimeType", entry, "*.rle is also an image type")
                self.assertEqual(entry["Icon"], program)
                self.assertEqual(entry["Terminal"], terminal)
                self.assertTrue(os.access(self.path("bin", program), os.X_OK))


class Launcher(unittest.TestCase):
    """bin/torus_life started from a fresh HOME, on a 1920x1080 screen."""

    def setUp(self):
        self.prefix = PREFIX
        self.background = harness.read_png(os.path.join(SOURCE, "Res", "background.png"))
        self.x = harness.start_xvfb(1920, 1080)
        self.addCleanup(harness.stop_xvfb, self.x)
        self.home = harness.temp_dir("home-")
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        self.x.env["HOME"] = self.home
        self.x.env.pop("XDG_DATA_HOME", None)
        self.cwd = os.path.join(self.home, "somewhere")
        os.mkdir(self.cwd)

    def play_and_save(self, args=()):
        """Starts the launcher in self.cwd with args, waits for the menu, starts a game, saves,
        quits."""
        p = harness.start_program(
            self.x, [os.path.join(self.prefix, "bin", "torus_life")] + list(args), self.cwd)
        self.addCleanup(p.kill)
        # The menu's white fill; then, after a key, the game's background right of the board.
        menu = harness.wait_until(lambda: harness.pixel(self.x, 5, 5) == (255, 255, 255))
        self.assertTrue(menu, "no menu\n" + p.describe())
        wid = harness.find_window(self.x, pid=p.pid)
        harness.xdotool(self.x, "windowfocus", wid)
        harness.xdotool(self.x, "key", "space")
        sky = self.background.rgb[(5 * self.background.width + 1900) * 3:][:3]
        game = harness.wait_until(lambda: harness.pixel(self.x, 1900, 5) == tuple(sky))
        self.assertTrue(game, "no game screen\n" + p.describe())
        harness.xdotool(self.x, "key", "s")
        self.assertTrue(p.wait_for_stdout(SAVED), p.describe())
        harness.xdotool(self.x, "key", "x")
        self.assertEqual(p.wait(), 0, p.describe())

    def assert_empty_map(self, folder):
        with open(os.path.join(folder, "map.txt")) as f:
            self.assertEqual(f.read(), "0 " * 20 + "\n" + ("0 " * 20 + "\n") * 19)

    def test_plays_in_the_players_data_folder(self):
        self.play_and_save()
        data = os.path.join(self.home, ".local", "share", "torus_life")
        self.assert_empty_map(data)
        self.assertEqual(os.path.realpath(os.path.join(data, "Res")),
                         os.path.realpath(os.path.join(self.prefix, "share", "torus_life", "Res")))
        self.assertEqual(os.listdir(self.cwd), [])

    def test_follows_XDG_DATA_HOME_and_keeps_a_Res_of_the_players_own(self):
        data_home = os.path.join(self.home, "data")
        self.x.env["XDG_DATA_HOME"] = data_home
        data = os.path.join(data_home, "torus_life")
        shutil.copytree(os.path.join(self.prefix, "share", "torus_life", "Res"),
                        os.path.join(data, "Res"), symlinks=True)
        self.play_and_save()
        self.assert_empty_map(data)
        self.assertFalse(os.path.islink(os.path.join(data, "Res")), "the player's Res is kept")
        self.assertFalse(os.path.exists(os.path.join(self.home, ".local")))

    def test_opens_a_pattern_named_from_the_folder_it_was_started_in(self):
        # The game plays in the data folder; the name is relative to somewhere/.
        os.mkdir(os.path.join(self.cwd, "my patterns"))
        with open(os.path.join(self.cwd, "my patterns", "glider.rle"), "w") as f:
            f.write("#C a glider\nx = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n")
        data = os.path.join(self.home, ".local", "share", "torus_life")
        for args in (["my patterns/glider.rle"], ["--", "my patterns/glider.rle"]):
            with self.subTest(args=args):
                self.play_and_save(args)
                with open(os.path.join(data, "map.txt")) as f:
                    rows = f.read().splitlines()
                os.remove(os.path.join(data, "map.txt"))
                live = [(r, c) for r, row in enumerate(rows)
                        for c, v in enumerate(row.split()) if v == "1"]
                self.assertEqual(live, [(8, 9), (9, 10), (10, 8), (10, 9), (10, 10)])
                self.assertEqual(sorted(os.listdir(self.cwd)), ["my patterns"])

    def test_plays_in_a_folder_with_its_own_Res(self):
        shutil.copytree(os.path.join(SOURCE, "Res"), os.path.join(self.cwd, "Res"))
        self.play_and_save()
        self.assert_empty_map(self.cwd)
        self.assertFalse(os.path.exists(os.path.join(self.home, ".local")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
