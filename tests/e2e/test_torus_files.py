"""torus_life end to end with hostile files: a file size limit, a slow disk under a quit that
follows a save, kills in the middle of large saves, and resources that are not regular files.

The program is the real one, full screen on Xvfb, as in test_torus.py, whose helpers this file
shares. Each test has a folder of its own as working directory.
"""

import os
import random
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from test_torus import NOBODY, SAVED, TorusCase, make_res, map_text, picture_with  # noqa: E402

SLOW_DISK = os.environ.get("LIFE_SLOW_DISK", "")
# The names a save gives its temporary file beside "map.txt".
TEMPORARY = re.compile(r"^\.map\.txt\.life-save-[A-Za-z0-9]{6}\.tmp$")
RES_FILES = ["title.png", "playButton.png", "column.png", "background.png", "Roboto-Black.ttf"]


def side_map(side, live):
    """The map file of a side x side grid whose live cells are the (row, column) pairs of live,
    built row by row (a picture of side 1080 would be slow to build cell by cell)."""
    columns = {}
    for row, col in live:
        columns.setdefault(row, []).append(col)
    rows = []
    for row in range(side):
        cells = ["0 "] * side
        for col in columns.get(row, []):
            cells[col] = "1 "
        rows.append("".join(cells) + "\n")
    return "".join(rows)


class HostileFiles(TorusCase):
    def choose_largest_side(self):
        """Up past the display height: the side stops at H, 1080 here (cells of one pixel)."""
        harness.xdotool(self.x, "key", "--delay", "0", "--repeat", self.HEIGHT + 20, "Up")

    def read_map(self):
        with open(os.path.join(self.cwd, "map.txt"), newline="") as f:
            return f.read()

    def write_map(self, text):
        self.write_map_at(os.path.join(self.cwd, "map.txt"), text)

    def need_slow_disk(self):
        """The tests that slow the disk down fail, rather than skip, without its library."""
        if not SLOW_DISK or not os.path.exists(SLOW_DISK):
            self.fail("LIFE_SLOW_DISK does not name the built slow_disk library: %r" % SLOW_DISK)

    @staticmethod
    def write_map_at(path, text, mode=0o644):
        with open(path, "w", newline="") as f:
            f.write(text)
        os.chmod(path, mode)

    def test_file_size_limit_fails_the_save_and_the_program_goes_on(self):
        # As `prlimit --fsize=1000000`: a side-1080 map takes 2,333,880 bytes. Past the limit a
        # write raises SIGXFSZ, which would end the program unless it is ignored.
        limit = 1000000
        make_res(self.cwd)
        old = map_text(picture_with(20, [(3, 4)]))
        self.write_map(old)
        self.run_torus(preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE,
                                                             (limit, limit)))
        self.choose_largest_side()
        self.start_game()
        self.click(420, 0)
        message = "Couldn't save map to map.txt: cannot write: File too large\n"
        self.keys("s")
        self.assertTrue(harness.wait_until(lambda: self.p.stderr_text() == message),
                        self.p.describe())
        self.assertTrue(self.p.running(), "the limit ended the program\n" + self.p.describe())
        self.assertEqual(self.read_map(), old)
        self.assertEqual(sorted(os.listdir(self.cwd)), ["Res", "map.txt"])

        # With a second hard link the map is rewritten in place: the limit is met before the
        # old map is touched, under both names.
        os.link(os.path.join(self.cwd, "map.txt"), os.path.join(self.cwd, "other.txt"))
        self.keys("s")
        self.assertTrue(harness.wait_until(lambda: self.p.stderr_text() == message * 2),
                        self.p.describe())
        self.assertEqual(self.read_map(), old)
        with open(os.path.join(self.cwd, "other.txt"), newline="") as f:
            self.assertEqual(f.read(), old)
        self.quit_with_x()
        self.assertEqual(self.p.stdout_lines(), [], "no confirmation for a failed save")

    def test_quit_then_save_on_a_slow_disk_ends_after_the_save(self):
        # Every fsync and rename takes 0.7 s. The first s holds the event thread in its save
        # while a click, x and s queue up behind it; they are then handled in the same drain:
        # the toggle, the quit, and a second save that the end of the program must wait for.
        self.need_slow_disk()
        make_res(self.cwd)
        self.run_torus(extra_env={"LD_PRELOAD": SLOW_DISK, "LIFE_SLOW_DISK_MS": "700"})
        self.start_game()
        self.click(420, 0)
        self.keys("s")
        self.click(420 + 54, 0)
        self.keys("x", "s")
        self.assertEqual(self.p.wait(timeout=30), 0, self.p.describe())
        self.assertEqual(self.p.stdout_lines(), [SAVED, SAVED], self.p.describe())
        self.assertEqual(self.read_map(), map_text(picture_with(20, [(0, 0), (0, 1)])))
        self.assertEqual(sorted(os.listdir(self.cwd)), ["Res", "map.txt"])

    def test_kills_during_large_saves_leave_the_old_map_or_the_new_one(self):
        # Each run draws two live cells on a side-1080 board, saves five times in a row
        # (2.3 MB each) and is killed with SIGKILL during those saves. The map is then, byte
        # for byte, the one before or the new one. Every other run has a slow disk (each 64 KiB
        # written, each flush and the rename take a while) and is killed at a random moment
        # once a save's temporary file is there, so between its creation and the rename, often
        # in the middle of writing it, however slow the machine; the others at a random moment
        # after the keys. Runs killed inside a save leave its temporary file behind; a later
        # save removes them once they are a minute old.
        self.need_slow_disk()
        slow = {"LD_PRELOAD": SLOW_DISK, "LIFE_SLOW_DISK_MS": "150", "LIFE_SLOW_WRITE_MS": "3"}
        make_res(self.cwd)
        side = self.HEIGHT
        before = side_map(side, [])
        self.write_map(before)
        rng = random.Random(1080)
        runs = 25
        outcomes = {"old": 0, "new": 0}
        for run in range(runs):
            slow_run = run % 2 == 1
            self.run_torus(extra_env=slow if slow_run else None)
            self.choose_largest_side()
            self.start_game()
            # A fresh grid each run: its two live cells, one near the top and one near the
            # bottom, tell this run's map from the last one anywhere in the file, so a map
            # that is part new and part old shows too.
            live = [(run, run), (side - 1 - run, run)]
            for row, col in live:
                self.click(420 + col, row)
            earlier = set(os.listdir(self.cwd))
            harness.xdotool(self.x, "key", "--delay", "0", "s", "s", "s", "s", "s")
            if slow_run:
                # The slow write of 2.3 MB, its flush and the rename take 0.4 s at least.
                saving = harness.wait_until(
                    lambda: [n for n in set(os.listdir(self.cwd)) - earlier if TEMPORARY.match(n)],
                    interval=0.01)
                self.assertTrue(saving, "run %d: no save began\n%s" % (run, self.p.describe()))
                time.sleep(rng.uniform(0, 0.1))
            else:
                time.sleep(rng.uniform(0, 0.25))
            os.kill(self.p.pid, signal.SIGKILL)
            self.assertEqual(self.p.wait(), -signal.SIGKILL)
            now = self.read_map()
            new = side_map(side, live)
            # Not assertIn: the message would print megabytes.
            self.assertTrue(now in (before, new), "run %d left a map that is neither the old "
                            "one nor the new one (%d bytes)" % (run, len(now)))
            outcomes["new" if now == new else "old"] += 1
            before = now
            names = os.listdir(self.cwd)
            strays = [n for n in names if n not in ("Res", "map.txt") and not TEMPORARY.match(n)]
            self.assertEqual(strays, [], "files a save should never leave")
        leftovers = [n for n in os.listdir(self.cwd) if TEMPORARY.match(n)]
        print("%d runs killed: %s; %d temporary files left" % (runs, outcomes, len(leftovers)))
        self.assertTrue(leftovers, "no kill landed inside a save")

        # A minute later, the next good save removes them.
        for name in leftovers:
            then = time.time() - 120
            os.utime(os.path.join(self.cwd, name), (then, then))
        self.run_torus()
        self.start_game()
        self.assertEqual(self.save(), map_text(picture_with(20, [])))
        self.assertEqual(sorted(os.listdir(self.cwd)), ["Res", "map.txt"])
        self.quit_with_x()

    def test_another_user_cannot_open_the_temporary_map(self):
        # Root saves over its own 0600 map.txt in a 0755 folder; the save is held (the
        # preloaded library) the moment its temporary file is made, and nobody tries to open
        # it then. It is 0600 from its creation: an open that worked would go on reading the
        # new map as it is written.
        if os.geteuid() != 0:
            self.skipTest("needs root, to try the temporary file as a second user")
        self.need_slow_disk()
        make_res(self.cwd)
        self.usable_unprivileged_user()
        old = map_text(picture_with(20, [(3, 4)]))
        self.write_map_at(os.path.join(self.cwd, "map.txt"), old, 0o600)
        hold = os.path.join(self.scratch, "hold")
        with open(hold, "w"):
            pass
        self.addCleanup(lambda: os.path.exists(hold) and os.remove(hold))
        self.run_torus(extra_env={"LD_PRELOAD": SLOW_DISK, "LIFE_SLOW_DISK_MS": "0",
                                  "LIFE_HOLD_FILE": hold})
        self.start_game()
        self.click(420, 0)
        self.keys("s")
        temporary = harness.wait_until(
            lambda: [n for n in os.listdir(self.cwd) if TEMPORARY.match(n)])
        self.assertTrue(temporary, "the save made no temporary file\n" + self.p.describe())
        tried = subprocess.run(["cat", os.path.join(self.cwd, temporary[0])],
                               capture_output=True, user=NOBODY, group=NOBODY, extra_groups=[],
                               timeout=harness.CALL_TIMEOUT)
        self.assertNotEqual(tried.returncode, 0, "nobody opened the temporary file")
        self.assertIn(b"Permission denied", tried.stderr)
        os.remove(hold)
        self.assertTrue(harness.wait_until(lambda: SAVED in self.p.stdout_lines()),
                        self.p.describe())
        self.assertEqual(self.read_map(), map_text(picture_with(20, [(0, 0)])))
        self.assertEqual(os.stat(os.path.join(self.cwd, "map.txt")).st_mode & 0o7777, 0o600)
        self.assertEqual(sorted(os.listdir(self.cwd)), ["Res", "map.txt"])
        self.quit_with_x()

    def test_saves_through_a_link_and_in_place_in_a_read_only_folder(self):
        # Through a link: the map lands in the file linked to, which keeps its mode; the link
        # stays a link.
        self.fresh_run_folder()
        maps = os.path.join(self.cwd, "maps")
        os.mkdir(maps)
        self.write_map_at(os.path.join(maps, "a.txt"), "1 \n", 0o600)
        os.symlink("maps/a.txt", os.path.join(self.cwd, "map.txt"))
        self.run_torus()
        self.start_game()
        self.click(420, 0)
        self.assertEqual(self.save(), map_text(picture_with(20, [(0, 0)])))
        self.assertEqual(os.readlink(os.path.join(self.cwd, "map.txt")), "maps/a.txt")
        self.assertEqual(os.stat(os.path.join(maps, "a.txt")).st_mode & 0o7777, 0o600)
        self.assertEqual(os.listdir(maps), ["a.txt"])
        self.quit_with_x()

        # A folder the user cannot write, with a map.txt the user can: saved in place. Root
        # writes whatever the folder's mode, so root runs the program as nobody, who owns the
        # folder and the map as a user owns theirs.
        self.fresh_run_folder()
        path = os.path.join(self.cwd, "map.txt")
        self.write_map_at(path, "1 \n", 0o640)
        user = None
        if os.geteuid() == 0:
            user = self.usable_unprivileged_user()
            for name in [self.cwd, path]:
                os.chown(name, user, user)
        self.run_torus(user=user)
        os.chmod(self.cwd, 0o555)
        self.addCleanup(os.chmod, self.cwd, 0o755)
        self.start_game()
        self.click(420 + 54, 54)
        self.assertEqual(self.save(), map_text(picture_with(20, [(1, 1)])))
        self.assertEqual(os.stat(path).st_mode & 0o7777, 0o640)
        self.assertEqual(sorted(os.listdir(self.cwd)), ["Res", "map.txt"])
        self.assertEqual(self.p.stderr_text(), "")
        self.quit_with_x()


class SpecialResources(TorusCase):
    """Resources that are not regular files read as missing ones: nothing is drawn for them,
    nothing is said, and the program starts and answers as usual."""

    KINDS = ["FIFO", "/dev/zero", "directory", "socket", "link loop"]

    def make_special(self, name, kind, sockets):
        path = os.path.join(self.cwd, "Res", name)
        if kind == "FIFO":
            os.mkfifo(path)
        elif kind == "/dev/zero":
            os.symlink("/dev/zero", path)
        elif kind == "directory":
            os.mkdir(path)
        elif kind == "socket":
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            sockets.append(s)
            s.bind(path)
        else:
            os.symlink(name, path)

    def test_each_resource_as_each_kind_of_special_file(self):
        # Five runs cover every resource as every kind: in run r, resource i is kind i + r.
        for run in range(len(self.KINDS)):
            kinds = {name: self.KINDS[(i + run) % len(self.KINDS)]
                     for i, name in enumerate(RES_FILES)}
            with self.subTest(kinds=kinds):
                self.fresh_run_folder()
                shutil.rmtree(os.path.join(self.cwd, "Res"))
                os.mkdir(os.path.join(self.cwd, "Res"))
                sockets = []
                self.addCleanup(lambda s=sockets: [x.close() for x in s])
                for name, kind in kinds.items():
                    self.make_special(name, kind, sockets)
                self.run_torus(wait_for_menu=False)
                self.start_unseen_game()
                self.click(420 + 54 * 3, 54 * 2)
                clicked = map_text(picture_with(20, [(2, 3)]))
                self.assertEqual(self.save_holding(clicked), clicked)
                if run % 2 == 0:
                    self.keys("x")
                else:
                    harness.close_window(self.x, self.wid)
                self.assertEqual(self.p.wait(), 0, self.p.describe())
                self.assertEqual(self.p.stderr_text(), "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
