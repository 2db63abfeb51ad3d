"""What bounded_life takes to load a complete 4096 level with c and print its 16.7 million trace
lines, beside cat writing the same bytes, in the same run, to the same kind of output.

A figure for the record, not a test. A level of random 0s and 1s is made in a temporary folder;
bounded_life 4096 runs there on a private Xvfb (OpenGL through Mesa's llvmpipe), pinned with
the cat runs to the same cores, its standard output first on a file, then on a pseudo-terminal
read as fast as it can be. From c to the last trace line, the program's CPU time (all threads,
user and system, from /proc) and the wall time are taken; cat is then timed writing the
program's own traces of the load (from the line of the size to the last one) to a file and to a
pseudo-terminal (CPU from wait4, and wall). Each case is run RUNS times; the medians are
printed, with program / cat.

    python3 bench/bounded_life/traces_niveau.py build/bounded_life/bounded_life [RUNS] [CORES]

CORES is a taskset list (default 4,5). LIFE_XHELPER must name the built xhelper
(build/tests/e2e/xhelper), as for the e2e tests. The files go under TMPDIR (else /tmp).
"""

import os
import pty
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
import harness  # noqa: E402
from rafale_latence import drain_pty  # noqa: E402

SIDE = 4096
# The end of the load's traces: the line of the last value read, for the last cell to fill.
LAST = b" (%d, %d)\n" % (SIDE - 1, SIDE - 1)
LIMIT = 300


def make_level(folder):
    rng = random.Random(4096)
    with open(os.path.join(folder, "niveau.txt"), "w") as f:
        f.write("%d\n" % SIDE)
        for _ in range(SIDE):
            f.write(" ".join(rng.choice("01") for _ in range(SIDE)) + "\n")


def file_ends_with(path, end):
    with open(path, "rb") as f:
        f.seek(0, os.SEEK_END)
        size = f.tell()
        f.seek(max(0, size - len(end)))
        return f.read() == end


def load_once(x, program, folder, cores, on_pty):
    """(CPU seconds, wall seconds) of bounded_life from c to its last trace line."""
    out = os.path.join(folder, "sortie.txt")
    master = slave = None
    seen = []
    if on_pty:
        master, slave = pty.openpty()
        stdout = slave
    else:
        stdout = open(out, "wb")
    proc = subprocess.Popen(["taskset", "-c", cores, program, str(SIDE)], cwd=folder, env=x.env,
                            stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        if on_pty:
            os.close(slave)
            threading.Thread(target=drain_pty, args=(master, LAST.replace(b"\n", b"\r\n"), seen),
                             daemon=True).start()
        else:
            stdout.close()
        left, top, _, _ = harness.window_geometry(x, harness.find_window(x, pid=proc.pid))
        harness.wait_until(lambda: harness.pixel(x, left + 14, top + 14) == (255, 255, 255),
                           timeout=LIMIT)
        left, top, _, _ = harness.window_geometry(x, harness.find_window(x, pid=proc.pid))
        harness.xdotool(x, "mousemove", left + 690, top + 690)
        harness.settle()
        cpu = harness.cpu_seconds(proc.pid)
        start = time.monotonic()
        harness.xdotool(x, "key", "c")
        if on_pty:
            harness.wait_until(lambda: seen, timeout=LIMIT, interval=0.01)
            end = seen[0] if seen else float("nan")
        else:
            harness.wait_until(lambda: file_ends_with(out, LAST), timeout=LIMIT, interval=0.01)
            end = time.monotonic()
        return harness.cpu_seconds(proc.pid) - cpu, end - start
    finally:
        proc.kill()
        proc.wait()
        if master is not None:
            os.close(master)


def cat_once(traces, folder, cores, on_pty):
    """(CPU seconds, wall seconds) of cat writing the traces to a file or a pseudo-terminal."""
    master = None
    if on_pty:
        master, slave = pty.openpty()
        stdout = slave
    else:
        stdout = open(os.path.join(folder, "cat.txt"), "wb")
    start = time.monotonic()
    proc = subprocess.Popen(["taskset", "-c", cores, "cat", traces], stdout=stdout,
                            stdin=subprocess.DEVNULL)
    if on_pty:
        os.close(slave)
        drain_pty(master)
    else:
        stdout.close()
    _, _, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    if master is not None:
        os.close(master)
    return usage.ru_utime + usage.ru_stime, wall


def program_traces(folder):
    """The load's traces from the file run's output: the size's line to the last line."""
    with open(os.path.join(folder, "sortie.txt"), "rb") as f:
        text = f.read()
    first = text.index(b"\n%d (0, 0)\n" % SIDE) + 1
    last = text.index(LAST, first) + len(LAST)
    path = os.path.join(folder, "traces.txt")
    with open(path, "wb") as f:
        f.write(text[first:last])
    return path, last - first


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    cores = sys.argv[3] if len(sys.argv) > 3 else "4,5"
    folder = tempfile.mkdtemp(prefix="traces_niveau_")
    x = harness.start_xvfb(1024, 768)
    try:
        make_level(folder)
        for on_pty in (False, True):
            where = "pseudo-terminal" if on_pty else "file"
            loads = [load_once(x, program, folder, cores, on_pty) for _ in range(runs)]
            if not on_pty:
                traces, size = program_traces(folder)
            cats = [cat_once(traces, folder, cores, on_pty) for _ in range(runs)]
            cpu, wall = (statistics.median(t[i] for t in loads) for i in (0, 1))
            cat_cpu, cat_wall = (statistics.median(t[i] for t in cats) for i in (0, 1))
            print("N=%d complete level, %.0f MB of traces to a %s: bounded_life %.3f s CPU, "
                  "%.3f s wall; cat %.3f s CPU, %.3f s wall; ratio %.1f CPU, %.1f wall"
                  % (SIDE, size / 1e6, where, cpu, wall, cat_cpu, cat_wall, cpu / cat_cpu,
                     wall / cat_wall), flush=True)
    finally:
        harness.stop_xvfb(x)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
