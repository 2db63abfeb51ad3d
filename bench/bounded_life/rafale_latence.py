"""How late bounded_life handles a click or a key queued behind a burst of pointer motions.

A figure for the record, not a test: for each world size, the program runs on a private Xvfb
(OpenGL through Mesa's llvmpipe), gets a burst of motions from one xdotool run followed by a
click at (45, 75), then another burst followed by Right, and the time is taken from the end
of the burst's xdotool run (the last motion sent) to the moment the trace of the click or the
key comes out on the program's standard output. The click and the key come from a second
xdotool run, whose start-up (a few milliseconds) is thus counted in.

    python3 bench/bounded_life/rafale_latence.py build/bounded_life/bounded_life [motions]

LIFE_XHELPER must name the built xhelper (build/tests/e2e/xhelper), as for the e2e tests.
"""

import os
import subprocess
import sys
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


def main():
    program = os.path.abspath(sys.argv[1])
    motions = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    for size in SIZES:
        click, right = latency(program, size, motions)
        print("N=%-5d %d motions: click trace %.0f ms, Right trace %.0f ms after the burst"
              % (size, motions, click * 1000, right * 1000), flush=True)


if __name__ == "__main__":
    main()
