"""life_convert end to end: the real program on files, its output, its stderr and its exit
status; a level it writes loaded by bounded_life under Xvfb; and a board saved by torus_life
converted to an RLE.

The bounded_life and torus_life cases reuse those programs' test cases for running them, so
they need the same builds; each skips when its program is not part of the build.
"""

import os
import random
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import threading
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import hostile  # noqa: E402
import test_bounded  # noqa: E402
import test_torus  # noqa: E402

CONVERT = os.environ.get("LIFE_LIFE_CONVERT", "")
USAGE = ("usage: life_convert [--to rle|cells|map|niveau] [--size N] [--at ROW,COL] INPUT "
         "[OUTPUT]\n")

GLIDER_RLE = "#N Glider\nx = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n"
CANONICAL_GLIDER = "x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n"
# (row, column) of the glider's live cells.
GLIDER = [(0, 1), (1, 2), (2, 0), (2, 1), (2, 2)]


NOBODY = 65534
# The names the writer gives its temporary files beside "out.rle".
TEMPORARY = re.compile(r"^\.out\.rle\.life-save-[A-Za-z0-9]{6}\.tmp$")


def convert(args, cwd, stdin=b"", preexec_fn=None, user=None):
    """Runs life_convert in cwd; user, a uid, runs it as that user with no other group."""
    if not CONVERT:
        raise unittest.SkipTest("life_convert is not part of this build")
    as_user = {} if user is None else {"user": user, "group": user, "extra_groups": []}
    return subprocess.run([CONVERT] + list(args), cwd=cwd, input=stdin, capture_output=True,
                          timeout=harness.WORK_TIMEOUT, preexec_fn=preexec_fn, **as_user)


def board_with(side, top, left, live, dead, separator, end):
    """The rows of a square board holding the glider with its top-left cell at (top, left)."""
    cells = {(top + row, left + col) for row, col in GLIDER}
    return "".join(separator.join(live if (row, col) in cells else dead for col in range(side))
                   + end for row in range(side))


def map_with(side, top, left):
    return board_with(side, top, left, "1 ", "0 ", "", "\n")


def level_with(side, top, left):
    return "%d\n" % side + board_with(side, top, left, "1", "0", " ", "\n")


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
            # A side of 20 by default, room round the cells, the glider centred.
            (["glider.rle", "map.txt"], "map.txt", map_with(20, 8, 8)),
            (["glider.rle", "niveau.txt"], "niveau.txt", level_with(20, 8, 8)),
            (["--to=map", "--at=0,1", "glider.rle"], None, map_with(20, 0, 1)),
            (["--to", "niveau", "--size", "5", "glider.rle", "level"], "level",
             "5\n0 0 0 0 0\n0 0 1 0 0\n0 0 0 1 0\n0 1 1 1 0\n0 0 0 0 0\n"),
        ]
        for args, output, expected in cases:
            with self.subTest(args=args):
                done = convert(args, self.cwd)
                # A level of another side than bounded_life's 20 says how to open it.
                note = (b"life_convert: level: a 5 by 5 level; open it with: bounded_life 5\n"
                        if output == "level" else b"")
                self.assertEqual((done.returncode, done.stderr), (0, note))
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
        self.assertEqual((done.returncode, done.stdout.decode(), done.stderr),
                         (0, harness.version_text("life_convert"), b""))

    def test_standard_output_that_cannot_be_written_is_a_failure(self):
        if not CONVERT:
            self.skipTest("life_convert is not part of this build")
        full = "life_convert: standard output: cannot write: No space left on device\n"
        for args in [["--help"], ["-h"], ["--version"], ["glider.rle"], ["glider.rle", "-"]]:
            with self.subTest(args=args):
                done = harness.run_into_full_disk([CONVERT] + args, cwd=self.cwd)
                self.assertEqual((done.returncode, done.stderr.decode()), (1, full))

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
             "in:1:1: not a pattern: \\x7f starts no RLE, plaintext, Life 1.05 or 1.06, "
             "macrocell, map or level"),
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

    def test_hostile_files_are_read_or_refused_in_little_memory(self):
        # Under a quarter of a gibibyte of address space. Each file is a few hundred kB.
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (256 << 20, 256 << 20))

        def run(name, head, unit, mebibytes, tail=b""):
            hostile.write_file(os.path.join(self.cwd, name), head, unit, mebibytes, tail)
            done = convert([name], self.cwd, preexec_fn=limit)
            return done.returncode, done.stdout.decode(), done.stderr.decode()

        # 50 M times the same cell, inside the ceiling: it reads as the one cell it is.
        self.assertEqual(run("one.lif.gz", hostile.LIFE106, b"0 0\n", 190),
                         (0, "x = 1, y = 1, rule = B3/S23\no!\n", ""))
        # 537 M empty leaves: refused at the first node past the budget.
        self.assertEqual(run("leaves.mc.gz", hostile.MACROCELL, b"$\n", 1024),
                         (1, "", "life_convert: leaves.mc.gz:360003:1: %s\n"
                          % hostile.PAST_THE_BUDGET))
        # Comments that go on past the ceiling, with a glider after them.
        self.assertEqual(run("comments.rle.gz", b"", b"#\n", 300, GLIDER_RLE.encode()),
                         (1, "", "life_convert: comments.rle.gz: %s\n" % hostile.PAST_THE_CEILING))

    def test_a_damaged_gzip_file_is_refused_when_the_pattern_ends_first(self):
        # Stored, the RLE lies in the file as it is: a live cell made dead in its body, and a
        # mebibyte of blank lines after it, so that the reader is done long before the CRC.
        data = bytearray(hostile.gzip_member(GLIDER_RLE.encode() + b"\n" * (1 << 20), level=0))
        body = data.find(b"bo$2bo$3o!")
        data[body + 1] = ord("b")
        whole = hostile.gzip_member(GLIDER_RLE.encode() + b"\n" * (1 << 20))
        for name, content in (("damaged.rle.gz", data), ("cut.rle.gz", whole[:-8])):
            with open(os.path.join(self.cwd, name), "wb") as f:
                f.write(content)
        for name, problem in (("damaged.rle.gz", "is damaged (its CRC does not match its data)"),
                              ("cut.rle.gz", "ends before its end")):
            done = convert([name], self.cwd)
            self.assertEqual((done.returncode, done.stdout, done.stderr.decode()),
                             (1, b"", "life_convert: %s: cannot read: the gzip data %s\n"
                              % (name, problem)))

    def test_gzip_data_that_inflates_to_nothing_from_a_pipe_ends_at_the_ceiling(self):
        # A gzip header, a Life 1.06 cell, then empty stored blocks (five bytes each, inflating
        # to nothing) through a pipe, for four times the ceiling: life_convert stops at the
        # ceiling on the compressed bytes, long before the writer would.
        if not CONVERT:
            raise unittest.SkipTest("life_convert is not part of this build")
        compressor = zlib.compressobj(9, zlib.DEFLATED, 16 + zlib.MAX_WBITS)
        head = compressor.compress(hostile.LIFE106 + b"0 0\n")
        head += compressor.flush(zlib.Z_SYNC_FLUSH)
        empty = b"\x00\x00\x00\xff\xff" * (hostile.MEBIBYTE // 5)
        done = subprocess.Popen([CONVERT, "-"], cwd=self.cwd, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

        def feed():
            try:
                done.stdin.write(head)
                for _ in range(4 * hostile.TEXT_CEILING // len(empty)):
                    done.stdin.write(empty)
                done.stdin.close()
            except BrokenPipeError:
                pass

        writer = threading.Thread(target=feed)
        writer.start()
        out = done.stdout.read()
        err = done.stderr.read()
        done.wait()
        writer.join()
        self.assertEqual((done.returncode, out, err.decode()),
                         (1, b"", "life_convert: -: %s\n" % hostile.GZIP_PAST_THE_CEILING))


class OutputFiles(unittest.TestCase):
    """What OUTPUT becomes: the file a link names, a hard link, a mode and an owner kept, a
    read-only file or another user's link in a shared folder refused, a device or a stream
    written directly, a file size limit reported, and old temporary files cleaned."""

    def setUp(self):
        self.cwd = harness.temp_dir("convert-out-")
        self.addCleanup(shutil.rmtree, self.cwd, ignore_errors=True)
        self.write("glider.rle", GLIDER_RLE)

    def path(self, name):
        return os.path.join(self.cwd, name)

    def write(self, name, text, mode=0o644):
        with open(self.path(name), "w", newline="") as f:
            f.write(text)
        os.chmod(self.path(name), mode)

    def read(self, name):
        with open(self.path(name), newline="") as f:
            return f.read()

    def unprivileged(self):
        """nobody, owning the folder and what is in it, when root runs the tests (root writes
        whatever the modes say); None for a user who is not root."""
        if os.geteuid() != 0:
            return None
        os.chmod(self.cwd, 0o755)
        try:
            probe = subprocess.run([CONVERT, "--help"], capture_output=True, user=NOBODY,
                                   group=NOBODY, extra_groups=[], timeout=harness.WORK_TIMEOUT)
        except (OSError, subprocess.SubprocessError) as e:
            # The build lies in a folder nobody cannot enter (a private temporary one).
            self.skipTest("cannot run %s as nobody: %s" % (CONVERT, e))
        if probe.returncode != 0:
            self.skipTest("nobody cannot run %s" % CONVERT)
        for name in [""] + os.listdir(self.cwd):
            os.lchown(self.path(name), NOBODY, NOBODY)
        return NOBODY

    def test_links_hard_links_modes_and_owners_are_kept(self):
        os.mkdir(self.path("maps"))
        os.symlink("maps/new.rle", self.path("dangling.rle"))
        self.write("maps/old.rle", "old\n", 0o640)
        os.symlink("maps/old.rle", self.path("link.rle"))
        self.write("first.rle", "old\n", 0o600)
        os.link(self.path("first.rle"), self.path("second.rle"))
        self.write("theirs.rle", "old\n", 0o604)
        owner = None
        if os.geteuid() == 0:
            owner = NOBODY
            os.chown(self.path("theirs.rle"), NOBODY, NOBODY)
        for output in ["dangling.rle", "link.rle", "first.rle", "theirs.rle"]:
            with self.subTest(output=output):
                done = convert(["glider.rle", output], self.cwd)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
        # A dangling link gets its target, and every link stays a link.
        self.assertEqual(os.readlink(self.path("dangling.rle")), "maps/new.rle")
        self.assertEqual(os.readlink(self.path("link.rle")), "maps/old.rle")
        expected = {"maps/new.rle": 0o644, "maps/old.rle": 0o640, "first.rle": 0o600,
                    "second.rle": 0o600, "theirs.rle": 0o604}
        for name, mode in expected.items():
            with self.subTest(name=name):
                self.assertEqual(self.read(name), CANONICAL_GLIDER)
                self.assertEqual(os.stat(self.path(name)).st_mode & 0o7777, mode)
        # The hard link holds: one file under both names.
        self.assertEqual(os.stat(self.path("first.rle")).st_ino,
                         os.stat(self.path("second.rle")).st_ino)
        if owner is not None:
            info = os.stat(self.path("theirs.rle"))
            self.assertEqual((info.st_uid, info.st_gid), (owner, owner))
        self.assertEqual(sorted(os.listdir(self.cwd)),
                         ["dangling.rle", "first.rle", "glider.rle", "link.rle", "maps",
                          "second.rle", "theirs.rle"])

    def test_a_read_only_file_and_a_read_only_folder(self):
        self.write("kept.rle", "old\n", 0o444)
        self.write("inplace.rle", "old, and longer than the glider's RLE, which is cut to "
                   "its own length\n", 0o640)
        user = self.unprivileged()
        done = convert(["glider.rle", "kept.rle"], self.cwd, user=user)
        self.assertEqual((done.returncode, done.stderr.decode()),
                         (1, "life_convert: kept.rle: cannot open for writing: Permission "
                             "denied\n"))
        self.assertEqual(self.read("kept.rle"), "old\n")
        # A folder that takes no new file: the writable file is rewritten in place.
        os.chmod(self.cwd, 0o555)
        self.addCleanup(os.chmod, self.cwd, 0o755)
        done = convert(["glider.rle", "inplace.rle"], self.cwd, user=user)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(self.read("inplace.rle"), CANONICAL_GLIDER)
        self.assertEqual(os.stat(self.path("inplace.rle")).st_mode & 0o7777, 0o640)
        self.assertEqual(sorted(os.listdir(self.cwd)), ["glider.rle", "inplace.rle", "kept.rle"])

    def test_the_folder_not_flushed_is_said_and_the_file_is_written(self):
        self.write("out.rle", "old\n")
        user = self.unprivileged()
        os.chmod(self.cwd, 0o333)
        self.addCleanup(os.chmod, self.cwd, 0o755)
        done = convert([os.path.join(self.cwd, "glider.rle"), "out.rle"], self.cwd, user=user)
        self.assertEqual((done.returncode, done.stderr.decode()),
                         (0, "life_convert: out.rle: written, but cannot flush its folder: "
                             "Permission denied\n"))
        os.chmod(self.cwd, 0o755)
        self.assertEqual(self.read("out.rle"), CANONICAL_GLIDER)
        self.assertEqual(sorted(os.listdir(self.cwd)), ["glider.rle", "out.rle"])

    def test_another_users_link_in_a_shared_folder_is_not_followed(self):
        # A folder such as /tmp; another user plants out.rle -> the user's notes.
        if os.geteuid() != 0:
            self.skipTest("only root can plant a link as another user")
        self.write("notes.txt", "my notes\n")
        shared = self.path("shared")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        os.symlink(self.path("notes.txt"), os.path.join(shared, "out.rle"))
        os.lchown(os.path.join(shared, "out.rle"), NOBODY, NOBODY)
        done = convert(["glider.rle", "shared/out.rle"], self.cwd)
        self.assertEqual((done.returncode, done.stderr.decode()),
                         (1, "life_convert: shared/out.rle: cannot follow the link: Permission "
                             "denied\n"))
        self.assertEqual(self.read("notes.txt"), "my notes\n")
        self.assertEqual(sorted(os.listdir(shared)), ["out.rle"])

    def test_devices_and_standard_output_are_written_directly(self):
        # A stream's name goes through the stream, so the shell's >> keeps what the log held:
        # no temporary file, no rename, and RLE where the name tells no format. Any other name
        # of the same file is replaced as a file.
        if not CONVERT:
            self.skipTest("life_convert is not part of this build")
        script = ('echo keep > log; "$0" glider.rle /dev/stdout >> log && '
                  'echo keep > err; "$0" glider.rle /dev/stderr 2>> err && '
                  '"$0" glider.rle /dev/fd/1 >> log && '
                  '"$0" glider.rle log.rle >> log.rle && "$0" glider.rle /dev/null')
        self.write("log.rle", "before\n")
        done = subprocess.run(["sh", "-c", script, CONVERT], cwd=self.cwd, capture_output=True,
                              timeout=harness.WORK_TIMEOUT)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(self.read("log"), "keep\n" + CANONICAL_GLIDER * 2)
        self.assertEqual(self.read("err"), "keep\n" + CANONICAL_GLIDER)
        self.assertEqual(self.read("log.rle"), CANONICAL_GLIDER)
        done = convert(["--to", "rle", "glider.rle", "/dev/full"], self.cwd)
        self.assertEqual((done.returncode, done.stderr.decode()),
                         (1, "life_convert: /dev/full: cannot write: No space left on device\n"))
        # A FIFO no process reads is refused at once, by its name or through /proc.
        os.mkfifo(self.path("pipe.rle"))
        for output in ["pipe.rle", "/proc/self/cwd/pipe.rle"]:
            with self.subTest(output=output):
                done = convert(["glider.rle", output], self.cwd)
                self.assertEqual((done.returncode, done.stderr.decode()),
                                 (1, "life_convert: %s: no process reads the FIFO: No such "
                                     "device or address\n" % output))
        self.assertEqual(sorted(os.listdir(self.cwd)), ["err", "glider.rle", "log", "log.rle",
                                                        "pipe.rle"])

    def test_a_stream_is_known_by_its_name(self):
        # A map read and written on standard output (1<>) is replaced whole under its name, not
        # written over through the stream with its old tail left; a stream's name whose stream
        # is open for reading only is refused, and the file it reads keeps its bytes.
        if not CONVERT:
            self.skipTest("life_convert is not part of this build")
        self.write("map.txt", map_with(30, 0, 0))
        self.write("ro.txt", "read only\n")
        script = '"$0" --size 20 glider.rle map.txt 1<>map.txt'
        done = subprocess.run(["sh", "-c", script, CONVERT], cwd=self.cwd, capture_output=True,
                              timeout=harness.WORK_TIMEOUT)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(self.read("map.txt"), map_with(20, 8, 8))
        # Where standard error is the stream refused, its message has nowhere to go.
        cases = [("/dev/stdout", "1<ro.txt", True), ("/proc/self/fd/1", "1<ro.txt", True),
                 ("/dev/fd/2", "2<ro.txt", False), ("/dev/stderr", "2<&-", False)]
        for output, redirection, told in cases:
            with self.subTest(output=output, redirection=redirection):
                script = '"$0" --to rle glider.rle %s %s' % (output, redirection)
                done = subprocess.run(["sh", "-c", script, CONVERT], cwd=self.cwd,
                                      capture_output=True, timeout=harness.WORK_TIMEOUT)
                self.assertEqual(done.returncode, 1)
                if told:
                    self.assertEqual(done.stderr.decode(), "life_convert: %s: the stream is not "
                                     "open for writing: Bad file descriptor\n" % output)
                self.assertEqual(self.read("ro.txt"), "read only\n")
        self.assertEqual(sorted(os.listdir(self.cwd)), ["glider.rle", "map.txt", "ro.txt"])

    def test_a_file_taken_for_a_folder_is_refused(self):
        self.write("f.rle", "old\n")
        for output in ["f.rle/", "f.rle/g.rle"]:
            with self.subTest(output=output):
                done = convert(["glider.rle", output], self.cwd)
                self.assertEqual((done.returncode, done.stderr.decode()),
                                 (1, "life_convert: %s: f.rle is not a folder\n" % output))
        self.assertEqual(self.read("f.rle"), "old\n")

    def test_another_user_cannot_open_the_temporary_file(self):
        # Root saves over its own 0600 file in a 0755 folder; the save is held (a preloaded
        # library) the moment its temporary file is made, and nobody tries to open it then. It
        # is 0600 from its creation: an open that worked would go on reading the new bytes.
        if os.geteuid() != 0:
            self.skipTest("needs root, to try the temporary file as a second user")
        os.chmod(self.cwd, 0o755)
        self.write("secret.rle", "old secret\n", 0o600)

        def nobody_reads(name):
            return subprocess.run(["cat", self.path(name)], capture_output=True, user=NOBODY,
                                  group=NOBODY, extra_groups=[], timeout=harness.WORK_TIMEOUT)

        if nobody_reads("glider.rle").returncode != 0:
            self.skipTest("nobody cannot reach the test folder")
        hold = self.path("hold")
        self.write("hold", "")
        p = subprocess.Popen([CONVERT, "glider.rle", "secret.rle"], cwd=self.cwd,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             env=self.slow_disk_env(LIFE_HOLD_FILE=hold))
        try:
            temporary = harness.wait_until(
                lambda: [n for n in os.listdir(self.cwd) if n.startswith(".secret.rle.")])
            self.assertEqual(len(temporary), 1, "the save made no temporary file: %s" % temporary)
            tried = nobody_reads(temporary[0])
            self.assertNotEqual(tried.returncode, 0, "nobody opened the temporary file")
            self.assertIn(b"Permission denied", tried.stderr)
            self.assertEqual(os.stat(self.path(temporary[0])).st_mode & 0o777, 0o600)
        finally:
            os.remove(hold)
            _, err = p.communicate(timeout=harness.WORK_TIMEOUT)
        self.assertEqual((p.returncode, err), (0, b""))
        self.assertEqual(self.read("secret.rle"), CANONICAL_GLIDER)
        self.assertEqual(os.stat(self.path("secret.rle")).st_mode & 0o7777, 0o600)
        self.assertEqual(sorted(os.listdir(self.cwd)),
                         ["glider.rle", "secret.rle"])

    def test_pipes_with_a_reader_take_the_pattern(self):
        # A named FIFO this test holds open for reading, standard output on a pipe, and a
        # shell's >(...): each takes the pattern as it comes.
        if not CONVERT:
            self.skipTest("life_convert is not part of this build")
        os.mkfifo(self.path("pipe.rle"))
        reader = os.open(self.path("pipe.rle"), os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        done = convert(["glider.rle", "pipe.rle"], self.cwd)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(os.read(reader, 4096).decode(), CANONICAL_GLIDER)
        # A FIFO whose name tells no format takes RLE.
        os.mkfifo(self.path("pipe"))
        unnamed = os.open(self.path("pipe"), os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, unnamed)
        done = convert(["glider.rle", "pipe"], self.cwd)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(os.read(unnamed, 4096).decode(), CANONICAL_GLIDER)
        script = ('set -o pipefail; "$0" glider.rle /dev/stdout | cat > piped.rle && '
                  '"$0" glider.rle >(cat > substituted.rle) && wait $!')
        done = subprocess.run(["bash", "-c", script, CONVERT], cwd=self.cwd, capture_output=True,
                              timeout=harness.WORK_TIMEOUT)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(self.read("piped.rle"), CANONICAL_GLIDER)
        self.assertEqual(self.read("substituted.rle"), CANONICAL_GLIDER)

    def test_the_input_file_is_replaced_not_emptied(self):
        if not CONVERT:
            self.skipTest("life_convert is not part of this build")
        # The level read from standard input and written back under its own name, and a file
        # reached through /proc: each is a new file renamed over the old one.
        self.write("lvl.txt", level_with(20, 0, 0))
        before = os.stat(self.path("lvl.txt")).st_ino
        with open(self.path("lvl.txt"), "rb") as level:
            done = subprocess.run([CONVERT, "--to", "niveau", "--size", "30", "--at", "0,0", "-",
                                   "lvl.txt"], cwd=self.cwd, stdin=level, capture_output=True,
                                  timeout=harness.WORK_TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.read("lvl.txt"), level_with(30, 0, 0))
        self.assertNotEqual(os.stat(self.path("lvl.txt")).st_ino, before)
        before = os.stat(self.path("lvl.txt")).st_ino
        done = convert(["--to", "niveau", "--size", "20", "--at", "0,0", "glider.rle",
                        "/proc/self/cwd/lvl.txt"], self.cwd)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.read("lvl.txt"), level_with(20, 0, 0))
        self.assertNotEqual(os.stat(self.path("lvl.txt")).st_ino, before)
        self.assertEqual(sorted(os.listdir(self.cwd)), ["glider.rle", "lvl.txt"])

    def slow_disk_env(self, **settings):
        slow = os.environ.get("LIFE_SLOW_DISK", "")
        if not slow or not os.path.exists(slow):
            self.fail("LIFE_SLOW_DISK does not name the built slow_disk library: %r" % slow)
        env = dict(os.environ, LD_PRELOAD=slow, LIFE_SLOW_DISK_MS="0")
        env.update(settings)
        return env

    def test_a_flush_that_fails_is_a_failed_write(self):
        # The disk's flush fails (a preloaded library): the new file's flush fails the write
        # before the rename, so the old file stays and no temporary file is left; in place the
        # failure is told as well; the folder's flush, after the rename, is told and the file
        # counts as written.
        if not CONVERT:
            self.skipTest("life_convert is not part of this build")
        self.write("out.rle", "old\n")
        self.write("first.rle", "old\n")
        os.link(self.path("first.rle"), self.path("second.rle"))
        failed = "cannot flush: Input/output error\n"
        cases = [("file", "out.rle", 1, failed, "old\n"),
                 ("file", "first.rle", 1, failed, CANONICAL_GLIDER),
                 ("folder", "out.rle", 0, "written, but cannot flush its folder: Input/output "
                                          "error\n", CANONICAL_GLIDER)]
        for kind, output, status, said, holds in cases:
            with self.subTest(kind=kind, output=output):
                done = subprocess.run([CONVERT, "glider.rle", output], cwd=self.cwd,
                                      capture_output=True, timeout=harness.WORK_TIMEOUT,
                                      env=self.slow_disk_env(LIFE_FAILED_FLUSH=kind))
                self.assertEqual((done.returncode, done.stderr.decode()),
                                 (status, "life_convert: %s: %s" % (output, said)))
                self.assertEqual(self.read(output), holds)
                self.assertEqual(sorted(os.listdir(self.cwd)),
                                 ["first.rle", "glider.rle", "out.rle", "second.rle"])

    def kill_while_writing(self, output):
        """Starts a slow write of a large level to output and kills it once its hidden
        temporary file is there; returns that file's name."""
        before = set(os.listdir(self.cwd))
        p = subprocess.Popen([CONVERT, "--to", "niveau", "big.rle", output], cwd=self.cwd,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=self.slow_disk_env(LIFE_SLOW_WRITE_MS="200"))
        try:
            new = harness.wait_until(lambda: set(os.listdir(self.cwd)) - before, interval=0.01)
            self.assertTrue(new, "no temporary file appeared for %s" % output[:20])
            return new.pop()
        finally:
            p.kill()
            p.wait()

    def test_the_longest_names_are_written_and_their_leftovers_removed(self):
        # A name of 255 bytes (the folder's limit) is written through a temporary file of a
        # name cut to fit. A killed write's leftover of it is removed by the next good write
        # once a minute old; the leftover of another long name that starts alike stays.
        if not CONVERT:
            self.skipTest("life_convert is not part of this build")
        limit = os.pathconf(self.cwd, "PC_NAME_MAX")
        name, other = "n" * (limit - 4) + ".rle", "n" * (limit - 5) + "o.rle"
        self.write("big.rle", "x = 1024, y = 1024\n" + "o$" * 1023 + "o!\n")
        self.write(name, "old\n")
        leftover = self.kill_while_writing(name)
        theirs = self.kill_while_writing(other)
        self.assertEqual(self.read(name), "old\n")
        for stale in (leftover, theirs):
            self.assertTrue(stale.startswith("."), stale)
            then = time.time() - 120
            os.utime(self.path(stale), (then, then))
        done = convert(["glider.rle", name], self.cwd)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(self.read(name), CANONICAL_GLIDER)
        self.assertEqual(sorted(os.listdir(self.cwd)), sorted(["big.rle", "glider.rle", name,
                                                               theirs]))

    def test_a_file_size_limit_is_an_error_line_with_the_default_signal(self):
        # The child keeps SIGXFSZ's default, which would end the program part-way.
        def limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_FSIZE, (64, 64))

        self.write("out.rle", "old\n")
        os.link(self.path("out.rle"), self.path("other.rle"))
        for output in ["niveau.txt", "out.rle"]:
            with self.subTest(output=output):
                done = convert(["--size", "20", "--to", "niveau", "glider.rle", output], self.cwd,
                               preexec_fn=limit)
                self.assertEqual((done.returncode, done.stderr.decode()),
                                 (1, "life_convert: %s: cannot write: File too large\n" % output))
        self.assertEqual(self.read("out.rle"), "old\n")
        self.assertEqual(sorted(os.listdir(self.cwd)), ["glider.rle", "other.rle", "out.rle"])

    def test_old_temporary_files_of_killed_runs_are_removed(self):
        # Only the writer's marked names; a user's ".out.rle.backup.tmp" (six letters, as the
        # older unmarked form of the name had) stays.
        self.write("out.rle", "old\n")
        planted = {".out.rle.life-save-Ab12Cd.tmp": 120, ".out.rle.life-save-Young1.tmp": 5,
                   ".out.rle.backup.tmp": 3600, "out.rle.tmpAb12Cd": 3600,
                   "out.rle.tmp.12.34": 3600}
        for name, age in planted.items():
            self.write(name, "half")
            then = time.time() - age
            os.utime(self.path(name), (then, then))
        done = convert(["glider.rle", "out.rle"], self.cwd)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(self.read("out.rle"), CANONICAL_GLIDER)
        self.assertEqual(sorted(os.listdir(self.cwd)),
                         [".out.rle.backup.tmp", ".out.rle.life-save-Young1.tmp", "glider.rle",
                          "out.rle", "out.rle.tmp.12.34", "out.rle.tmpAb12Cd"])

    def test_kills_leave_the_old_file_or_the_new_one_and_hidden_leftovers(self):
        # A 4096 level (33 MB, about 0.2 s to write) killed at random moments: the output is
        # whole, old or new, and only hidden temporary names are left, which the next good
        # write removes once they are a minute old.
        if not CONVERT:
            self.skipTest("life_convert is not part of this build")
        self.write("big.rle", "x = 4096, y = 4096\n" + "o$" * 4095 + "o!\n")
        self.write("out.rle", "old\n")
        rng = random.Random(4096)
        for run in range(12):
            p = subprocess.Popen([CONVERT, "--to", "niveau", "big.rle", "out.rle"], cwd=self.cwd,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, 0.25))
            p.kill()
            p.wait()
            with open(self.path("out.rle"), "rb") as f:
                start = f.read(8)
                f.seek(0, os.SEEK_END)
                size = f.tell()
            self.assertIn((start, size), [(b"old\n", 4), (b"4096\n1 0", 33554437)],
                          "run %d" % run)
            strays = [n for n in os.listdir(self.cwd)
                      if n not in ("big.rle", "glider.rle", "out.rle") and not TEMPORARY.match(n)]
            self.assertEqual(strays, [])
        leftovers = [n for n in os.listdir(self.cwd) if TEMPORARY.match(n)]
        print("%d temporary files left by the kills" % len(leftovers))
        for name in leftovers:
            then = time.time() - 120
            os.utime(self.path(name), (then, then))
        done = convert(["glider.rle", "out.rle"], self.cwd)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(sorted(os.listdir(self.cwd)), ["big.rle", "glider.rle", "out.rle"])

    def test_names_and_values_echo_only_printable_bytes(self):
        cases = [
            (["--to", "\x1b[31mred", "glider.rle"], 2,
             "life_convert: --to takes rle, cells, map or niveau, not \"?[31mred\"\n" + USAGE),
            (["in\nput.rle"], 1,
             "life_convert: in?put.rle: cannot open: No such file or directory\n"),
            (["glider.rle", "caf\xe9/out.rle"], 1,
             "life_convert: caf??/out.rle: cannot create temporary file: No such file or "
             "directory\n"),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                done = convert(args, self.cwd)
                self.assertEqual((done.returncode, done.stderr.decode()), (status, message))


class LevelInBoundedLife(test_bounded.BoundedCase):
    def test_a_converted_glider_loads_in_place(self):
        with open(os.path.join(self.scratch, "glider.rle"), "w") as f:
            f.write(GLIDER_RLE)
        cases = [([], 20, (8, 8)), (["--size", "7"], 7, (2, 2)), (["--size", "9", "--at", "1,5"],
                                                                    9, (1, 5))]
        for options, side, (top, left) in cases:
            with self.subTest(options=options):
                self.fresh_run_folder()
                done = convert(options + ["../glider.rle", "niveau.txt"], self.cwd)
                note = ("" if side == 20 else
                        "life_convert: niveau.txt: a %d by %d level; open it with: "
                        "bounded_life %d\n" % (side, side, side))
                self.assertEqual((done.returncode, done.stderr.decode()), (0, note))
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
        # The bounds: rows 6 to 15, columns 9 to 19, Golly's -4 and -1 on a torus of 20.
        self.assertEqual(rle, "#CXRLE Pos=-1,-4\nx = 11, y = 10, rule = B3/S23:T20,20\n"
                              "bo$2bo$3o7$8b3o!\n")
        # Back to a map, it is the save byte for byte, in its world and at its place.
        for options in [[], ["--size", "20"], ["--size", "20", "--at", "6,9"]]:
            done = convert(["--to", "map"] + options + ["board.rle"], self.cwd)
            self.assertEqual((done.returncode, done.stdout.decode()), (0, saved))


if __name__ == "__main__":
    unittest.main(verbosity=2)
