"""torus_life PATTERN end to end, on Xvfb: a saved map opened again at its own side and places,
patterns of each format found by their content with the menu's first side and Down's limit, a
pattern in one of Golly's worlds at Golly's place, a pattern from Golly's collection stepped
against bgolly, each refusal ending with status 1 before any window shows, and --help and
--version.
"""

import os
import re
import resource
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import hostile  # noqa: E402
from test_torus import TORUS, TorusCase, map_text, picture_with  # noqa: E402

GOLLY_GUN = "/usr/share/golly/Patterns/Life/Guns/period-52-glider-gun.rle"


def read_rle(text):
    """The live cells (row, column) of an RLE's body, from its frame's top-left."""
    body = "".join(line for line in text.splitlines()
                   if not line.startswith("#") and not line.startswith("x"))
    cells, row, col = set(), 0, 0
    for count, tag in re.findall(r"(\d*)([bo$!])", body):
        n = int(count) if count else 1
        if tag == "!":
            break
        if tag == "$":
            row, col = row + n, 0
        else:
            if tag == "o":
                cells.update((row, col + i) for i in range(n))
            col += n
    return cells


def write_rle(side, cells, header_extra=""):
    """A side x side frame holding cells, as an RLE body with one row a line."""
    rows = []
    for row in range(side):
        line, col = "", 0
        while col < side:
            live = (row, col) in cells
            run = col
            while run < side and ((row, run) in cells) == live:
                run += 1
            line += "%d%s" % (run - col, "o" if live else "b")
            col = run
        rows.append(line)
    return "%sx = %d, y = %d, rule = B3/S23:T%d,%d\n%s!\n" % (
        header_extra, side, side, side, side, "$\n".join(rows))


def cells_of_map(text):
    return {(r, c) for r, line in enumerate(text.splitlines())
            for c, field in enumerate(line.split()) if field == "1"}


def torus_step(side, cells):
    counts = {}
    for r, c in cells:
        for dr in (-1, 0, 1):
            for dc in (-1, 0, 1):
                if dr or dc:
                    key = ((r + dr) % side, (c + dc) % side)
                    counts[key] = counts.get(key, 0) + 1
    return {cell for cell, n in counts.items() if n == 3 or (n == 2 and cell in cells)}


def same_up_to_a_shift(side, ours, theirs):
    """Whether theirs, moved by some (dr, dc) around the torus, is ours."""
    if len(ours) != len(theirs) or not ours:
        return ours == theirs
    r0, c0 = min(theirs)
    for r, c in ours:
        dr, dc = r - r0, c - c0
        if {((a + dr) % side, (b + dc) % side) for a, b in theirs} == ours:
            return True
    return False


def centred(side, cells):
    """cells with their box's top-left moved to ((side - h) / 2, (side - w) / 2)."""
    top, left = min(r for r, _ in cells), min(c for _, c in cells)
    h = max(r for r, _ in cells) - top + 1
    w = max(c for _, c in cells) - left + 1
    return {(r - top + (side - h) // 2, c - left + (side - w) // 2) for r, c in cells}


def map_of(side, cells):
    return map_text(picture_with(side, sorted(cells)))


class OpenPattern(TorusCase):
    def write(self, name, text):
        with open(os.path.join(self.cwd, name), "w" if isinstance(text, str) else "wb") as f:
            f.write(text)

    def test_a_saved_map_opens_at_its_side_and_own_places_and_plays_on(self):
        # Side 21 on 1920x1080: cells of 51 pixels, board from x 425. A glider across the
        # bottom-right corner and a blinker in the middle.
        live = {(19, 20), (20, 0), (0, 19), (0, 20), (0, 0), (10, 9), (10, 10), (10, 11)}
        self.fresh_run_folder()
        self.run_torus()
        self.keys("Up")
        self.start_game()
        for row, col in sorted(live):
            self.click(425 + 51 * col + 25, 51 * row + 25)
        saved = self.save()
        self.assertEqual(saved, map_of(21, live))
        self.quit_with_x()

        self.run_torus(args=["map.txt"])
        self.start_game()
        self.board_shot(21, 51, 425, picture_with(21, sorted(live)))
        self.assertEqual(self.save(), saved, "opened again, saved again: the same file")
        self.keys("Right")
        self.assertEqual(self.save(), map_of(21, torus_step(21, live)))
        self.quit_with_x()

    def test_formats_found_by_content_with_the_first_side_and_downs_limit(self):
        glider = {(0, 1), (1, 2), (2, 0), (2, 1), (2, 2)}
        block_map = map_of(6, {(4, 4), (4, 5), (5, 4), (5, 5)})
        level = "4\n0 0 0 0\n0 1 1 0\n0 0 0 0\n0 0 0 0\n"
        cases = [
            # file name, its text, menu keys, the side and cells the game starts with
            ("glider.rle", "x = 3, y = 3\nbo$2bo$3o!\n", [], 20, centred(20, glider)),
            ("glider.rle", "x = 3, y = 3\nbo$2bo$3o!\n", ["Down"] * 25, 3, glider),
            ("glider.rle", "x = 3, y = 3\nbo$2bo$3o!\n", ["Up"], 21, centred(21, glider)),
            ("block.txt", block_map, [], 6, cells_of_map(block_map)),
            ("block.txt", block_map, ["Down"], 5, {(1, 1), (1, 2), (2, 1), (2, 2)}),
            ("block.txt", block_map, ["Down"] * 10, 2, {(0, 0), (0, 1), (1, 0), (1, 1)}),
            ("blinker.txt", "!Name: blinker\nOOO\n", [], 20, {(9, 8), (9, 9), (9, 10)}),
            ("level.rle", level, [], 4, {(1, 1), (1, 2)}),
        ]
        for name, text, menu_keys, side, cells in cases:
            with self.subTest(name=name, menu_keys=menu_keys):
                self.fresh_run_folder()
                self.write(name, text)
                self.run_torus(args=[name])
                if menu_keys:
                    self.keys(*menu_keys)
                self.start_game()
                self.assertEqual(self.save(), map_of(side, cells))
                self.quit_with_x()
                self.assertEqual(self.p.stderr_text(), "")

    def test_a_pattern_in_a_golly_world_opens_at_gollys_place(self):
        # Golly's (x, y) is row y + S/2, column x + S/2. On 1920x1080, side 30 has cells of 36
        # pixels and side 40 of 27, both boards from x 420.
        glider = {(0, 1), (1, 2), (2, 0), (2, 1), (2, 2)}
        torus = "#CXRLE Pos=12,12\nx = 3, y = 3, rule = B3/S23:T30,30\nbo$2bo$3o!\n"
        plane = "#CXRLE Pos=-20,17\nx = 3, y = 3, rule = B3/S23:P40,40\nbo$2bo$3o!\n"
        bgolly = shutil.which("bgolly")
        self.assertTrue(bgolly, "bgolly is not installed (scripts/setup.sh installs golly)")
        given = os.path.join(self.scratch, "plane.rle")
        with open(given, "w") as f:
            f.write(plane)
        tree = os.path.join(self.scratch, "plane.mc")
        done = subprocess.run([bgolly, "-a", "HashLife", "-q", "-q", "-m", "0", "-o", tree,
                               given], capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(tree) as f:
            plane_tree = f.read()
        cases = [
            # name, text, side, cell, the glider's top-left cell
            ("torus.rle", torus, 30, 36, (27, 27)),
            ("plane.rle", plane, 40, 27, (37, 0)),
            # The same glider as bgolly writes it as a macrocell.
            ("plane.mc", plane_tree, 40, 27, (37, 0)),
        ]
        for name, text, side, cell, (top, left) in cases:
            with self.subTest(name=name):
                live = {(top + r, left + c) for r, c in glider}
                self.fresh_run_folder()
                self.write(name, text)
                self.run_torus(args=[name])
                self.start_game()
                self.board_shot(side, cell, 420, picture_with(side, sorted(live)))
                self.assertEqual(self.save(), map_of(side, live))
                # Eight generations on: two cells down and right, across the edges.
                for _ in range(8):
                    live = torus_step(side, live)
                self.keys(*["Right"] * 8)
                self.board_shot(side, cell, 420, picture_with(side, sorted(live)))
                self.quit_with_x()

    @staticmethod
    def menu_number(img):
        """The menu's band below the play button, where the cells per side are drawn."""
        return bytes(img.rgb[3 * 700 * img.width:3 * 1000 * img.width])

    def test_size_starts_the_menu_at_n_and_up_and_down_go_on_from_there(self):
        glider = {(0, 1), (1, 2), (2, 0), (2, 1), (2, 2)}
        self.fresh_run_folder()
        self.run_torus(args=["--size", "200"])
        at_200 = self.menu_number(self.shot())
        self.start_game()
        self.assertEqual(self.save(), map_of(200, set()))
        self.quit_with_x()
        cases = [
            # arguments, menu keys, the side and cells the game starts with
            ([], ["Up"] * 180, 200, set()),
            (["--size", "201"], ["Down"], 200, set()),
            (["--size=199"], ["Up"], 200, set()),
            (["--size", "200", "glider.rle"], [], 200, centred(200, glider)),
            # Down still stops where the pattern would be cut.
            (["glider.rle", "--size", "4"], ["Down", "Down"], 3, glider),
        ]
        for args, menu_keys, side, cells in cases:
            with self.subTest(args=args, menu_keys=menu_keys[:1], presses=len(menu_keys)):
                self.fresh_run_folder()
                self.write("glider.rle", "x = 3, y = 3\nbo$2bo$3o!\n")
                self.run_torus(args=args)
                if menu_keys:
                    self.assertNotEqual(self.menu_number(self.shot()), at_200,
                                        "the number before the keys looks like 200")
                    self.keys(*menu_keys)
                if side == 200:
                    self.assertTrue(harness.wait_until(
                        lambda: self.menu_number(self.shot()) == at_200),
                        "the menu never showed the number --size 200 shows")
                self.start_game()
                self.assertEqual(self.save(), map_of(side, cells))
                self.quit_with_x()
                self.assertEqual(self.p.stderr_text(), "")

    def test_a_pattern_from_golly_steps_as_bgolly_steps_it(self):
        bgolly = shutil.which("bgolly")
        self.assertTrue(bgolly, "bgolly is not installed (scripts/setup.sh installs golly)")
        self.assertTrue(os.path.exists(GOLLY_GUN), GOLLY_GUN)
        with open(GOLLY_GUN) as f:
            gun = read_rle(f.read())
        # 126 by 97 cells: side 128, cells of 8 pixels, the box centred.
        side, steps = 128, 60
        self.fresh_run_folder()
        shutil.copy(GOLLY_GUN, os.path.join(self.cwd, "gun.rle"))
        self.run_torus(args=["gun.rle"])
        self.start_game()
        start = cells_of_map(self.save())
        self.assertEqual(start, centred(side, gun))
        for _ in range(steps // 20):
            self.keys(*["Right"] * 20)
        ours = cells_of_map(self.save())
        self.quit_with_x()

        # bgolly runs the same torus from the same cells; its RLE keeps no place, so the two
        # must agree up to a move around the torus.
        given = os.path.join(self.scratch, "start.rle")
        got = os.path.join(self.scratch, "oracle.rle")
        with open(given, "w") as f:
            f.write(write_rle(side, start, "#CXRLE Pos=%d,%d\n" % (-side // 2, -side // 2)))
        done = subprocess.run([bgolly, "-q", "-q", "-m", str(steps), "-o", got, given],
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(got) as f:
            theirs = read_rle(f.read())
        self.assertNotEqual(ours, start, "the gun changed in %d generations" % steps)
        self.assertTrue(same_up_to_a_shift(side, ours, theirs),
                        "%d cells here, %d in bgolly's" % (len(ours), len(theirs)))


class Refusals(TorusCase):
    """Each refusal and each answer to --help or --version, with a watch on the screen: no
    window is made at all."""

    def run_without_window(self, args, preexec_fn=None, env=None):
        watch = harness.WindowWatch(self.x)
        try:
            done = subprocess.run([TORUS] + args, cwd=self.cwd, env=env or self.x.env,
                                  stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=harness.WORK_TIMEOUT, preexec_fn=preexec_fn)
        finally:
            windows = watch.stop()
        self.assertEqual(windows, [], "windows made")
        return done

    def test_each_refusal_is_one_line_and_status_1(self):
        cases = [
            ("highlife.rle", "x = 3, y = 3, rule = B36/S23\nbo$2bo$3o!\n",
             "highlife.rle:1:22: the rule \"B36/S23\" is not Conway's Life (B3/S23)"),
            ("values.txt", "3\n0 0 0\n0 2 0\n0 0 0\n",
             "values.txt:3:3: the cell at row 1, column 1 holds 2: only a level (--to niveau) "
             "keeps values other than 0 and 1"),
            ("oblong.rle", "x = 3, y = 3, rule = B3/S23:T30,20\nbo$2bo$3o!\n",
             "oblong.rle:1:22: the world \":T30,20\" is 30 by 20 cells: only square worlds "
             "are read"),
            ("rule_line.rle", "#r B36/S23\nx = 3, y = 3\nbo$2bo$3o!\n",
             "rule_line.rle:1:4: the rule \"B36/S23\" is not Conway's Life (B3/S23)"),
            ("huge.rle", "x = 5000, y = 3\n3o!\n", "huge.rle:1:5: the header's x = 5000 is over "
             "4096 cells"),
            ("missing.rle", None, "missing.rle: cannot open: No such file or directory"),
            ("new\x1bline.rle", None, "new?line.rle: cannot open: No such file or directory"),
            # Taller than the screen's 1080 pixels once its box is measured.
            ("wide.rle", "x = 1081, y = 2\n1081o$o!\n",
             "wide.rle: the pattern needs 1081 cells per side, more than the screen's height "
             "of 1080 pixels allows"),
        ]
        for name, text, line in cases:
            with self.subTest(name=name):
                self.fresh_run_folder()
                if text is not None:
                    with open(os.path.join(self.cwd, name), "w") as f:
                        f.write(text)
                done = self.run_without_window([name])
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stderr.decode(), "torus_life: " + line + "\n")
                self.assertEqual(done.stdout, b"")
                self.assertEqual(sorted(os.listdir(self.cwd)),
                                 sorted(["Res"] + ([name] if text else [])))

    def test_a_size_past_the_screen_or_below_the_pattern_is_one_line_and_status_1(self):
        past = "more cells per side than the screen's height of 1080 pixels allows"
        long_digits = "9" * 30
        cases = [
            (["--size", "1081"], "--size 1081: " + past),
            (["--size=" + long_digits], "--size %s: %s" % (long_digits, past)),
            (["glider.rle", "--size", "1081"], "--size 1081: " + past),
            (["--size", "2", "glider.rle"],
             "glider.rle: the pattern needs 3 cells per side, more than --size 2 allows"),
            # The pattern's own refusal comes first: no --size would make it fit.
            (["--size", "1081", "wide.rle"],
             "wide.rle: the pattern needs 1081 cells per side, more than the screen's height of "
             "1080 pixels allows"),
        ]
        for args, line in cases:
            with self.subTest(args=args):
                self.fresh_run_folder()
                self.write_patterns()
                done = self.run_without_window(args)
                self.assertEqual((done.returncode, done.stdout, done.stderr.decode()),
                                 (1, b"", "torus_life: " + line + "\n"))
                self.assertEqual(sorted(os.listdir(self.cwd)), ["Res", "glider.rle", "wide.rle"])

    def write_patterns(self):
        for name, text in [("glider.rle", "x = 3, y = 3\nbo$2bo$3o!\n"),
                           ("wide.rle", "x = 1081, y = 1\n1081o!\n")]:
            with open(os.path.join(self.cwd, name), "w") as f:
                f.write(text)

    def test_hostile_files_are_refused_in_little_memory(self):
        # Under a quarter of a gibibyte of address space, files of a few hundred kB that ask
        # for gigabytes: nodes, text, and a CRC that only the end of the data tells.
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (256 << 20, 256 << 20))

        glider = b"x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n"
        damaged = bytearray(hostile.gzip_member(glider + b"\n" * (1 << 20), level=0))
        damaged[damaged.find(b"bo$2bo$3o!") + 1] = ord("b")
        cases = [
            ("leaves.mc.gz", (hostile.MACROCELL, b"$\n", 1024),
             "leaves.mc.gz:360003:1: " + hostile.PAST_THE_BUDGET),
            ("blank.rle.gz", (b"x = 3, y = 3\n", b"\n", 300),
             "blank.rle.gz: " + hostile.PAST_THE_CEILING),
            ("damaged.rle.gz", bytes(damaged),
             "damaged.rle.gz: cannot read: the gzip data is damaged (its CRC does not match its "
             "data)"),
        ]
        for name, content, line in cases:
            with self.subTest(name=name):
                self.fresh_run_folder()
                path = os.path.join(self.cwd, name)
                if isinstance(content, bytes):
                    with open(path, "wb") as f:
                        f.write(content)
                else:
                    hostile.write_file(path, *content)
                done = self.run_without_window([name], preexec_fn=limit)
                self.assertEqual((done.returncode, done.stdout, done.stderr.decode()),
                                 (1, b"", "torus_life: " + line + "\n"))

    def test_help_version_and_wrong_command_lines(self):
        usage = "usage: torus_life [--size N] [PATTERN]\n"
        cases = [
            (["--help"], 0, usage + "\n", ""),
            (["--version"], 0, None, ""),
            (["a.rle", "b.rle"], 2, "", "torus_life: one pattern at most, not a.rle and b.rle\n"
             + usage),
            (["--sides", "30"], 2, "", "torus_life: unknown option --sides\n" + usage),
        ]
        for args, status, out, err in cases:
            with self.subTest(args=args):
                done = self.run_without_window(args)
                self.assertEqual(done.returncode, status)
                self.assertEqual(done.stderr.decode(), err)
                text = done.stdout.decode()
                if out is None:
                    self.assertEqual(text, harness.version_text("torus_life"))
                else:
                    self.assertEqual(text[:len(out)], out)
        help_text = self.run_without_window(["--help"]).stdout.decode()
        for words in ["PATTERN", "RLE", "map.txt", "level", "--version", "--size N"]:
            self.assertIn(words, help_text)

    def test_a_size_that_is_no_whole_number_from_1_up_is_a_usage_error(self):
        # Said before any display is looked for: with no display at all too.
        usage = "usage: torus_life [--size N] [PATTERN]\n"
        no_display = {k: v for k, v in self.x.env.items() if k not in ("DISPLAY", "XAUTHORITY")}
        cases = [
            (["--size"], "--size needs a value"),
            (["glider.rle", "--size"], "--size needs a value"),
            (["--size", "0"], "--size takes a side from 1 up, not \"0\""),
            (["--size", "-5"], "--size takes a side from 1 up, not \"-5\""),
            (["--size", "+5"], "--size takes a side from 1 up, not \"+5\""),
            (["--size", "12x", "glider.rle"], "--size takes a side from 1 up, not \"12x\""),
            (["--size", " 12"], "--size takes a side from 1 up, not \" 12\""),
            (["--size=2.5"], "--size takes a side from 1 up, not \"2.5\""),
            (["--size="], "--size takes a side from 1 up, not \"\""),
            (["--size", "1\x1b[2J"], "--size takes a side from 1 up, not \"1?[2J\""),
        ]
        for args, problem in cases:
            for env in (self.x.env, no_display):
                with self.subTest(args=args, display="DISPLAY" in env):
                    self.fresh_run_folder()
                    done = self.run_without_window(args, env=env)
                    self.assertEqual((done.returncode, done.stdout, done.stderr.decode()),
                                     (2, b"", "torus_life: " + problem + "\n" + usage))

    def test_help_and_version_into_a_full_disk_fail(self):
        for args in [["--help"], ["-h"], ["--version"], ["glider.rle", "--version"]]:
            with self.subTest(args=args):
                watch = harness.WindowWatch(self.x)
                try:
                    done = harness.run_into_full_disk([TORUS] + args, cwd=self.cwd,
                                                      env=self.x.env)
                finally:
                    windows = watch.stop()
                self.assertEqual(windows, [], "windows made")
                self.assertEqual((done.returncode, done.stderr.decode()),
                                 (1, "torus_life: standard output: cannot write: No space "
                                  "left on device\n"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
