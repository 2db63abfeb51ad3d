"""How late bounded_life handles a click or a key queued behind a burst of pointer motions, and
behind the load of a complete 4096 level.

A figure for the record, not a test: for each world size, the program runs on a private Xvfb
(OpenGL through Mesa's llvmpipe), gets a burst of motions from one xdotool run followed by a
click at (45, 75), then another burst followed by Right, and the time is taken from the end
of the burst's xdotool run (the last motion sent) to the moment the trace of the click or the
key comes out on the program's standard output. The click and the key come from a second
xdotool run, whose start-up (a few milliseconds) is thus counted in.

Then a complete 4096 level of zeros is loaded by c with a click sent right behind it, the
program's standard output on a pseudo-terminal as in a terminal window: the time from c to the
click's trace is printed beside the time the same 231 MB of traces take to pass through a
pseudo-terminal from cat, and their ratio.

    python3 bench/bounded_life/rafale_latence.py build/bounded_life/bounded_life [motions]

LIFE_XHELPER must name the built xhelper (build/tests/e2e/xhelper), as for the e2e tests.
"""

import os
import pty
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
import harness  # noqa: E402

SIZES = (20, 500, 4096)


def latency(program, size, motions):
    """Seconds from the end of each burst to the trace after it: (click, Right)."""
    x = harness.start_xvfb(1024, 768)
    proc = None
    try:
        proc = subprocess.Popen([program, str(size)], env=x.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        seen = []
        cond = threading.Condition()

        def read():
            for raw in iter(proc.stdout.readline, b""):
                with cond:
                    seen.append((time.monotonic(), raw.decode(errors="replace").rstrip("\n")))
                    cond.notify_all()

        threading.Thread(target=read, daemon=True).start()
        left, top, _, _ = harness.window_geometry(x, harness.find_window(x, pid=proc.pid))
        harness.wait_until(lambda: harness.pixel(x, left + 14, top + 14) == (255, 255, 255),
                           timeout=60)
        # SDL may make the window anew with the renderer: look again once a frame is drawn.
        left, top, _, _ = harness.window_geometry(x, harness.find_window(x, pid=proc.pid))

        def burst_then(then, trace):
            args = ["xdotool"]
            for i in range(motions):
                args += ["mousemove", str(left + 100 + i % 400), str(top + 650 + (i // 400) % 40)]
            with cond:
                start = len(seen)
            subprocess.run(args, env=x.env, check=True, timeout=120)
            sent = time.monotonic()
            subprocess.run(["xdotool"] + then, env=x.env, check=True, timeout=120)
            with cond:
                cond.wait_for(lambda: any(line == trace for _, line in seen[start:]), timeout=120)
                times = [t for t, line in seen[start:] if line == trace]
            return times[0] - sent if times else float("nan")

        click = burst_then(["mousemove", str(left + 45), str(top + 75), "click", "1"],
                           "Appui :45 75")
        right = burst_then(["mousemove", str(left + 690), str(top + 690), "key", "Right"],
                           "goo calcul!")
        return click, right
    finally:
        if proc is not None:
            proc.kill()
            proc.wait()
        harness.stop_xvfb(x)


LEVEL_SIDE = 4096


def drain_pty(master, until=None, seen=None):
    """Reads the master side of a pseudo-terminal until EOF and returns the number of bytes
    read. When the bytes until first show, their monotonic time is put in the list seen."""
    total, tail = 0, b""
    while True:
        try:
            chunk = os.read(master, 1 << 16)
        except OSError:  # EIO: the other side is closed
            break
        if not chunk:
            break
        total += len(chunk)
        if until is not None and not seen and until in tail + chunk:
            seen.append(time.monotonic())
        tail = chunk[-64:]
    return total


def level_then_click(program, folder):
    """Seconds from c to the trace of the click sent behind it, the level of zeros loading with
    its traces to a pseudo-terminal (a terminal's line discipline ends lines with CR LF)."""
    x = harness.start_xvfb(1024, 768)
    proc = None
    master, slave = pty.openpty()
    try:
        proc = subprocess.Popen([program, str(LEVEL_SIDE)], cwd=folder, env=x.env,
                                stdin=subprocess.DEVNULL, stdout=slave,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(slave)
        slave = None
        seen = []
        reader = threading.Thread(target=drain_pty, args=(master, b"Appui :45 75\r\n", seen),
                                  daemon=True)
        reader.start()
        left, top, _, _ = harness.window_geometry(x, harness.find_window(x, pid=proc.pid))
        harness.wait_until(lambda: harness.pixel(x, left + 14, top + 14) == (255, 255, 255),
                           timeout=60)
        left, top, _, _ = harness.window_geometry(x, harness.find_window(x, pid=proc.pid))
        subprocess.run(["xdotool", "mousemove", str(left + 690), str(top + 690)], env=x.env,
                       check=True, timeout=60)
        start = time.monotonic()
        subprocess.run(["xdotool", "key", "c", "mousemove", str(left + 45), str(top + 75),
                        "click", "1"], env=x.env, check=True, timeout=60)
        harness.wait_until(lambda: seen, timeout=120)
        return seen[0] - start if seen else float("nan")
    finally:
        if proc is not None:
            proc.kill()
            proc.wait()
        if slave is not None:
            os.close(slave)
        os.close(master)
        harness.stop_xvfb(x)


def traces_through_pty(path):
    """Seconds for cat to write the file to a pseudo-terminal that is read as fast as it can."""
    master, slave = pty.openpty()
    start = time.monotonic()
    cat = subprocess.Popen(["cat", path], stdout=slave, stdin=subprocess.DEVNULL)
    os.close(slave)
    total = drain_pty(master)
    cat.wait()
    os.close(master)
    return time.monotonic() - start, total


def level_figures(program):
    folder = tempfile.mkdtemp(prefix="rafale_")
    try:
        row = "0 " * LEVEL_SIDE + "\n"
        with open(os.path.join(folder, "niveau.txt"), "w") as f:
            f.write("%d\n" % LEVEL_SIDE + row * LEVEL_SIDE)
        # The load's traces: "value (row, column)" for the size and every cell but the last.
        with open(os.path.join(folder, "traces.txt"), "w") as f:
            f.write("%d (0, 0)\n" % LEVEL_SIDE)
            for r in range(LEVEL_SIDE):
                f.write("".join("0 (%d, %d)\n" % (r, c) for c in range(1 if r == 0 else 0,
                                                                      LEVEL_SIDE)))
        click = level_then_click(program, folder)
        traces = os.path.join(folder, "traces.txt")
        cat, _ = traces_through_pty(traces)
        total = os.path.getsize(traces)
        print("N=%d level of zeros, c then a click: click trace %.2f s after c; its %.0f MB of "
              "traces through a pseudo-terminal by cat: %.2f s (ratio %.2f)"
              % (LEVEL_SIDE, click, total / 1e6, cat, click / cat), flush=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    program = os.path.abspath(sys.argv[1])
    motions = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    for size in SIZES:
        click, right = latency(program, size, motions)
        print("N=%-5d %d motions: click trace %.0f ms, Right trace %.0f ms after the burst"
              % (size, motions, click * 1000, right * 1000), flush=True)
    level_figures(program)


if __name__ == "__main__":
    main()
