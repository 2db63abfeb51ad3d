"""The installed programs: cmake --install of this build into a fresh prefix, the files it
lays down (programs, images, the font as a link, desktop entries, metainfo, icons, manual
pages, clean by mandoc -Tlint, the Life pattern types), desktop-file-validate on both entries, xdg-mime on pattern
files, gio mime on the Life types, and the torus_life launcher run under Xvfb from a fresh
HOME: it plays in the player's data folder, or in the current folder when that has a Res/ of
its own. The launcher's choices of folder and its refusals, with a stand-in for the game. The
uninstall target: it takes back every file and made folder of an install, and the MIME
database and desktop entries' cache it updated. The package of this build: its section.
"""

import gzip
import os
import pty
import shutil
import stat
import subprocess
import sys
import unittest
from xml.etree import ElementTree

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

BUILD = os.environ.get("LIFE_BUILD_DIR", "")
CMAKE = os.environ.get("LIFE_CMAKE", "cmake")
SOURCE = os.environ.get("LIFE_SOURCE_DIR", "")
FONT = os.environ.get("LIFE_FONT_FILE", "")
VERSION = os.environ.get("LIFE_VERSION", "")
SAVED = "Saved map to map.txt"
NOBODY = 65534
IMAGES = ["title.png", "playButton.png", "column.png", "background.png"]


def desktop_entry(path):
    """The key=value lines of a desktop entry's main group, as a dict."""
    with open(path, encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def gio_default(mime_type, env):
    """The desktop entry GIO (gio mime, as GNOME's file manager) opens files of mime_type
    with, or None."""
    done = subprocess.run(["gio", "mime", mime_type], env=dict(env, LC_ALL="C.UTF-8"),
                          capture_output=True, timeout=60)
    first = done.stdout.decode().splitlines()[:1]
    if done.returncode != 0 or not first or not first[0].startswith("Default application"):
        return None
    return first[0].rsplit(": ", 1)[1]


def desktop_env(top, prefix, place):
    """The environment of a player whose desktop sees the share folder of prefix, with a HOME
    and XDG folders of their own under top, empty: the prefix is in XDG_DATA_DIRS (place
    "dirs", as /usr/local is) or is the player's XDG_DATA_HOME (place "home", as ~/.local is).
    Its bin/ is on the PATH, as GIO offers only a program it finds there."""
    env = {"PATH": os.path.join(prefix, "bin") + ":/usr/bin:/bin"}
    for name in ["home", "config", "config-dirs", "data"]:
        os.makedirs(os.path.join(top, name), exist_ok=True)
    env.update(HOME=os.path.join(top, "home"), XDG_CONFIG_HOME=os.path.join(top, "config"),
               XDG_CONFIG_DIRS=os.path.join(top, "config-dirs"))
    share = os.path.join(prefix, "share")
    if place == "dirs":
        env.update(XDG_DATA_HOME=os.path.join(top, "data"), XDG_DATA_DIRS=share + ":/usr/share")
    else:
        env.update(XDG_DATA_HOME=share, XDG_DATA_DIRS="/usr/share")
    return env


def life_types(prefix):
    """The types torus_life's installed desktop entry lists."""
    entry = desktop_entry(os.path.join(prefix, "share", "applications", "torus_life.desktop"))
    return entry["MimeType"].rstrip(";").split(";")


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
                          timeout=harness.WORK_TIMEOUT)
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
        # The games' pages in section 6, the tool's in 1, each naming this version.
        for page in ["man6/torus_life.6.gz", "man6/bounded_life.6.gz", "man1/life_convert.1.gz"]:
            with gzip.open(self.path("share", "man", page), "rt", encoding="utf-8") as f:
                self.assertIn('"game-of-life %s"' % VERSION, f.readline(), page)
            # mandoc's checks at every level, from errors down to style, the date it reads
            # among them.
            done = subprocess.run(["mandoc", "-Tlint", self.path("share", "man", page)],
                                  capture_output=True, timeout=30)
            self.assertEqual((done.returncode, done.stdout + done.stderr), (0, b""), page)
        for program in ["torus_life", "bounded_life"]:
            for side in [48, 64, 128, 256]:
                icon = harness.read_png(self.path("share", "icons", "hicolor",
                                                  "%dx%d" % (side, side), "apps",
                                                  program + ".png"))
                self.assertEqual((icon.width, icon.height), (side, side), program)
        # Only the package, with the games apart from the tool, tells lintian that is meant.
        self.assertFalse(os.path.exists(self.path("share", "lintian")))

    def test_metainfo_validates_and_names_each_game_and_its_entry(self):
        folder = self.path("share", "metainfo")
        names = sorted(os.listdir(folder))
        self.assertEqual(names, ["org.example.game_of_life.bounded_life.metainfo.xml",
                                 "org.example.game_of_life.torus_life.metainfo.xml"])
        done = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic"] +
                              [os.path.join(folder, n) for n in names], capture_output=True,
                              timeout=60)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        for name in names:
            program = name.split(".")[3]
            root = ElementTree.parse(os.path.join(folder, name)).getroot()
            self.assertEqual(root.findtext("launchable"), program + ".desktop")
            self.assertEqual(root.findtext("provides/binary"), program)
            self.assertEqual(root.find("releases/release").get("version"), VERSION)
            self.assertTrue(os.path.isfile(self.path("share", "applications",
                                                     program + ".desktop")))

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
                self.assertEqual(entry["Icon"], program)
                self.assertEqual(entry["Terminal"], terminal)
                self.assertTrue(os.access(self.path("bin", program), os.X_OK))

    def test_pattern_types_are_the_ones_torus_life_lists_and_file_managers_see(self):
        # Every type of the installed MIME package, and only those, in torus_life's entry and
        # its metainfo; bounded_life opens no file.
        tree = ElementTree.parse(self.path("share", "mime", "packages", "game-of-life.xml"))
        name = "{http://www.freedesktop.org/standards/shared-mime-info}mime-type"
        ours = sorted(t.get("type") for t in tree.getroot().iter(name)
                      if t.get("type") != "image/rle")   # told from Life RLE, not opened
        entry = desktop_entry(self.path("share", "applications", "torus_life.desktop"))
        self.assertEqual(sorted(entry["MimeType"].rstrip(";").split(";")), ours)
        self.assertNotIn("MimeType", desktop_entry(
            self.path("share", "applications", "bounded_life.desktop")))
        metainfo = ElementTree.parse(self.path(
            "share", "metainfo", "org.example.game_of_life.torus_life.metainfo.xml"))
        self.assertEqual(sorted(m.text for m in metainfo.iter("mediatype")), ours)
        # The install updated the prefix's database, which xdg-mime reads.
        done = subprocess.run(["bash", os.path.join(SOURCE, "scripts", "check_mime.sh"),
                               self.path("share")], capture_output=True,
                              timeout=harness.WORK_TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


    def test_gio_opens_every_life_type_with_torus_life(self):
        # GIO reads the desktop database the install made (mimeinfo.cache), not the entries.
        types = life_types(PREFIX)
        self.assertIn("application/x-compressed-life-rle", types, "the type of .rle.gz")
        for place in ["dirs", "home"]:
            top = harness.temp_dir("gio-")
            self.addCleanup(shutil.rmtree, top, ignore_errors=True)
            env = desktop_env(top, PREFIX, place)
            for mime_type in types:
                with self.subTest(place=place, type=mime_type):
                    self.assertEqual(gio_default(mime_type, env), "torus_life.desktop")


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


# The game's stand-in: prints the folder it runs in and its arguments, one a line.
STAND_IN = "#!/bin/sh\npwd -P\nfor a in \"$@\"; do echo \"$a\"; done\n"
# notify-send's stand-in: records its arguments, one a line.
NOTIFY = "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >>\"$NOTIFY_LOG\"\n"


class LauncherFolders(unittest.TestCase):
    """The installed launcher, copied into a prefix of its own beside a stand-in for the game:
    where it starts the game, and how it refuses, with no display needed."""

    def setUp(self):
        self.top = harness.temp_dir("launcher-")
        self.addCleanup(shutil.rmtree, self.top, ignore_errors=True)
        prefix = os.path.join(self.top, "prefix")
        self.launcher = os.path.join(prefix, "bin", "torus_life")
        os.makedirs(os.path.dirname(self.launcher))
        shutil.copy(os.path.join(PREFIX, "bin", "torus_life"), self.launcher)
        self.images = os.path.join(prefix, "share", "torus_life", "Res")
        os.makedirs(self.images)
        game = os.path.join(prefix, "libexec", "torus_life", "torus_life")
        os.makedirs(os.path.dirname(game))
        self.write_script(game, STAND_IN)
        tools = os.path.join(self.top, "tools")
        os.mkdir(tools)
        self.write_script(os.path.join(tools, "notify-send"), NOTIFY)
        self.notify_log = os.path.join(self.top, "notify.log")
        self.home = os.path.join(self.top, "home")
        self.cwd = os.path.join(self.top, "somewhere")
        os.makedirs(self.home)
        os.makedirs(self.cwd)
        self.env = {"PATH": tools + ":/usr/bin:/bin", "HOME": self.home,
                    "NOTIFY_LOG": self.notify_log}

    @staticmethod
    def write_script(path, text):
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)

    def run_launcher(self, args=(), env=None, stderr=subprocess.PIPE):
        return subprocess.run([self.launcher] + list(args), cwd=self.cwd, env=env or self.env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=stderr,
                              timeout=30)

    def notified(self):
        return read_text(self.notify_log).splitlines() if os.path.exists(self.notify_log) else []

    def test_plays_in_the_folder_the_environment_names(self):
        default = os.path.join(self.home, ".local", "share", "torus_life")
        absolute = os.path.join(self.top, "data")
        cases = [
            # (XDG_DATA_HOME or None for unset, HOME, the folder the game runs in)
            (None, self.home, default),
            ("", self.home, default),
            (absolute, self.home, os.path.join(absolute, "torus_life")),
            # Relative values are ignored, those that look like options too.
            ("data", self.home, default),
            ("-p", self.home, default),
            ("--version", self.home, default),
            # A HOME that starts with "-" is a folder name like any other.
            (None, "-home", os.path.join(self.cwd, "-home", ".local", "share", "torus_life")),
        ]
        for xdg, home, folder in cases:
            with self.subTest(XDG_DATA_HOME=xdg, HOME=home):
                env = dict(self.env, HOME=home)
                if xdg is not None:
                    env["XDG_DATA_HOME"] = xdg
                done = self.run_launcher(["/a b", "-x"], env)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout.decode().splitlines(),
                                 [os.path.realpath(folder), "/a b", "-x"])
                self.assertEqual(os.readlink(os.path.join(folder, "Res")), self.images)
                self.assertEqual(done.stderr, b"")
                expected = ["-home"] if home == "-home" else []
                self.assertEqual(sorted(os.listdir(self.cwd)), expected)
                shutil.rmtree(os.path.join(self.cwd, "-home"), ignore_errors=True)

    def test_a_folder_with_its_own_Res_plays_there_and_makes_nothing(self):
        os.mkdir(os.path.join(self.cwd, "Res"))
        done = self.run_launcher()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.decode().splitlines(), [os.path.realpath(self.cwd)])
        self.assertEqual(os.listdir(self.home), [])

    def test_help_and_version_need_no_data_folder(self):
        # A file where the data folder's parent should be: no data folder can be made.
        blocker = os.path.join(self.home, ".local")
        with open(blocker, "w") as f:
            f.write("mine\n")
        cwd = os.path.realpath(self.cwd)
        cases = [
            (["--help"], ["--help"]),
            (["-h"], ["-h"]),
            (["--version"], ["--version"]),
            (["a.rle", "--version"], [os.path.join(cwd, "a.rle"), "--version"]),
        ]
        for args, passed in cases:
            for home in [self.home, None]:
                with self.subTest(args=args, HOME=home):
                    env = dict(self.env)
                    if home is None:
                        del env["HOME"]
                    done = self.run_launcher(args, env)
                    self.assertEqual((done.returncode, done.stderr), (0, b""))
                    self.assertEqual(done.stdout.decode().splitlines(), [cwd] + passed)
                    self.assertEqual(read_text(blocker), "mine\n")
                    self.assertEqual(os.listdir(self.cwd), [])
        # After "--" it is a pattern's name, which is played in the data folder.
        done = self.run_launcher(["--", "--help"])
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, b"", "the game must not start")

    def test_the_value_of_size_passes_as_it_is(self):
        home = os.path.realpath(os.path.join(self.home, ".local", "share", "torus_life"))
        cwd = os.path.realpath(self.cwd)
        cases = [
            (["--size", "200", "g.rle"], ["--size", "200", os.path.join(cwd, "g.rle")]),
            (["--size=200", "g.rle"], ["--size=200", os.path.join(cwd, "g.rle")]),
            (["g.rle", "--size", "x"], [os.path.join(cwd, "g.rle"), "--size", "x"]),
            # After "--" both are names of files.
            (["--", "--size", "200"],
             ["--", os.path.join(cwd, "--size"), os.path.join(cwd, "200")]),
        ]
        for args, passed in cases:
            with self.subTest(args=args):
                done = self.run_launcher(args)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertEqual(done.stdout.decode().splitlines(), [home] + passed)

    def test_refusals_say_why_and_keep_the_players_files(self):
        data = os.path.join(self.home, ".local", "share", "torus_life")
        blocker = os.path.join(self.home, ".local")

        def plain_file_at_local():
            with open(blocker, "w") as f:
                f.write("mine\n")

        def res_file():
            os.makedirs(data)
            with open(os.path.join(data, "Res"), "w") as f:
                f.write("my notes\n")

        def res_fifo():
            os.makedirs(data)
            os.mkfifo(os.path.join(data, "Res"))

        not_ours = ("%s/Res is neither a folder nor a link; move it away so that the images "
                    "can be linked there" % data)
        cases = [
            ("a file where the data folder's parent should be", plain_file_at_local, blocker,
             "cannot make the data folder %s: Not a directory" % data),
            ("Res is a plain file", res_file, os.path.join(data, "Res"), not_ours),
            ("Res is a FIFO", res_fifo, os.path.join(data, "Res"), not_ours),
        ]
        for name, make, kept, message in cases:
            with self.subTest(name):
                if os.path.isdir(blocker):
                    shutil.rmtree(blocker)
                elif os.path.lexists(blocker):
                    os.remove(blocker)
                make()
                before = os.lstat(kept)
                content = None if stat.S_ISFIFO(before.st_mode) else read_text(kept)
                done = self.run_launcher()
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stderr.decode(), "torus_life: %s\n" % message)
                self.assertEqual(done.stdout, b"", "the game must not start")
                # Started where nobody reads standard error, the message is shown too.
                self.assertEqual(self.notified()[-2:], ["Torus Life cannot start", message])
                after = os.lstat(kept)
                self.assertEqual((after.st_mode, after.st_ino), (before.st_mode, before.st_ino))
                if content is not None:
                    self.assertEqual(read_text(kept), content)
                # From a terminal, standard error is enough.
                os.remove(self.notify_log)
                primary, secondary = pty.openpty()
                try:
                    done = self.run_launcher(stderr=secondary)
                finally:
                    os.close(secondary)
                    os.close(primary)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(self.notified(), [])
                # Without notify-send, standard error alone.
                done = self.run_launcher(env=dict(self.env, PATH="/usr/bin:/bin"))
                self.assertEqual((done.returncode, done.stderr.decode()),
                                 (1, "torus_life: %s\n" % message))


class DefaultBuildPackage(unittest.TestCase):
    """cpack -G DEB on this build, whose games are in bin beside the tool: the package is not
    of section games, which lintian keeps for packages with games in /usr/games."""

    def test_section_follows_the_games_folder_and_lintian_finds_no_error(self):
        top = harness.temp_dir("cpack-")
        self.addCleanup(shutil.rmtree, top, ignore_errors=True)
        done = subprocess.run(["cpack", "-G", "DEB", "--config",
                               os.path.join(BUILD, "CPackConfig.cmake"), "-B", top],
                              capture_output=True, timeout=harness.WORK_TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        deb = [os.path.join(top, n) for n in os.listdir(top) if n.endswith(".deb")]
        self.assertEqual(len(deb), 1, os.listdir(top))
        section = subprocess.run(["dpkg-deb", "-f", deb[0], "Section"], capture_output=True,
                                 timeout=30)
        self.assertEqual(section.stdout.decode(), "misc\n")
        files = subprocess.run(["dpkg-deb", "-c", deb[0]], capture_output=True, timeout=30)
        self.assertIn(" ./usr/bin/torus_life", files.stdout.decode())
        self.assertNotIn("/usr/share/lintian/", files.stdout.decode(), "nothing to override")
        # This build has no hardening flags, which lintian notes as information; no error.
        report = subprocess.run(["lintian", "-EI", "--pedantic", deb[0]], capture_output=True,
                                timeout=harness.WORK_TIMEOUT).stdout.decode()
        self.assertEqual([t for t in report.splitlines() if t.startswith("E: ")], [], report)


MINE_MIME = """<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="text/x-mine"><comment>Mine</comment><glob pattern="*.mine"/></mime-type>
</mime-info>
"""
MINE_DESKTOP = ("[Desktop Entry]\nType=Application\nName=Mine\nExec=true %f\n"
                "MimeType=text/x-mine;\n")
LIFE_GLOBS = {"*.rle", "*.cells", "*.lif", "*.life", "*.mc", "*.rle.gz", "*.cells.gz",
              "*.lif.gz", "*.life.gz", "*.mc.gz"}


class Uninstall(unittest.TestCase):
    """cmake --build BUILD --target uninstall after an install into a prefix that already holds
    some of the player's own: everything the install made goes, the rest stays."""

    @staticmethod
    def globs(mime):
        """The globs of every type in the MIME database in folder mime but image/rle's."""
        with open(os.path.join(mime, "globs")) as f:
            return {line.rstrip("\n").split(":", 1)[1] for line in f
                    if not line.startswith("#") and not line.startswith("image/rle:")}

    def tree(self, top):
        found = set()
        for folder, dirs, files in os.walk(top):
            for name in dirs + files:
                found.add(os.path.relpath(os.path.join(folder, name), top))
        return found

    def test_takes_back_every_file_and_made_folder(self):
        top = harness.temp_dir("uninstall-")
        self.addCleanup(shutil.rmtree, top, ignore_errors=True)
        prefix = os.path.join(top, "prefix")
        # An entry of the player's own, in the desktop database: the uninstall makes that
        # again without torus_life.
        applications = os.path.join(prefix, "share", "applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "mine.desktop"), "w") as f:
            f.write(MINE_DESKTOP)
        subprocess.run(["update-desktop-database", applications], capture_output=True,
                       timeout=60, check=True)
        cache = read_text(os.path.join(applications, "mimeinfo.cache"))
        player = harness.temp_dir("player-")
        self.addCleanup(shutil.rmtree, player, ignore_errors=True)
        env = desktop_env(player, prefix, "dirs")
        self.assertEqual(gio_default("text/x-mine", env), "mine.desktop")
        os.makedirs(os.path.join(prefix, "share", "metainfo"))  # empty, and the player's
        # A MIME database of the player's own: the install adds the Life types to it, the
        # uninstall makes it again without them.
        mime = os.path.join(prefix, "share", "mime")
        os.makedirs(os.path.join(mime, "packages"))
        with open(os.path.join(mime, "packages", "mine.xml"), "w") as f:
            f.write(MINE_MIME)
        subprocess.run(["update-mime-database", mime], capture_output=True, timeout=60,
                       check=True)
        before = self.tree(prefix)
        # Twice into the same place: the second install makes no folder, and must not forget
        # those the first one made.
        for _ in range(2):
            done = subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix],
                                  capture_output=True, timeout=harness.WORK_TIMEOUT)
            self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(os.path.islink(os.path.join(prefix, "share", "torus_life", "Res",
                                                    "Roboto-Black.ttf")))
        self.assertEqual(self.globs(mime), {"*.mine"} | LIFE_GLOBS)
        self.assertEqual(gio_default("application/x-life-rle", env), "torus_life.desktop")
        self.assertEqual(gio_default("text/x-mine", env), "mine.desktop")
        done = subprocess.run([CMAKE, "--build", BUILD, "--target", "uninstall"],
                              capture_output=True, timeout=harness.WORK_TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(self.tree(prefix), before)
        self.assertEqual(self.globs(mime), {"*.mine"})
        self.assertEqual(read_text(os.path.join(applications, "mimeinfo.cache")), cache)
        self.assertEqual(gio_default("text/x-mine", env), "mine.desktop")
        self.assertNotEqual(gio_default("application/x-life-rle", env), "torus_life.desktop")
        # A prefix the install made goes too, once empty, its MIME database with it.
        fresh = os.path.join(top, "fresh", "prefix")
        done = subprocess.run([CMAKE, "--install", BUILD, "--prefix", fresh],
                              capture_output=True, timeout=harness.WORK_TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stderr)
        done = subprocess.run([CMAKE, "--build", BUILD, "--target", "uninstall"],
                              capture_output=True, timeout=harness.WORK_TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(os.listdir(top), ["prefix"])

    def test_a_file_it_cannot_remove_stops_it_naming_who_installed(self):
        """Root: an install root made (as with sudo cmake --install) taken back by nobody; the
        error names root and the command with sudo. Another user: the user's own install under
        a folder made read-only; the error names no other user."""
        top = harness.temp_dir("uninstall-")
        self.addCleanup(shutil.rmtree, top, ignore_errors=True)
        os.chmod(top, 0o755)
        prefix = os.path.join(top, "prefix")
        os.makedirs(os.path.join(prefix, "bin"))
        program = os.path.join(prefix, "bin", "torus_life")
        with open(program, "w") as f:
            f.write("")
        manifest = os.path.join(top, "install_manifest.txt")
        with open(manifest, "w") as f:
            f.write(program + "\n")
        script = os.path.join(SOURCE, "cmake", "uninstall_files.cmake")
        command = [CMAKE, "-DMANIFEST=" + manifest, "-DFOLDERS=" + os.path.join(top, "none"),
                   "-P", script]
        if os.geteuid() == 0:
            as_user = dict(user=NOBODY, group=NOBODY, extra_groups=[])
            expected = ("the install was made by root; uninstall with sudo: sudo cmake --build "
                        "%s --target uninstall" % top)
            probe = subprocess.run(["test", "-r", script], timeout=30, **as_user)
            if probe.returncode != 0:
                self.skipTest("nobody cannot read %s" % script)
        else:
            as_user = {}
            expected = None
            os.chmod(os.path.join(prefix, "bin"), 0o555)
            self.addCleanup(os.chmod, os.path.join(prefix, "bin"), 0o755)
        done = subprocess.run(command, capture_output=True, timeout=120, **as_user)
        # CMake wraps its error lines.
        error = " ".join(done.stderr.decode().split())
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("Cannot remove %s" % program, error)
        if expected:
            self.assertIn(expected, error)
        else:
            self.assertNotIn("the install was made by", error)
        self.assertTrue(os.path.exists(program))
        self.assertTrue(os.path.exists(manifest))


if __name__ == "__main__":
    unittest.main(verbosity=2)
