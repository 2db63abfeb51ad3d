"""scripts/setup.sh when a package is missing: the packages each purpose asks for, the route it
takes to install them (apt-get directly as root, through sudo otherwise) and, with neither root
nor a usable sudo, the one message naming the line to run as root. The script runs from a copy
of the scripts folder on a PATH of its own, where dpkg-query, id, sudo and apt-get are
stand-ins, so nothing is installed and the outcome is the same whoever runs the tests.
"""

import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

SOURCE = os.environ.get("LIFE_SOURCE_DIR", "")
MISSING = "golly"

# Reports every package installed but those listed in $MISSING.
DPKG_QUERY = """#!/bin/sh
for p do :; done
case " $MISSING " in *" $p "*) exit 1 ;; esac
printf 'install ok installed'
"""
# id -u gives $AS_UID.
ID = "#!/bin/sh\necho \"$AS_UID\"\n"
# Records each call, its arguments one a line after the command's name.
RECORDER = """#!/bin/sh
{ echo "== ${0##*/}"; printf '%s\\n' "$@"; } >>"$CALLS"
"""
# sudo: -n true answers $SUDO_N_STATUS; -v, which asks for the password where one is needed,
# $SUDO_V_STATUS, with sudo's refusal of a user who is not in sudoers; any other command is
# recorded, not run.
SUDO_REFUSAL = "Sorry, user alice may not run sudo on host.\n"
SUDO = RECORDER + """[ "$1" = -n ] && exit "$SUDO_N_STATUS"
if [ "$1" = -v ] && [ "$SUDO_V_STATUS" -ne 0 ]; then
    printf '%s' "$SUDO_REFUSAL" >&2
    exit "$SUDO_V_STATUS"
fi
exit 0
"""
# The real tools the script uses besides the stand-ins.
TOOLS = ["dirname", "grep", "cmp", "mkdir", "cp", "env", "cat", "dpkg"]

INSTALL_LINE = ("apt-get update && apt-get install -y --no-install-recommends " + MISSING)
APT_CALLS = ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "update", "-qq", "env",
             "DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "-y", "-qq",
             "--no-install-recommends", MISSING]


class MissingPackages(unittest.TestCase):
    def setUp(self):
        self.top = harness.temp_dir("setup-")
        self.addCleanup(shutil.rmtree, self.top, ignore_errors=True)
        scripts = os.path.join(self.top, "tree", "scripts")
        os.makedirs(scripts)
        shutil.copy(os.path.join(SOURCE, "scripts", "setup.sh"), scripts)
        self.script = os.path.join(scripts, "setup.sh")
        self.bin = os.path.join(self.top, "bin")
        os.mkdir(self.bin)
        for name in TOOLS:
            os.symlink(shutil.which(name), os.path.join(self.bin, name))
        self.stand_in("dpkg-query", DPKG_QUERY)
        self.stand_in("id", ID)
        self.stand_in("apt-get", RECORDER)
        self.calls = os.path.join(self.top, "calls")

    def stand_in(self, name, text):
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)

    def run_setup(self, uid, sudo_n_status=None, terminal=False, sudo_v_status=0, args=(),
                  missing=MISSING):
        """setup.sh with args as user uid, the packages missing (a space-separated list)
        missing, with a sudo whose -n true ends with sudo_n_status (None: no sudo) and -v with
        sudo_v_status, in a session of its own whose controlling terminal, if terminal, is a
        new pseudo-terminal. Returns (status, stdout, stderr, the stand-ins' calls)."""
        if sudo_n_status is not None:
            self.stand_in("sudo", SUDO)
        env = {"PATH": self.bin, "MISSING": missing, "AS_UID": str(uid), "CALLS": self.calls,
               "SUDO_N_STATUS": str(sudo_n_status), "SUDO_V_STATUS": str(sudo_v_status),
               "SUDO_REFUSAL": SUDO_REFUSAL}
        primary = secondary = None
        if terminal:
            primary, secondary = os.openpty()

        def session():
            os.setsid()
            if terminal:
                # The first terminal a session leader opens becomes its controlling one.
                os.close(os.open(os.ttyname(secondary), os.O_RDWR))

        try:
            done = subprocess.run(["/bin/bash", self.script] + list(args), env=env,
                                  stdin=subprocess.DEVNULL,
                                  capture_output=True, preexec_fn=session, timeout=60)
        finally:
            for fd in (primary, secondary):
                if fd is not None:
                    os.close(fd)
        calls = []
        if os.path.exists(self.calls):
            with open(self.calls) as f:
                calls = f.read().splitlines()
            os.remove(self.calls)
        return done.returncode, done.stdout.decode(), done.stderr.decode(), calls

    def test_without_root_or_a_usable_sudo_names_the_line_to_run_as_root(self):
        cases = [
            # (name, sudo -n true's status or None for no sudo, a terminal, what sudo says,
            # why the script says it cannot install, the calls)
            ("no sudo", None, False, "", "there is no sudo", []),
            ("sudo wants a password, no terminal", 1, False, "",
             "sudo needs a password and there is no terminal to ask for it on",
             ["== sudo", "-n", "true"]),
            # sudo -v refuses a user who is not in sudoers (sudo apt-get would ask for the
            # password first).
            ("not in sudoers, in a terminal", 1, True, SUDO_REFUSAL,
             "sudo refused to run commands as root", ["== sudo", "-n", "true", "== sudo", "-v"]),
        ]
        for name, sudo_n_status, terminal, said, why, asked in cases:
            with self.subTest(name):
                status, out, err, calls = self.run_setup(1000, sudo_n_status, terminal,
                                                         sudo_v_status=1)
                self.assertEqual(
                    (status, out, err),
                    (1, "", said + "setup: cannot install %s: not root, and %s. As root, run: "
                     "%s\n" % (MISSING, why, INSTALL_LINE)))
                self.assertEqual(calls, asked, "nothing is installed")

    def test_installs_as_root_directly_and_otherwise_through_a_usable_sudo(self):
        direct = ["== apt-get", "update", "-qq", "== apt-get", "install", "-y", "-qq",
                  "--no-install-recommends", MISSING]
        # sudo -n true first, then each apt-get through sudo.
        through_sudo = (["== sudo", "-n", "true", "== sudo"] + APT_CALLS[:5] + ["== sudo"] +
                        APT_CALLS[5:])
        cases = [
            # (name, uid, sudo -n true's status or None for no sudo, a terminal, calls)
            ("root, no sudo", 0, None, False, direct),
            ("root, with sudo", 0, 0, False, direct),
            ("sudo without a password", 1000, 0, False, through_sudo),
            ("sudo asks its password on the terminal", 1000, 1, True,
             through_sudo[:3] + ["== sudo", "-v"] + through_sudo[3:]),
        ]
        for name, uid, sudo_n_status, terminal, expected in cases:
            with self.subTest(name):
                status, out, err, calls = self.run_setup(uid, sudo_n_status, terminal)
                self.assertEqual((status, out, err), (0, "setup: installing golly\n", ""))
                self.assertEqual(calls, expected)

    def test_each_purpose_asks_for_its_own_packages_and_those_before_it(self):
        # One package of each purpose missing, as root: the programs' (SDL2's), the package's
        # (golly) and the tests' (xvfb, and sway and grim for the Wayland tests).
        missing = "libsdl2-dev golly xvfb sway grim"
        cases = [
            (["programs"], "libsdl2-dev"),
            (["package"], "libsdl2-dev golly"),
            (["tests"], missing),
            ([], missing),
        ]
        for args, installed in cases:
            with self.subTest(args=args):
                status, out, err, calls = self.run_setup(0, args=args, missing=missing)
                self.assertEqual((status, out, err), (0, "setup: installing %s\n" % installed, ""))
                self.assertEqual(calls, ["== apt-get", "update", "-qq", "== apt-get", "install",
                                         "-y", "-qq", "--no-install-recommends"] +
                                 installed.split())
        status, out, err, calls = self.run_setup(0, args=["play"], missing=missing)
        self.assertEqual((status, out, err, calls),
                         (2, "", "usage: setup.sh [programs|package|tests]\n", []))


if __name__ == "__main__":
    unittest.main(verbosity=2)
