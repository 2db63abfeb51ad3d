#!/usr/bin/env python3
"""life_convert beside bgolly on the same files: each reads a pattern and writes it as RLE,
timed whole (start-up, reading, writing), median of the runs, with the peak resident memory of
each, the largest of the runs, as GNU time reports it: wait4's ru_maxrss taken from this script
would count the memory of the script itself, which the child has until it starts the program. The inputs: a 4096 by 4096 soup
(half of the cells live) as RLE, gzipped RLE and macrocell, made by life_convert and bgolly
themselves, and Golly's own DRH-oscillators.rle and breeder.lif.

    python3 bench/life_convert/versus_bgolly.py build/life_convert/life_convert [RUNS]
"""

import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

import gnu_time

PATTERNS = "/usr/share/golly/Patterns"


def timed(args, runs):
    """The median wall time of the runs of args, in seconds, and their peak RSS, in MiB."""
    times = []
    peak = 0
    for _ in range(runs):
        wall, status, words = gnu_time.run_under_time(args, "%M", stdout=subprocess.DEVNULL,
                                                      stderr=subprocess.DEVNULL)
        if status != 0:
            raise subprocess.CalledProcessError(status, args)
        times.append(wall)
        peak = max(peak, int(words[-1]))  # kilobytes
    return statistics.median(times), peak / 1024


def main():
    convert = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    bgolly = shutil.which("bgolly")
    if bgolly is None:
        sys.exit("bgolly is not installed (scripts/setup.sh installs golly)")
    folder = tempfile.mkdtemp(prefix="versus-bgolly-")
    try:
        rng = random.Random(12345)
        soup_map = os.path.join(folder, "map.txt")
        with open(soup_map, "w") as f:
            for _ in range(4096):
                f.write("".join("1 " if rng.random() < 0.5 else "0 " for _ in range(4096)) + "\n")
        soup = os.path.join(folder, "soup.rle")
        subprocess.run([convert, soup_map, soup], check=True)
        # Golly's own RLE of the soup, without the torus (bgolly writes no place for it).
        plain = os.path.join(folder, "plain.rle")
        subprocess.run([bgolly, "-q", "-q", "-m", "0", "-o", plain, soup], check=True,
                       stdout=subprocess.DEVNULL)
        with open(plain) as f:
            text = f.read().replace(":T4096,4096", "")
        with open(plain, "w") as f:
            f.write(text)
        gz = os.path.join(folder, "soup.rle.gz")
        subprocess.run([bgolly, "-q", "-q", "-m", "0", "-o", gz, plain], check=True,
                       stdout=subprocess.DEVNULL)
        mc = os.path.join(folder, "soup.mc")
        subprocess.run([bgolly, "-a", "HashLife", "-q", "-q", "-m", "0", "-o", mc, plain],
                       check=True, stdout=subprocess.DEVNULL)
        cases = [
            ("4096 soup, RLE", plain, "QuickLife"),
            ("4096 soup, gzipped RLE", gz, "QuickLife"),
            ("4096 soup, macrocell", mc, "HashLife"),
            ("DRH-oscillators.rle", os.path.join(PATTERNS, "Life/Oscillators/DRH-oscillators.rle"),
             "QuickLife"),
            ("breeder.lif", os.path.join(PATTERNS, "Life/Breeders/breeder.lif"), "QuickLife"),
        ]
        out = os.path.join(folder, "out.rle")
        print("| Input | Size | bgolly | life_convert | bgolly / life_convert "
              "| peak RSS bgolly | life_convert | life_convert / bgolly |")
        print("|---|---|---|---|---|---|---|---|")
        for name, path, algorithm in cases:
            theirs, their_rss = timed(
                [bgolly, "-a", algorithm, "-q", "-q", "-m", "0", "-o", out, path], runs)
            ours, our_rss = timed([convert, path, out], runs)
            print("| %s | %.1f MB | %.0f ms | %.0f ms | %.1f | %.1f MiB | %.1f MiB | %.1f |"
                  % (name, os.path.getsize(path) / 1e6, theirs * 1e3, ours * 1e3, theirs / ours,
                     their_rss, our_rss, our_rss / their_rss))
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
