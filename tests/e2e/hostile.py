"""Hostile pattern files, made cheaply: small files that ask a reader for far more than a
pattern of 4096 by 4096 cells is worth. A file is a head, a unit repeated for a number of
mebibytes, and a tail; gzipped, each part is its own member and the mebibyte of units is
compressed once and written again and again, so that a file inflating to gigabytes is made
in a moment.

Shared by the end-to-end tests (test_convert.py, test_torus_open.py) and the benchmark
bench/life_convert/hostile_files.py.
"""

import os
import zlib

MEBIBYTE = 1 << 20
# What the readers read at most, after inflating: 256 MiB.
TEXT_CEILING = 256 * MEBIBYTE
PAST_THE_CEILING = ("cannot read: the text goes on past 268435456 bytes, more than any pattern "
                    "of 4096 by 4096 cells takes")
# And for the compressed bytes of a gzip input, which count against the same ceiling.
GZIP_PAST_THE_CEILING = ("cannot read: the gzip data goes on past 268435456 bytes, more than any "
                         "pattern of 4096 by 4096 cells takes")
PAST_THE_BUDGET = "more than 360000 nodes, more than any pattern of 4096 by 4096 cells needs"


def gzip_member(data, level=9):
    compressor = zlib.compressobj(level, zlib.DEFLATED, 16 + zlib.MAX_WBITS)
    return compressor.compress(data) + compressor.flush()


def write_file(path, head, unit, mebibytes, tail=b"", gzipped=True):
    """Writes head, unit repeated over mebibytes MiB, then tail, gzipped or not; returns the
    size of the text."""
    block = unit * (MEBIBYTE // len(unit))
    with open(path, "wb") as f:
        if gzipped:
            member = gzip_member(block)
            f.write(gzip_member(head))
            for _ in range(mebibytes):
                f.write(member)
            f.write(gzip_member(tail))
        else:
            f.write(head)
            for _ in range(mebibytes):
                f.write(block)
            f.write(tail)
    return len(head) + mebibytes * len(block) + len(tail)


# name: (file name, head, unit, mebibytes, gzipped); what each asked for before the readers
# stopped it is in the name.
MACROCELL = b"[M2] (golly 3.3)\n#R B3/S23\n"
LIFE106 = b"#Life 1.06\n"
HOSTILE = {
    "macrocell, 21 M empty leaves": ("leaves.mc", MACROCELL, b"$\n", 40, False),
    "macrocell gzipped, 537 M empty leaves": ("leaves.mc.gz", MACROCELL, b"$\n", 1024, True),
    "Life 1.06, one cell 50 M times": ("one.lif", LIFE106, b"0 0\n", 190, False),
    "Life 1.06 gzipped, one cell 268 M times": ("one.lif.gz", LIFE106, b"0 0\n", 1024, True),
    "Life 1.06 gzipped, one cell 1 G times": ("four.lif.gz", LIFE106, b"0 0\n", 4096, True),
    "RLE gzipped, 8 GiB of comments": ("comments.rle.gz", b"", b"#\n", 8192, True),
    "RLE gzipped, 8 GiB of blank body": ("body.rle.gz", b"x = 1, y = 1\n", b"\n", 8192, True),
    "level gzipped, 8 GiB of white space": ("level.txt.gz", b"4096\n", b" \n", 8192, True),
    "plaintext gzipped, 8 GiB of blank lines": ("blank.cells.gz", b"O\n", b"\n", 8192, True),
}


def write_hostile(folder, name, mebibytes=None):
    """Writes the hostile file name into folder, optionally with fewer mebibytes of its unit;
    returns its path and the size of its text."""
    file_name, head, unit, default, gzipped = HOSTILE[name]
    path = os.path.join(folder, file_name)
    size = write_file(path, head, unit, default if mebibytes is None else mebibytes,
                      gzipped=gzipped)
    return path, size
