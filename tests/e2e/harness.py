"""Tooling shared by the end-to-end tests: a private Xvfb server per test, the program under
test with its output read live, xdotool for input, and xhelper for closing windows and
reading the screen.

Every call that waits has a timeout and fails the test when it runs out, so a stuck program
or server never hangs the suite; the test's clean-up ends every process it started.
Only the standard library is used.
"""

import os
import pwd
import select
import signal
import struct
import subprocess
import tempfile
import threading
import time
import types
import zlib

# Each xdotool or xhelper call is one short client; this is long enough for a loaded machine.
CALL_TIMEOUT = 10
# How long a test waits for what it is waiting for to come: a picture, a line of output, a
# file. Every wait returns as soon as it sees its signal, so the limit costs nothing when all
# is well; it is generous because on a loaded machine a frame or a pass of a program's event
# loop can take seconds, and it is there only to keep a stuck program from hanging the suite.
WAIT_TIMEOUT = 60
# How long a test lets a program do heavy work (read or write hundreds of megabytes, run bgolly
# on Golly's largest patterns, install, package or lint the build): as long as ctest lets a
# whole file run (TIMEOUT in CMakeLists.txt), so that no machine is too slow or too busy for
# it, and a hang still ends when a file is run by hand.
WORK_TIMEOUT = 600


def _xhelper_path():
    path = os.environ.get("LIFE_XHELPER", "")
    if not path or not os.access(path, os.X_OK):
        raise AssertionError("LIFE_XHELPER does not name the built xhelper: %r" % path)
    return path


def _end_group(proc, grace=3):
    """Ends a process started in its own session, its children too: SIGTERM, then SIGKILL."""
    if proc.poll() is not None:
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            return
        try:
            proc.wait(timeout=grace)
            return
        except subprocess.TimeoutExpired:
            continue


def start_xvfb(width, height):
    """Starts Xvfb on a free display (the server picks and reports it through -displayfd) with
    one screen of width x height at depth 24 and a black root window, and no screen saver (the
    programs let it come, and it would blank the screen a long test reads; set_screen_saver
    sets one). Returns x with x.display (":N"), x.env (the environment for clients of that
    display), x.width and x.height."""
    read_end, write_end = os.pipe()
    log = tempfile.TemporaryFile()
    try:
        proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % (width, height), "-nolisten", "tcp", "-br", "-noreset", "-s", "0"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=log, start_new_session=True)
    finally:
        os.close(write_end)
    number = b""
    # Start-up is the server's own work (its keymap compiled, among others): a busy machine
    # can make it slow.
    deadline = time.monotonic() + WAIT_TIMEOUT
    try:
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([read_end], [], [], max(left, 0))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                break
            number += chunk
    finally:
        os.close(read_end)
    if not number.strip().isdigit():
        _end_group(proc)
        log.seek(0)
        raise AssertionError("Xvfb reported no display within %d s: %s"
                             % (WAIT_TIMEOUT, log.read().decode(errors="replace")))
    display = ":" + number.strip().decode()
    env = os.environ.copy()
    env["DISPLAY"] = display
    env["SDL_AUDIODRIVER"] = "dummy"
    # A video driver forced elsewhere (the SDL tests use "dummy") must not reach a real window.
    for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "XAUTHORITY"):
        env.pop(name, None)
    return types.SimpleNamespace(display=display, env=env, width=width, height=height,
                                 proc=proc, log=log)


def stop_xvfb(x):
    _end_group(x.proc)
    x.log.close()


class Program:
    """A running program whose standard output and error are read by background threads."""

    def __init__(self, argv, proc):
        self.argv = argv
        self.proc = proc
        self.pid = proc.pid
        self._cond = threading.Condition()
        self._out = []
        self._err = []
        # A stream the program was given elsewhere (a file) has no reader.
        self._readers = [threading.Thread(target=self._read, args=(stream, lines), daemon=True)
                         for stream, lines in [(proc.stdout, self._out), (proc.stderr, self._err)]
                         if stream is not None]
        for t in self._readers:
            t.start()

    def _read(self, stream, lines):
        for raw in iter(stream.readline, b""):
            with self._cond:
                lines.append(raw.decode("utf-8", errors="replace"))
                self._cond.notify_all()
        stream.close()

    def wait_for_stdout(self, text, timeout=WAIT_TIMEOUT):
        """True once a whole stdout line equal to text has appeared since the start."""
        with self._cond:
            return self._cond.wait_for(
                lambda: any(line.rstrip("\n") == text for line in self._out), timeout)

    def stdout_lines(self):
        """The stdout lines so far, without their line feeds (a last unended line included)."""
        with self._cond:
            return [line.rstrip("\n") for line in self._out]

    def stdout_text(self):
        with self._cond:
            return "".join(self._out)

    def stderr_text(self):
        with self._cond:
            return "".join(self._err)

    def running(self):
        return self.proc.poll() is None

    def describe(self):
        return "%s\n--- stdout:\n%s--- stderr:\n%s" % (
            " ".join(self.argv), self.stdout_text(), self.stderr_text())

    def _join_readers(self):
        for t in self._readers:
            t.join(timeout=CALL_TIMEOUT)

    def wait(self, timeout=WAIT_TIMEOUT):
        """Waits for the end and returns the exit status (negative: the signal that ended it).
        A program still running after timeout seconds is killed and the test fails."""
        try:
            self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("still running after %s s, killed: %s"
                                 % (timeout, self.describe())) from None
        self._join_readers()
        return self.proc.returncode

    def kill(self):
        """Ends the program (and anything it started) if it still runs; safe to call twice."""
        _end_group(self.proc, grace=1)
        self._join_readers()


def start_program(x, argv, cwd, user=None, extra_env=None, preexec_fn=None,
                  stdout=subprocess.PIPE):
    """Starts argv in the display of x with cwd as its working directory; user, a uid, runs it
    as that user with the user's own group only (root only). extra_env adds variables to its
    environment; preexec_fn runs in the child before the program (to set limits, say). Its
    stdout is a pipe, as is: the programs flush their own lines, and the tests see exactly when
    they do; or stdout, an open file."""
    cmd = list(argv)
    as_user = {}
    if user is not None:
        as_user = {"user": user, "group": pwd.getpwuid(user).pw_gid, "extra_groups": []}
    env = dict(x.env, **(extra_env or {}))
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                            stdout=stdout, stderr=subprocess.PIPE,
                            start_new_session=True, preexec_fn=preexec_fn, **as_user)
    return Program(list(argv), proc)


def _run(x, argv, what):
    try:
        done = subprocess.run(argv, env=x.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=CALL_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise AssertionError("%s did not answer within %d s" % (what, CALL_TIMEOUT)) from None
    if done.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (what, done.returncode,
                                                     done.stderr.decode(errors="replace")))
    return done.stdout.decode()


def xdotool(x, *args):
    """Runs one xdotool command in the display of x and returns its stdout."""
    return _run(x, ["xdotool"] + [str(a) for a in args], "xdotool " + " ".join(map(str, args)))


def _xhelper(x, *args):
    return _run(x, [_xhelper_path()] + [str(a) for a in args],
                "xhelper " + " ".join(map(str, args)))


def find_window(x, pid=None, name=None, timeout=WAIT_TIMEOUT):
    """The id of a visible window of process pid and/or whose name matches the regular
    expression name, waiting up to timeout seconds for it to appear."""
    if pid is None and name is None:
        raise ValueError("find_window needs a pid or a name")
    args = ["xdotool", "search", "--sync", "--onlyvisible"]
    if pid is not None and name is not None:
        args.append("--all")
    if pid is not None:
        args += ["--pid", str(pid)]
    if name is not None:
        args += ["--name", name]
    try:
        done = subprocess.run(args, env=x.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        raise AssertionError("no visible window with pid %s name %r within %s s"
                             % (pid, name, timeout)) from None
    ids = done.stdout.split()
    if done.returncode != 0 or not ids:
        raise AssertionError("window search failed: %s" % done.stderr.decode(errors="replace"))
    return int(ids[0])


def close_window(x, wid):
    """Sends the window the WM_DELETE_WINDOW message a window manager sends for its close button."""
    _xhelper(x, "close", wid)


class WindowWatch:
    """xhelper watch on the display of x: records every window made or shown from its start
    until stop(), which returns them as lines "created ID" and "mapped ID"."""

    def __init__(self, x):
        self.proc = subprocess.Popen([_xhelper_path(), "watch"], env=x.env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, start_new_session=True)
        ready, _, _ = select.select([self.proc.stdout], [], [], CALL_TIMEOUT)
        first = self.proc.stdout.readline() if ready else b""
        if first != b"watching\n":
            _end_group(self.proc)
            raise AssertionError("xhelper watch did not start: %r %s"
                                 % (first, self.proc.stderr.read().decode(errors="replace")))

    def stop(self):
        try:
            out, err = self.proc.communicate(input=b"", timeout=CALL_TIMEOUT)
        except subprocess.TimeoutExpired:
            _end_group(self.proc)
            raise AssertionError("xhelper watch did not stop within %d s" % CALL_TIMEOUT) from None
        lines = out.decode().splitlines()
        if not lines or lines[-1] != "done":
            raise AssertionError("xhelper watch ended badly: %r %s" % (lines, err.decode()))
        return lines[:-1]


def window_icon(x, wid):
    """The window's icon as its _NET_WM_ICON holds it, in the form read_png returns: width,
    height, rgb (3 bytes a pixel, rows from the top) and alpha (1 byte a pixel)."""
    lines = _xhelper(x, "icon", wid).splitlines()
    width, height = map(int, lines[0].split())
    argb = [int(v, 16) for line in lines[1:] for v in line.split()]
    rgb = bytes(b for v in argb for b in ((v >> 16) & 255, (v >> 8) & 255, v & 255))
    return types.SimpleNamespace(width=width, height=height, rgb=rgb,
                                 alpha=bytes((v >> 24) & 255 for v in argb))


def same_icon(icon, program):
    """Whether icon, from window_icon, is the installed 64-pixel icon of program, as committed
    in data/icons/64."""
    installed = read_png(os.path.join(os.environ.get("LIFE_SOURCE_DIR", ""), "data", "icons",
                                      "64", program + ".png"))
    return ((icon.width, icon.height, icon.rgb, icon.alpha) ==
            (installed.width, installed.height, installed.rgb, installed.alpha))


def screenshot(x, path):
    """Writes the whole screen (the root window) to path as a PNG."""
    _xhelper(x, "shot", path)


def set_screen_saver(x, seconds):
    """Makes the X server of x turn its screen saver on after seconds without input, as
    xset s does, and starts that count again from now."""
    _xhelper(x, "saver-timeout", seconds)


def screen_saver(x):
    """The screen saver of the X server of x: ("on", "off" or "disabled", the milliseconds
    since the last input)."""
    state, idle = _xhelper(x, "saver").split()
    return state, int(idle)


def pixel(x, px, py):
    """(r, g, b) of the screen at (px, py)."""
    r, g, b = _xhelper(x, "pixel", px, py).split()
    return int(r), int(g), int(b)


def window_geometry(x, wid):
    """(left, top, width, height) of the window's inside, in root coordinates."""
    left, top, width, height = _xhelper(x, "geometry", wid).split()
    return int(left), int(top), int(width), int(height)


def cpu_seconds(pid):
    """The CPU time a process has used so far, all its threads, user and system."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def catches_signal(pid, signum):
    """Whether process pid has a handler of its own for signal signum (SigCgt in its
    /proc/PID/status): from then on the signal reaches the program instead of ending it."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("SigCgt:"):
                return bool(int(line.split()[1], 16) >> (signum - 1) & 1)
    return False


def settle(seconds=0.3):
    """Gives a program a moment to handle its input and draw."""
    time.sleep(seconds)


def wait_until(predicate, timeout=WAIT_TIMEOUT, interval=0.05):
    """Calls predicate until it returns a true value or timeout seconds have passed; returns
    its last value, so the caller asserts on it and its message can show what was seen."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def wait_for_pixel(x, where, wanted, timeout=WAIT_TIMEOUT):
    """Waits until the screen of x shows, at (px, py) where, the colour wanted: an (r, g, b)
    or a test of one. The picture itself is the signal, so a test waits for the frame that
    shows what it is about to act on, never for a time. Returns (True, colour) once it came,
    else (False, the colour last seen there), for the caller's assertion message."""
    matches = wanted if callable(wanted) else (lambda colour: colour == tuple(wanted))
    seen = [None]

    def shows():
        seen[0] = pixel(x, *where)
        return matches(seen[0])

    return bool(wait_until(shows, timeout)), seen[0]


def version_text(program):
    """What program --version prints: its name and the build's version, then LICENSE's
    copyright line, the licence and GNU's two lines on warranty."""
    with open(os.path.join(os.environ.get("LIFE_SOURCE_DIR", ""), "LICENSE")) as f:
        copyright = next(line for line in f if line.startswith("Copyright (c) "))
    return ("%s %s\n" % (program, os.environ.get("LIFE_VERSION", "")) +
            copyright.replace("(c)", "(C)", 1) +
            "License: MIT (Expat) <https://opensource.org/license/mit>\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n")


def run_into_full_disk(argv, **kwargs):
    """Runs argv with its standard output on /dev/full, where every write fails with ENOSPC;
    returns the finished process, its stderr read."""
    with open("/dev/full", "wb") as full:
        return subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=full,
                              stderr=subprocess.PIPE, timeout=30, **kwargs)


def temp_dir(prefix):
    """A fresh folder under LIFE_WORK_DIR (the system's temp folder when unset); the caller
    removes it."""
    base = os.environ.get("LIFE_WORK_DIR") or None
    if base:
        os.makedirs(base, exist_ok=True)
    return tempfile.mkdtemp(prefix=prefix, dir=base)


def read_png(path):
    """Decodes an 8-bit, non-interlaced grey, RGB or RGBA PNG (what xhelper writes). Returns img
    with img.width, img.height, img.rgb (3 bytes a pixel, rows from the top) and img.alpha (1 byte
    a pixel, or None for a picture without alpha)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG" % path)
    pos, idat, header = 8, [], None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError("%s has no header" % path)
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        raise ValueError("%s: unsupported PNG layout %r" % (path, header))
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        _unfilter(kind, line, prev, channels)
        rows.append(line)
        prev = line
    flat = b"".join(rows)
    alpha = None
    if channels == 3:
        rgb = flat
    elif channels == 4:
        rgb = bytearray(3 * width * height)
        for c in range(3):
            rgb[c::3] = flat[c::4]
        alpha = flat[3::4]
    else:
        rgb = bytearray(3 * width * height)
        for c in range(3):
            rgb[c::3] = flat
    return types.SimpleNamespace(width=width, height=height, rgb=bytes(rgb), alpha=alpha)


def _unfilter(kind, line, prev, bpp):
    if kind == 0:
        return
    for i in range(len(line)):
        a = line[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if kind == 1:
            pred = a
        elif kind == 2:
            pred = b
        elif kind == 3:
            pred = (a + b) // 2
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
        else:
            raise ValueError("bad PNG filter %d" % kind)
        line[i] = (line[i] + pred) & 0xFF


def png_pixel(img, px, py):
    """(r, g, b) of a picture from read_png at (px, py)."""
    i = 3 * (py * img.width + px)
    return img.rgb[i], img.rgb[i + 1], img.rgb[i + 2]


def write_png(path, width, height, rgb):
    """Writes an 8-bit RGB PNG of width x height from rgb, 3 bytes a pixel, rows from the top."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    stride = 3 * width
    rows = b"".join(b"\0" + bytes(rgb[y * stride:(y + 1) * stride]) for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
