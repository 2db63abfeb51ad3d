"""Tooling of the Wayland end-to-end tests: a private headless sway per test, wlinput (the
tests' own virtual keyboard and pointer, connected for the whole test), grim for the output's
pixels and swaymsg for the compositor's view of the windows.

sway refuses to run as root: as root it runs as nobody, with a runtime folder of its own that
nobody owns (mode 0700); the programs under test, wlinput, grim and swaymsg connect to its
sockets there as whoever runs the tests. Every wait has a timeout and fails the test when it
runs out (harness.WAIT_TIMEOUT), and the clean-up ends every process started here.
"""

import glob
import json
import os
import pwd
import select
import shutil
import struct
import subprocess
import tempfile
import types

import harness

NOBODY = 65534

# The evdev codes of the keys the tests press, by the names xdotool gives them.
KEY_CODES = {"Up": 103, "Down": 108, "Left": 105, "Right": 106, "space": 57, "Return": 28,
             "Escape": 1, "shift": 42, "a": 30, "c": 46, "s": 31, "x": 45}
BUTTON_CODES = {1: 0x110, 2: 0x112, 3: 0x111}   # left, middle, right

# Headless outputs, no Xwayland, windows at their own size (floating, centred) and without
# borders, as on a bare X server. The seat's options stay here: a runtime "swaymsg seat"
# command would drop the virtual devices.
CONFIG = """xwayland disable
output HEADLESS-1 mode {width}x{height} position 0 0 scale 1
default_border none
default_floating_border none
for_window [app_id=".*"] floating enable
seat * xcursor_theme {theme} 24
"""
# The cursor theme of sway and of its clients: every cursor one transparent pixel. The headless
# output draws the cursor into its pictures, which X's screen pictures never hold.
CURSOR_THEME = "life-blank"
CURSOR_NAMES = ["left_ptr", "default", "arrow", "text", "xterm", "hand2", "pointer"]


def _write_blank_cursors(folder):
    """An Xcursor theme in folder whose cursors are one transparent pixel each."""
    cursors = os.path.join(folder, CURSOR_THEME, "cursors")
    os.makedirs(cursors)
    image_type, size = 0xFFFD0002, 1
    # File header, one table entry, then the image: header, width, height, hot spot, delay and
    # its one ARGB pixel, all little-endian 32-bit words.
    data = (struct.pack("<4sIII", b"Xcur", 16, 0x10000, 1) +
            struct.pack("<III", image_type, size, 28) +
            struct.pack("<IIIIIIIII", 36, image_type, size, 1, 1, 1, 0, 0, 0) +
            struct.pack("<I", 0))
    for name in CURSOR_NAMES:
        with open(os.path.join(cursors, name), "wb") as f:
            f.write(data)


def available():
    """Why the Wayland tests cannot run here (a missing program), or "" when they can."""
    missing = [name for name in ("sway", "swaymsg", "grim") if shutil.which(name) is None]
    return "not installed: %s (scripts/setup.sh tests installs it)" % " ".join(missing) \
        if missing else ""


def _wlinput_path():
    path = os.environ.get("LIFE_WLINPUT", "")
    if not path or not os.access(path, os.X_OK):
        raise AssertionError("LIFE_WLINPUT does not name the built wlinput: %r" % path)
    return path


def _compositor_user():
    """(uid, gid) sway runs as: nobody for root, who sway refuses, else whoever runs the tests."""
    if os.geteuid() != 0:
        return os.geteuid(), os.getegid()
    return NOBODY, pwd.getpwuid(NOBODY).pw_gid


def start_sway(width, height):
    """Starts a headless sway with one output of width x height and wlinput in its seat.
    Returns w with w.env (the environment for its clients: no DISPLAY, so that a program can
    only show on Wayland), w.width and w.height. Fails with sway's log if it does not come up."""
    uid, gid = _compositor_user()
    runtime = tempfile.mkdtemp(prefix="life-sway-")
    os.chown(runtime, uid, gid)
    os.chmod(runtime, 0o700)
    config = os.path.join(runtime, "config")
    with open(config, "w") as f:
        f.write(CONFIG.format(width=width, height=height, theme=CURSOR_THEME))
    os.chown(config, uid, gid)
    icons = os.path.join(runtime, "icons")
    _write_blank_cursors(icons)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": runtime,
           "XDG_RUNTIME_DIR": runtime, "WLR_BACKENDS": "headless",
           "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman",
           "XCURSOR_PATH": icons, "XCURSOR_THEME": CURSOR_THEME}
    as_user = {"user": uid, "group": gid, "extra_groups": []} if os.geteuid() == 0 else {}
    log = tempfile.TemporaryFile()
    proc = subprocess.Popen(["sway", "-c", config], env=env, stdin=subprocess.DEVNULL,
                            stdout=log, stderr=log, start_new_session=True, **as_user)
    w = types.SimpleNamespace(proc=proc, log=log, runtime=runtime, width=width, height=height,
                              input=None)
    try:
        w.env = _client_env(w)
        w.input = _start_wlinput(w)
    except BaseException:
        stop_sway(w)
        raise
    return w


def _sway_log(w):
    w.log.seek(0)
    return w.log.read().decode(errors="replace")


def _client_env(w):
    """Waits for sway's Wayland and IPC sockets and its output at the asked size; returns the
    environment of its clients."""
    def ready():
        if w.proc.poll() is not None:
            return "ended"
        sockets = [p for p in glob.glob(os.path.join(w.runtime, "wayland-*"))
                   if not p.endswith(".lock")]
        ipc = glob.glob(os.path.join(w.runtime, "sway-ipc.*.sock"))
        if not sockets or not ipc:
            return None
        env = os.environ.copy()
        for name in ("DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY"):
            env.pop(name, None)
        env.update(WAYLAND_DISPLAY=os.path.basename(sockets[0]), XDG_RUNTIME_DIR=w.runtime,
                   SWAYSOCK=ipc[0], SDL_AUDIODRIVER="dummy",
                   XCURSOR_PATH=os.path.join(w.runtime, "icons"), XCURSOR_THEME=CURSOR_THEME)
        done = subprocess.run(["swaymsg", "-r", "-t", "get_outputs"], env=env,
                              capture_output=True, timeout=harness.CALL_TIMEOUT)
        if done.returncode != 0:
            return None
        modes = [(o.get("current_mode") or {}) for o in json.loads(done.stdout)]
        if (w.width, w.height) not in [(m.get("width"), m.get("height")) for m in modes]:
            return None
        return env

    env = harness.wait_until(ready)
    if not isinstance(env, dict):
        what = ("ended with status %d" % w.proc.returncode if env == "ended" else
                "did not come up with a %dx%d output within %d s"
                % (w.width, w.height, harness.WAIT_TIMEOUT))
        raise AssertionError("sway (as uid %d) %s: %s" % (_compositor_user()[0], what,
                                                          _sway_log(w)))
    return env


def _start_wlinput(w):
    proc = subprocess.Popen([_wlinput_path(), str(w.width), str(w.height)], env=w.env,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True)
    if _answer(proc) != "ready":
        harness._end_group(proc)
        raise AssertionError("wlinput did not start: %s\nsway: %s"
                             % (proc.stderr.read().decode(errors="replace"), _sway_log(w)))
    return proc


def _answer(proc):
    ready, _, _ = select.select([proc.stdout], [], [], harness.CALL_TIMEOUT)
    return proc.stdout.readline().decode().rstrip("\n") if ready else ""


def stop_sway(w):
    if w.input is not None:
        harness._end_group(w.input)
        for stream in (w.input.stdin, w.input.stdout, w.input.stderr):
            stream.close()
    harness._end_group(w.proc)
    w.log.close()
    shutil.rmtree(w.runtime, ignore_errors=True)


def _send(w, command):
    """Sends wlinput one command and waits for the compositor to have taken it."""
    w.input.stdin.write((command + "\n").encode())
    w.input.stdin.flush()
    if _answer(w.input) != "ok":
        raise AssertionError("wlinput did not take %r: %s" % (command, _sway_log(w)))


def keys(w, *names):
    """Presses and releases each key in turn; "shift+x" holds shift around x."""
    for name in names:
        _send(w, "chord " + " ".join(str(KEY_CODES[part]) for part in name.split("+")))


def hold(w, name):
    """Presses a key and leaves it down: the focused client repeats it until release()."""
    _send(w, "key %d press" % KEY_CODES[name])


def release(w, name):
    _send(w, "key %d release" % KEY_CODES[name])


def move(w, px, py):
    _send(w, "move %d %d" % (px, py))


def click(w, px, py, button=1):
    move(w, px, py)
    _send(w, "button %d press" % BUTTON_CODES[button])
    _send(w, "button %d release" % BUTTON_CODES[button])


def _grim(w, *args):
    done = subprocess.run(["grim", "-t", "ppm"] + list(args) + ["-"], env=w.env,
                          stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=harness.CALL_TIMEOUT)
    if done.returncode != 0:
        raise AssertionError("grim failed (%d): %s" % (done.returncode,
                                                       done.stderr.decode(errors="replace")))
    return _read_ppm(done.stdout)


def _read_ppm(data):
    """A binary PPM (what grim -t ppm writes) in the form harness.read_png returns."""
    magic, size, depth, rgb = data.split(b"\n", 3)
    width, height = map(int, size.split())
    if magic != b"P6" or depth != b"255" or len(rgb) != 3 * width * height:
        raise ValueError("not an 8-bit PPM of %dx%d" % (width, height))
    return types.SimpleNamespace(width=width, height=height, rgb=rgb, alpha=None)


def screenshot(w):
    """The whole output as harness.read_png gives a picture."""
    return _grim(w, "-o", "HEADLESS-1")


def pixel(w, px, py):
    return tuple(_grim(w, "-g", "%d,%d 1x1" % (px, py)).rgb)


def views(w):
    """The windows sway shows, as get_tree reports them: every node with a pid."""
    done = subprocess.run(["swaymsg", "-r", "-t", "get_tree"], env=w.env, capture_output=True,
                          timeout=harness.CALL_TIMEOUT)
    if done.returncode != 0:
        raise AssertionError("swaymsg get_tree failed: %s" % done.stderr.decode(errors="replace"))
    found = []

    def walk(node):
        if node.get("pid"):
            found.append(node)
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)

    walk(json.loads(done.stdout))
    return found


def view_of(w, pid, timeout=harness.WAIT_TIMEOUT):
    """The view of process pid once it is shown (mapped, with a size), waiting for it."""
    def shown():
        return next((v for v in views(w) if v["pid"] == pid and v["rect"]["width"] > 0
                     and v.get("visible")), None)

    view = harness.wait_until(shown, timeout)
    if view is None:
        raise AssertionError("no window of pid %d shown within %s s: %r" % (pid, timeout, views(w)))
    return view


def close_view(w, pid):
    """Asks the window of pid to close, as the compositor's own close binding does."""
    done = subprocess.run(["swaymsg", "[pid=%d]" % pid, "kill"], env=w.env, capture_output=True,
                          timeout=harness.CALL_TIMEOUT)
    if done.returncode != 0:
        raise AssertionError("swaymsg kill failed: %s" % done.stdout.decode(errors="replace"))
