"""life_convert against Golly's bgolly, used as the oracle: every Life pattern that Golly ships
reads as bgolly reads it, whatever its format, and a map or a level converted to RLE runs in
bgolly through the same generations as in torus_life's and bounded_life's own steps.

bgolly comes with Debian's golly package, which scripts/setup.sh installs; the tests skip only
when it is missing all the same.
"""

import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

CONVERT = os.environ.get("LIFE_LIFE_CONVERT", "")
STEPS = os.environ.get("LIFE_STEPS", "")
BGOLLY = shutil.which("bgolly")
PATTERNS = "/usr/share/golly/Patterns"
# The formats life_convert reads among Golly's files (.mcl and .zip are others).
READ = (".rle", ".lif", ".mc", ".gz")


def needs_programs():
    if not CONVERT or not STEPS:
        raise unittest.SkipTest("life_convert or life_steps is not part of this build")
    if BGOLLY is None:
        raise unittest.SkipTest("bgolly is not installed (scripts/setup.sh installs golly)")


def run(args, stdin=b""):
    return subprocess.run(args, input=stdin, capture_output=True, timeout=harness.WORK_TIMEOUT)


def bgolly(pattern, output, generations=0, algorithms=("QuickLife", "HashLife")):
    """Runs bgolly on pattern for generations and writes output; False when no algorithm
    reads the pattern."""
    for algorithm in algorithms:
        done = run([BGOLLY, "-a", algorithm, "-q", "-q", "-m", str(generations), "-o", output,
                    pattern])
        if done.returncode == 0 and os.path.exists(output):
            return True
    return False


def header_of(rle_text):
    match = re.search(r"^x = (\d+), y = (\d+), rule = (\S+)$", rle_text, re.M)
    return int(match.group(1)), int(match.group(2)), match.group(3)


def without_world(rle_text):
    """An RLE with its place and its world left out: the live cells, cropped."""
    lines = [line for line in rle_text.splitlines(True) if not line.startswith("#CXRLE")]
    return re.sub(r"(rule = \S+?):\S+$", r"\1", "".join(lines), flags=re.M)


def convert(args, stdin=b""):
    return run([CONVERT] + list(args), stdin)


class BundledPatterns(unittest.TestCase):
    def setUp(self):
        needs_programs()
        self.scratch = harness.temp_dir("golly-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def ours(self, path):
        """life_convert's cropped RLE of the file at path, or None with its error line."""
        done = convert([path])
        if done.returncode != 0:
            return None, done.stderr.decode()
        return without_world(done.stdout.decode()), ""

    def theirs(self, path):
        """bgolly's own RLE of path, read back by life_convert with its world left out."""
        with open(path) as f:
            plain = without_world(f.read())
        done = convert(["-"], plain.encode())
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        return done.stdout.decode()

    def check(self, path, scratch):
        """What is wrong with life_convert's reading of the file at path; "same" when it reads
        a Life pattern as bgolly does, None when both refuse it or it is rightly refused."""
        name = os.path.relpath(path, PATTERNS)
        os.mkdir(scratch)
        out = os.path.join(scratch, "out.rle")
        ours, error = self.ours(path)
        if not bgolly(path, out):
            # What Golly itself cannot read is no Life pattern: refused.
            return None if ours is None else "%s: read, but bgolly cannot read it" % name
        with open(out) as f:
            width, height, rule = header_of(f.read())
        base, _, suffix = rule.partition(":")
        square = re.fullmatch(r"[TP]([0-9]+),\1", suffix)
        if base != "B3/S23":
            return None if ours is None else "%s: read, but its rule is %s" % (name, rule)
        if suffix and not (square and 0 < int(square.group(1)) <= 4096):
            # Our worlds are square: Golly's others are refused, naming the world.
            if ours is None and "the world" in error:
                return None
            return "%s: the world :%s not refused: %s" % (name, suffix, error)
        if width > 4096 or height > 4096:
            if ours is None and "4096" in error:
                return None
            return "%s: %d by %d, not refused for its size: %s" % (name, width, height, error)
        if ours is None:
            return "%s: refused: %s" % (name, error)
        if ours != self.theirs(out):
            return "%s: other cells than bgolly's" % name
        # The same cells through bgolly's macrocell and gzipped RLE, made from its RLE without
        # the world (which bgolly writes without the place).
        plain = os.path.join(scratch, "plain.rle")
        with open(out) as f, open(plain, "w") as g:
            g.write(without_world(f.read()))
        for again in ("again.mc", "again.rle.gz"):
            again = os.path.join(scratch, again)
            if bgolly(plain, again, algorithms=("HashLife",)) and self.ours(again)[0] != ours:
                return "%s: other cells through %s" % (name, os.path.basename(again))
        return "same"

    def test_every_life_pattern_reads_as_bgolly_reads_it(self):
        files = sorted(os.path.join(folder, name) for folder, _, names in os.walk(PATTERNS)
                       for name in names if name.endswith(READ))
        # bgolly takes half a minute to write the largest patterns out: a few at a time.
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            found = list(pool.map(self.check, files,
                                  [os.path.join(self.scratch, str(i)) for i in range(len(files))]))
        self.assertEqual([wrong for wrong in found if wrong not in (None, "same")], [])
        # Life files of every format were read the same as bgolly reads them.
        same = [os.path.basename(path) for path, result in zip(files, found) if result == "same"]
        for name in ["breeder.lif", "acorn.lif", "rabbits.lif", "weekender-distaff.rle.gz",
                     "four-primers.rle.gz", "mosquito5.mc", "totalperiodic.mc",
                     "Unit-Life-Cell-512x512.rle", "herringbone-agar-p14.rle"]:
            self.assertIn(name, same)


class GollysPlaces(unittest.TestCase):
    """A pattern in one of Golly's worlds, at its place there, written by bgolly as a macrocell
    (whose tree keeps the place), reads back at the same place."""

    def setUp(self):
        needs_programs()
        self.scratch = harness.temp_dir("golly-places-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def test_a_macrocell_from_bgolly_keeps_its_place(self):
        rle = os.path.join(self.scratch, "given.rle")
        mc = os.path.join(self.scratch, "given.mc")
        for rule, pos in [("B3/S23:T40,40", "3,-7"), ("B3/S23:T40,40", "0,0"),
                          ("B3/S23:T40,40", "-20,-20"), ("B3/S23:P20,20", "-8,-8"),
                          ("B3/S23:P40,40", "-20,17"), ("B3/S23:P40,40", "16,-1")]:
            with self.subTest(rule=rule, pos=pos):
                text = "#CXRLE Pos=%s\nx = 3, y = 3, rule = %s\nbo$2bo$3o!\n" % (pos, rule)
                with open(rle, "w") as f:
                    f.write(text)
                self.assertTrue(bgolly(rle, mc, algorithms=("HashLife",)))
                done = convert([mc])
                self.assertEqual(done.returncode, 0, done.stderr.decode())
                self.assertEqual(done.stdout.decode(), text)

    def test_blank_lines_before_a_macrocell_header_read_as_bgolly_reads_them(self):
        rle = os.path.join(self.scratch, "glider.rle")
        mc = os.path.join(self.scratch, "glider.mc")
        with open(rle, "w") as f:
            f.write("x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n")
        self.assertTrue(bgolly(rle, mc, algorithms=("HashLife",)))
        with open(mc, "rb") as f:
            tree = f.read()
        for blank in (b"\n", b"\r\n", b"\n\n\n"):
            with self.subTest(blank=blank):
                spaced = os.path.join(self.scratch, "spaced.mc")
                with open(spaced, "wb") as f:
                    f.write(blank + tree)
                back = os.path.join(self.scratch, "back.rle")
                self.assertTrue(bgolly(spaced, back, algorithms=("HashLife",)))
                with open(back) as f:
                    theirs = without_world(f.read())
                ours = convert([spaced])
                self.assertEqual(ours.returncode, 0, ours.stderr.decode())
                self.assertEqual(without_world(ours.stdout.decode()),
                                 convert(["-"], theirs.encode()).stdout.decode())


def random_board(seed, side, density):
    rng = random.Random(seed)
    return [[rng.random() < density for _ in range(side)] for _ in range(side)]


def map_text(board):
    return "".join("".join("1 " if live else "0 " for live in row) + "\n" for row in board)


class SameGenerations(unittest.TestCase):
    """A map and a level in Golly's world of the same shape, at the same place, step for step."""

    def setUp(self):
        needs_programs()
        self.scratch = harness.temp_dir("golly-steps-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.scratch, name)

    def compare(self, mode, board_file, generations):
        rle = self.path("board.rle")
        done = convert([board_file, rle])
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        for count in generations:
            with self.subTest(mode=mode, generations=count):
                golly = self.path("golly.rle")
                self.assertTrue(bgolly(rle, golly, count, ("QuickLife",)))
                with open(golly) as f:
                    theirs = convert(["--to", "cells", "-"], without_world(f.read()).encode())
                ours_file = self.path("ours.txt")
                done = run([STEPS, mode, str(count), board_file, ours_file])
                self.assertEqual(done.returncode, 0, done.stderr.decode())
                with open(ours_file, "rb") as f:
                    ours = convert(["--to", "cells", "-"], f.read())
                self.assertEqual(ours.stdout.decode(), theirs.stdout.decode())

    def test_a_map_runs_on_golly_torus(self):
        # A soup over the whole board wraps round every edge; a glider alone at the top-left
        # corner crosses two of them within a few generations.
        boards = [random_board(1, 24, 0.35), random_board(2, 31, 0.3)]
        glider = [[False] * 12 for _ in range(12)]
        for row, col in [(0, 1), (1, 2), (2, 0), (2, 1), (2, 2)]:
            glider[(row + 10) % 12][(col + 11) % 12] = True
        boards.append(glider)
        for board in boards:
            path = self.path("map.txt")
            with open(path, "w") as f:
                f.write(map_text(board))
            self.compare("torus", path, [1, 4, 30, 100])

    def test_a_level_runs_on_golly_bounded_plane(self):
        for seed, side in [(3, 20), (4, 23)]:
            path = self.path("niveau.txt")
            done = convert(["--to", "niveau", "-", path],
                           map_text(random_board(seed, side, 0.35)).encode())
            self.assertEqual(done.returncode, 0, done.stderr.decode())
            self.compare("bounded", path, [1, 4, 30, 100])
        # A glider flying into the bottom-right corner of a level that is not centred on it.
        path = self.path("niveau.txt")
        done = convert(["--to", "niveau", "--size", "15", "--at", "9,10", "-", path],
                       b"x = 3, y = 3\nbo$2bo$3o!\n")
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        self.compare("bounded", path, [4, 12, 20])


if __name__ == "__main__":
    unittest.main(verbosity=2)
