"""The committed pictures are what tools/resgen draws: resgen run into a scratch folder with the
font the programs use, and every image of Res/ and icon of data/icons/ compared with the
committed one, pixel by pixel, with the background's legend mark. A change to the drawing that
scripts/make_res.sh was not run after fails here, naming the picture.
"""

import os
import shutil
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

RESGEN = os.environ.get("LIFE_RESGEN", "")
SOURCE = os.environ.get("LIFE_SOURCE_DIR", "")
FONT = os.environ.get("LIFE_FONT_FILE", "")
IMAGES = ["title.png", "playButton.png", "column.png", "background.png"]
# The most a channel may differ by: the C library's maths may take another path on another
# processor and round a shade one step apart, while a picture drawn anew differs by far more.
SHADE = 2


def text_chunks(path):
    """The tEXt chunks of a PNG, as {keyword: text}."""
    with open(path, "rb") as f:
        data = f.read()
    chunks, pos = {}, 8
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"tEXt":
            keyword, _, text = data[pos + 8:pos + 8 + length].partition(b"\0")
            chunks[keyword.decode("latin-1")] = text.decode("latin-1")
        pos += 12 + length
    return chunks


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(d, name), folder)
                  for d, _, names in os.walk(folder) for name in names)


class CommittedPictures(unittest.TestCase):

    def setUp(self):
        if not RESGEN:
            self.skipTest("resgen is not part of this build")
        self.assertTrue(os.path.isfile(FONT), "the programs' font is missing: " + FONT)
        self.scratch = harness.temp_dir("resgen-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def assert_same_picture(self, drawn, committed):
        with open(drawn, "rb") as a, open(committed, "rb") as b:
            if a.read() == b.read():
                return
        got, want = harness.read_png(drawn), harness.read_png(committed)
        name = os.path.relpath(committed, SOURCE)
        self.assertEqual((got.width, got.height), (want.width, want.height), name)
        for what, mine, theirs in (("colour", got.rgb, want.rgb),
                                   ("alpha", got.alpha or b"", want.alpha or b"")):
            self.assertEqual(len(mine), len(theirs), "%s: %s channels" % (name, what))
            worst = max((abs(m - t) for m, t in zip(mine, theirs)), default=0)
            self.assertLessEqual(worst, SHADE, "%s: its %s is not what resgen draws now: run "
                                 "scripts/make_res.sh and commit the pictures" % (name, what))

    def test_res_and_the_icons_are_what_resgen_draws(self):
        res, icons = os.path.join(self.scratch, "Res"), os.path.join(self.scratch, "icons")
        done = subprocess.run([RESGEN, res, FONT, icons], stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=harness.WORK_TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        self.assertEqual(sorted(os.listdir(res)), sorted(IMAGES))
        committed_icons = os.path.join(SOURCE, "data", "icons")
        self.assertEqual(files_under(icons), files_under(committed_icons))
        for name in IMAGES:
            self.assert_same_picture(os.path.join(res, name), os.path.join(SOURCE, "Res", name))
        for name in files_under(icons):
            self.assert_same_picture(os.path.join(icons, name),
                                     os.path.join(committed_icons, name))
        # torus_life finds the legend by this mark, so it must match the legend as drawn.
        self.assertEqual(text_chunks(os.path.join(res, "background.png")),
                         text_chunks(os.path.join(SOURCE, "Res", "background.png")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
