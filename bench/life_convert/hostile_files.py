#!/usr/bin/env python3
"""Peak memory and wall time of life_convert and torus_life PATTERN on hostile pattern files
(tests/e2e/hostile.py: macrocells of millions of empty leaves, Life 1.06 files of one cell
over and over, gzip bombs of comments and white space), each beside the largest legitimate
input of its format: a 4096 by 4096 board, half of its cells live (all of them for Life 1.06;
values 11 characters wide for the widest level).

Each file is made in a temporary folder; each program runs once on it, under an address-space
limit (6 GiB unless --limit says otherwise) so that a reader that asks for too much fails
instead of waking the OOM killer. Peak memory is the program's ru_maxrss, as GNU time reports
it. torus_life runs with SDL's dummy video driver, whose 768-pixel screen refuses a 4096 board
once it is read, so that it ends by itself; a run that passes --timeout is killed.

    python3 bench/life_convert/hostile_files.py [--limit GIB] [--timeout S] [BUILD_DIR]
"""

import argparse
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import hostile  # noqa: E402

import gnu_time  # noqa: E402

SIDE = 4096


def run(args, limit, timeout, env=None):
    """(peak RSS in MiB, wall seconds, exit status or signal, last line of stderr), as GNU
    time reports the program's own peak (gnu_time.py)."""

    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    with tempfile.TemporaryFile() as err:
        wall, _, words = gnu_time.run_under_time(args, "%x %M", timeout, cwd=ROOT, env=env,
                                                 stdin=subprocess.DEVNULL,
                                                 stdout=subprocess.DEVNULL, stderr=err,
                                                 preexec_fn=limited)
        err.seek(0)
        lines = err.read().decode(errors="replace").strip().splitlines()
    # The report: "Command terminated by signal N" first when the program was killed, then
    # the exit status and the peak in KiB; nothing when time itself was killed.
    if len(words) >= 2 and words[-2].lstrip("-").isdigit() and words[-1].isdigit():
        peak = int(words[-1]) / 1024
        outcome = words[-2]
    else:
        peak, outcome = float("nan"), "killed"
    if "signal" in words:
        outcome = signal.Signals(int(words[words.index("signal") + 1])).name
    return peak, wall, outcome, lines[-1] if lines else ""


def soup_rows(rng):
    """The rows of the soup, each 4096 bytes of '0' and '1'."""
    table = bytes(ord("0") + (b & 1) for b in range(256))
    for _ in range(SIDE):
        yield rng.randbytes(SIDE).translate(table)


def spaced(row, end):
    """A row of '0' and '1' with a space after each but the last, and end."""
    out = bytearray(b" " * (2 * len(row)))
    out[0::2] = row
    return bytes(out[:-1]) + end


def write_legitimate(folder, convert):
    """The largest legitimate input of each format: (format, name, path, life_convert's
    extra arguments)."""
    rng = random.Random(12345)
    level = os.path.join(folder, "soup.txt")
    with open(level, "wb") as f:
        f.write(b"%d\n" % SIDE)
        for row in soup_rows(rng):
            f.write(spaced(row, b"\n"))
    wide = os.path.join(folder, "wide.txt")
    with open(wide, "wb") as f:
        f.write(b"%d\n" % SIDE)
        row = b" ".join([b"-2147483648"] * SIDE) + b"\n"
        for _ in range(SIDE):
            f.write(row)
    rle = os.path.join(folder, "soup.rle")
    cells = os.path.join(folder, "soup.cells")
    subprocess.run([convert, level, rle], check=True)
    subprocess.run([convert, "--to", "cells", level, cells], check=True)
    gz = os.path.join(folder, "soup.rle.gz")
    with open(rle, "rb") as f, open(gz, "wb") as g:
        g.write(hostile.gzip_member(f.read(), 6))
    lif = os.path.join(folder, "full.lif")
    with open(lif, "wb") as f:
        f.write(hostile.LIFE106)
        columns = [b"%d " % x for x in range(SIDE)]
        for y in range(SIDE):
            end = b"%d\n" % y
            f.write(b"".join(x + end for x in columns))
    inputs = [
        ("level", "4096 soup, level", level, []),
        ("level", "4096 level of -2147483648", wide, ["--to", "niveau"]),
        ("RLE", "4096 soup, RLE", rle, []),
        ("RLE", "4096 soup, gzipped RLE", gz, []),
        ("plaintext", "4096 soup, plaintext", cells, []),
        ("Life 1.06", "4096 by 4096 all live, Life 1.06", lif, []),
    ]
    bgolly = shutil.which("bgolly")
    if bgolly is not None:
        # Golly's own macrocell of the soup, as versus_bgolly.py makes it.
        plain = os.path.join(folder, "plain.rle")
        subprocess.run([bgolly, "-q", "-q", "-m", "0", "-o", plain, rle], check=True,
                       stdout=subprocess.DEVNULL)
        mc = os.path.join(folder, "soup.mc")
        subprocess.run([bgolly, "-a", "HashLife", "-q", "-q", "-m", "0", "-o", mc, plain],
                       check=True, stdout=subprocess.DEVNULL)
        inputs.append(("macrocell", "4096 soup, bgolly's macrocell", mc, []))
    return inputs


# The formats in the order of the table; each hostile file's name starts with its format.
FORMATS = ["macrocell", "Life 1.06", "RLE", "level", "plaintext"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--limit", type=float, default=6, help="address space, GiB")
    parser.add_argument("--timeout", type=float, default=120, help="seconds a run may take")
    options = parser.parse_args()
    convert = os.path.join(os.path.abspath(options.build), "life_convert", "life_convert")
    torus = os.path.join(os.path.abspath(options.build), "torus_life", "torus_life")
    limit = int(options.limit * (1 << 30))
    torus_env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    folder = tempfile.mkdtemp(prefix="hostile-files-")
    try:
        rows = write_legitimate(folder, convert)
        for name in hostile.HOSTILE:
            path, _ = hostile.write_hostile(folder, name)
            fmt = next(f for f in FORMATS if name.startswith(f))
            rows.append((fmt, name, path, []))
        rows.sort(key=lambda row: FORMATS.index(row[0]))
        print("| Input | File | life_convert | torus_life PATTERN |")
        print("|---|---|---|---|")
        notes = []
        for fmt, name, path, extra in rows:
            size = os.path.getsize(path)
            ours = run([convert] + (extra or ["--to", "rle"]) + [path, "/dev/null"], limit,
                       options.timeout)
            theirs = run([torus, path], limit, options.timeout, torus_env)
            cells = []
            for program, (rss, wall, outcome, line) in (("life_convert", ours),
                                                        ("torus_life", theirs)):
                cells.append("%.0f MiB, %.2f s, status %s" % (rss, wall, outcome))
                notes.append("%s, %s: %s" % (name, program, line or "(nothing on stderr)"))
            print("| %s | %.1f MB | %s | %s |" % (name, size / 1e6, cells[0], cells[1]),
                  flush=True)
        print()
        for note in notes:
            print(note)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
