"""Writes small_soups.txt, the step's oracle on the sides the step takes cell by cell (1 to 15):
one random soup for each side and density, and the generations that Golly's bgolly gives after
it on a torus of that side. Run once; the output is committed beside it:

    python3 tests/torus_life/make_small_soups.py build/life_convert/life_convert \
        > tests/torus_life/small_soups.txt

life_convert carries each soup to bgolly as an RLE at its place on the torus (B3/S23:TN,N) and
reads back bgolly's macrocell, whose tree keeps the place, as a map.
"""

import os
import random
import subprocess
import sys
import tempfile

SIDES = range(1, 16)
DENSITIES = [3, 10, 35, 60, 70, 90, 100]  # percent of the cells live
GENERATIONS = 3
SEED = 2027


def map_text(board):
    return "".join("".join("1 " if live else "0 " for live in row) + "\n" for row in board)


def board_of(text):
    return [[field == "1" for field in line.split()] for line in text.splitlines()]


def picture(board):
    return ["".join("#" if live else "." for live in row) for row in board]


def golly_generation(convert, board, generations, scratch):
    """The board after that many generations in bgolly, on the torus of the board's side."""
    start = os.path.join(scratch, "map.txt")
    rle = os.path.join(scratch, "start.rle")
    mc = os.path.join(scratch, "later.mc")
    after = os.path.join(scratch, "later.txt")
    with open(start, "w") as f:
        f.write(map_text(board))
    subprocess.run([convert, start, rle], check=True)
    if not any(any(row) for row in board):
        return board  # nothing for bgolly to run: an empty world stays empty
    subprocess.run(["bgolly", "-a", "HashLife", "-q", "-q", "-m", str(generations), "-o", mc,
                    rle], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    subprocess.run([convert, "--to", "map", mc, after], check=True)
    with open(after) as f:
        later = board_of(f.read())
    # The macrocell names its torus, so even a board that died out comes back at its side.
    if len(later) != len(board) or any(len(row) != len(board) for row in later):
        sys.exit("bgolly's board of side %d came back at another side" % len(board))
    return later


def main():
    convert = sys.argv[1]
    rng = random.Random(SEED)
    print("# The step's oracle on sides 1 to 15: for each side and density, a random soup")
    print("# and the %d generations after it in bgolly on a torus of that side." % GENERATIONS)
    print("# Made by tests/torus_life/make_small_soups.py (its docstring gives the command).")
    print("# 'side N' starts a soup; N rows of '#' (live) and '.' follow for each generation.")
    with tempfile.TemporaryDirectory() as scratch:
        for side in SIDES:
            for density in DENSITIES:
                board = [[rng.random() * 100 < density for _ in range(side)]
                         for _ in range(side)]
                print()
                print("side %d, %d%% live" % (side, density))
                print("\n".join(picture(board)))
                for generation in range(1, GENERATIONS + 1):
                    later = golly_generation(convert, board, generation, scratch)
                    print("\n".join(picture(later)))


if __name__ == "__main__":
    main()
