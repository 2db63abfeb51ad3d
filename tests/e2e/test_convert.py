"""life_convert end to end: the real program on files, its output, its stderr and its exit
status; a level it writes loaded by bounded_life under Xvfb; and a board saved by torus_life
converted to an RLE.

The bounded_life and torus_life cases reuse those programs' test cases for running them, so
they need the same builds; each skips when its program is not part of the build.
"""

import os
import resource
import shutil
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import test_bounded  # noqa: E402
import test_torus  # noqa: E402

CONVERT = os.environ.get("LIFE_LIFE_CONVERT", "")
USAGE = ("usage: life_convert [--to rle|cells|map|niveau] [--size N] [--at ROW,COL] INPUT "
         "[OUTPUT]\n")

GLIDER_RLE = "#N Glider\nx = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n"
CANONICAL_GLIDER = "x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n"
# (row, column) of the glider's live cells.
GLIDER = [(0, 1), (1, 2), (2, 0), (2, 1), (2, 2)]


def convert(args, cwd, stdin=b"", preexec_fn=None):
    if not CONVERT:
        raise unittest.SkipTest("life_convert is not part of this build")
    return subprocess.run([CONVERT] + list(args), cwd=cwd, input=stdin, capture_output=True,
                          timeout=30, preexec_fn=preexec_fn)


def level_traces(text):
    """The lines bounded_life prints when it loads the level text: the size with (0, 0), then
    each value but the last with the row and column of the next cell to fill."""
    values = [int(v) for v in text.split()]
    size, cells = values[0], values[1:]
    lines = ["%d (0, 0)" % size]
    for k, value in enumerate(cells[:size * size - 1]):
        lines.append("%d (%d, %d)" % (value, (k + 1) // size, (k + 1) % size))
    return lines


class CommandLine(unittest.TestCase):
    """The program alone: what it writes, what it says and its exit status."""

    def setUp(self):
        self.cwd = harness.temp_dir("convert-")
        self.addCleanup(shutil.rmtree, self.cwd, ignore_errors=True)
        self.write("glider.rle", GLIDER_RLE)

    def write(self, name, text):
        with open(os.path.join(self.cwd, name), "w", newline="") as f:
            f.write(text)

    def read(self, name):
        with open(os.path.join(self.cwd, name), newline="") as f:
            return f.read()

    def test_formats_by_name_and_by_option(self):
        cases = [
            (["glider.rle"], None, CANONICAL_GLIDER),
            (["glider.rle", "-"], None, CANONICAL_GLIDER),
            (["glider.rle", "out.rle"], "out.rle", CANONICAL_GLIDER),
            (["glider.rle", "g.cells"], "g.cells", "!Name: glider\n.O.\n..O\nOOO\n"),
            (["glider.rle", "map.txt"], "map.txt", "0 1 0 \n0 0 1 \n1 1 1 \n"),
            (["glider.rle", "niveau.txt"], "niveau.txt", "3\n0 1 0\n0 0 1\n1 1 1\n"),
            (["--to", "niveau", "--size", "5", "glider.rle", "level"], "level",
             "5\n0 0 0 0 0\n0 0 1 0 0\n0 0 0 1 0\n0 1 1 1 0\n0 0 0 0 0\n"),
            (["--to=map", "--at=0,1", "glider.rle"], None, "0 0 1 0 \n0 0 0 1 \n0 1 1 1 \n"
                                                          "0 0 0 0 \n"),
        ]
        for args, output, expected in cases:
            with self.subTest(args=args):
                done = convert(args, self.cwd)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                if output is None:
                    self.assertEqual(done.stdout.decode(), expected)
                else:
                    self.assertEqual(done.stdout, b"")
                    self.assertEqual(self.read(output), expected)
                    os.remove(os.path.join(self.cwd, output))
        # Standard input, named "-".
        done = convert(["--to", "cells", "-"], self.cwd, stdin=b"2\n1 1\n0 1\n")
        self.assertEqual((done.returncode, done.stdout), (0, b"!Name: stdin\nOO\n.O\n"))

    def test_version_names_the_build(self):
        done = convert(["--version"], self.cwd)
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (0, b"life_convert %s\n" % os.environ["LIFE_VERSION"].encode(), b""))

    def test_bad_command_lines_exit_2_with_the_usage(self):
        cases = [
            ([], "no INPUT given"),
            (["--bogus", "glider.rle"], "unknown option --bogus"),
            (["--to", "gif", "glider.rle"], "--to takes rle, cells, map or niveau, not \"gif\""),
            (["--size", "0", "--to", "map", "glider.rle"],
             "--size takes a side from 1 to 4096, not \"0\""),
            (["--at", "1;2", "--to", "map", "glider.rle"],
             "--at takes ROW,COL, two numbers from 0 to 4095, not \"1;2\""),
            (["--size", "1", "--to", "niveau", "glider.rle"], "a level's side is at least 2"),
            (["--size", "5", "glider.rle", "out.rle"],
             "--size and --at place a pattern on a map or a level; rle and cells are cropped "
             "to the live cells"),
            (["glider.rle", "out.txt"],
             "cannot tell the output format from the name \"out.txt\": give --to"),
            (["glider.rle", "a.rle", "b.rle"], "one INPUT and at most one OUTPUT, not b.rle too"),
        ]
        for args, problem in cases:
            with self.subTest(args=args):
                done = convert(args, self.cwd)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stderr.decode(), "life_convert: %s\n%s" % (problem, USAGE))
                self.assertEqual(done.stdout, b"")
                self.assertEqual(sorted(os.listdir(self.cwd)), ["glider.rle"])

    def test_bad_input_exits_1_and_writes_nothing(self):
        self.write("niveau.txt", "old\n")
        big = "x = 1000000000, y = 1000000000\no!\n"
        run_count = "x = 3, y = 3\nbo$2bo$2147483648o!\n"
        cases = [
            ("x = 3, y = 3, rule = B36/S23\nbo$2bo$3o!\n", [],
             "in:1:22: the rule \"B36/S23\" is not Conway's Life (B3/S23)"),
            (big, [], "in:1:5: the header's x = 1000000000 is over 4096 cells"),
            (run_count, [], "in:2:8: the count 2147483648 is larger than the width 3"),
            ("x = 3, y = 3\nbo$2bo$3o\n", [], "in:3:1: the pattern ends without its closing !"),
            ("\x7fELF\x00\x00binary", [],
             "in:1:1: not a pattern: \\x7f starts no RLE, plaintext, map or level"),
            ("2\n0 7\n0 0\n", ["--to", "map"], "in:2:3: the cell at row 0, column 1 holds 7: only a level "
                                  "(--to niveau) keeps values other than 0 and 1"),
            (GLIDER_RLE, ["--size", "2"], "in: the pattern (3 by 3 cells) does not fit in a "
                                          "side of 2"),
            ("", [], "in:1:1: the input is empty"),
        ]
        for text, options, message in cases:
            with self.subTest(message=message):
                self.write("in", text)
                done = convert(options + ["in", "niveau.txt"], self.cwd)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stderr.decode(), "life_convert: %s\n" % message)
                self.assertEqual(self.read("niveau.txt"), "old\n")
                self.assertEqual(sorted(os.listdir(self.cwd)), ["glider.rle", "in", "niveau.txt"])
        done = convert(["missing.rle"], self.cwd)
        self.assertEqual((done.returncode, done.stderr.decode()),
                         (1, "life_convert: missing.rle: cannot open: No such file or directory\n"))

    def test_a_full_disk_leaves_the_old_file(self):
        # A file size limit of 64 bytes stands for a full disk: the write fails part-way.
        def limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (64, 64))

        self.write("niveau.txt", "old\n")
        done = convert(["--size", "20", "glider.rle", "niveau.txt"], self.cwd, preexec_fn=limit)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.decode(), "life_convert: niveau.txt: cannot write: File too large\n")
        self.assertEqual(self.read("niveau.txt"), "old\n")
        self.assertEqual(sorted(os.listdir(self.cwd)), ["glider.rle", "niveau.txt"])

    def test_large_and_hostile_inputs(self):
        # 100 MB of comments, then a glider; a 4096 level of NUL-free junk past its cells; a
        # 100 MB run of dead cells that passes the width at once; NUL bytes.
        path = os.path.join(self.cwd, "in")
        with open(path, "wb") as f:
            chunk = b"#C " + b"x" * 1021 + b"\n"
            for _ in range(100 * 1024):
                f.write(chunk)
            f.write(GLIDER_RLE.encode())
        done = convert(["in"], self.cwd)
        self.assertEqual((done.returncode, done.stdout.decode()), (0, CANONICAL_GLIDER))
        with open(path, "wb") as f:
            f.write(b"x = 3, y = 3\n")
            f.write(b"b" * (100 << 20))
        done = convert(["in"], self.cwd)
        self.assertEqual((done.returncode, done.stderr.decode()),
                         (1, "life_convert: in:2:4: this run goes past the width 3\n"))
        with open(path, "wb") as f:
            f.write(b"x = 3, y = 3\n\x00\x00!")
        done = convert(["in"], self.cwd)
        self.assertEqual((done.returncode, done.stderr.decode()),
                         (1, "life_convert: in:2:1: the state \\x00 is not b (dead) or o (live)\n"))


class LevelInBoundedLife(test_bounded.BoundedCase):
    def test_a_converted_glider_loads_in_place(self):
        with open(os.path.join(self.scratch, "glider.rle"), "w") as f:
            f.write(GLIDER_RLE)
        cases = [([], 3, (0, 0)), (["--size", "7"], 7, (2, 2)), (["--size", "9", "--at", "1,5"],
                                                                  9, (1, 5))]
        for options, side, (top, left) in cases:
            with self.subTest(options=options):
                self.fresh_run_folder()
                done = convert(options + ["../glider.rle", "niveau.txt"], self.cwd)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                with open(os.path.join(self.cwd, "niveau.txt")) as f:
                    level = f.read()
                self.run_bounded()
                mark = self.mark()
                self.keys("c")
                self.expect_traces(mark, ["charge niveau.txt..."] + level_traces(level))
                live = {(left + col, top + row): test_bounded.BLACK for row, col in GLIDER}
                self.assert_world_soon(side, live)
                self.close()


class SaveFromTorusLife(test_torus.TorusCase):
    def test_a_saved_board_converts_to_the_clicked_cells(self):
        # 1920x1080, side 20: cells of 54 pixels, the board from x 420. A glider at row 6,
        # column 9, and a blinker across the board's right edge (it wraps there, but the RLE
        # holds the cells as they are on the board).
        test_torus.make_res(self.cwd)
        self.run_torus()
        self.start_game()
        clicked = [(6 + row, 9 + col) for row, col in GLIDER] + [(15, 17), (15, 18), (15, 19)]
        for row, col in clicked:
            self.click(420 + 54 * col + 27, 54 * row + 27)
        saved = self.save()
        self.assertEqual(saved, test_torus.map_text(test_torus.picture_with(20, clicked)))
        self.quit_with_x()

        done = convert(["map.txt", "board.rle"], self.cwd)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        with open(os.path.join(self.cwd, "board.rle")) as f:
            rle = f.read()
        # The bounds: rows 6 to 15, columns 9 to 19.
        self.assertEqual(rle, "x = 11, y = 10, rule = B3/S23\nbo$2bo$3o7$8b3o!\n")
        # Put back at the bounds' corner on a side-20 map, it is the save byte for byte.
        done = convert(["--to", "map", "--size", "20", "--at", "6,9", "board.rle"], self.cwd)
        self.assertEqual((done.returncode, done.stdout.decode()), (0, saved))


if __name__ == "__main__":
    unittest.main(verbosity=2)
