"""A program run under GNU time, for its peak resident memory: the report of the child's
ru_maxrss is the program's own, where a child forked from the script would count the script's
pages, which stay resident in it until exec, as its own (about 15 MiB)."""

import os
import signal
import subprocess
import tempfile
import time


def run_under_time(args, report_format, timeout=None, **popen):
    """Runs args under /usr/bin/time -f report_format, in a session of its own (popen: the
    rest of Popen's arguments); past timeout seconds the session is killed. Returns (wall
    seconds, time's exit status, the words of its report)."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        child = subprocess.Popen(["/usr/bin/time", "-o", report.name, "-f", report_format] + args,
                                 start_new_session=True, **popen)
        try:
            child.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            child.wait()
        return time.perf_counter() - start, child.returncode, report.read().split()
