"""What the table tests of the real companion programs share: running one
program in a folder, and the closing count."""
import os
import shutil
import subprocess
import sys


def copy_weather(source, folder):
    """The temperature-only CSV of the fixtures and the example's weather CSV."""
    shutil.copy(os.path.join(source, "tests", "tools", "fixtures", "temps.csv"), folder)
    shutil.copy(os.path.join(source, "examples", "north_valley.csv"), folder)


def run(bin_dir, program, args, folder, stdout_to_full=False, timeout=120, stdin_file=None):
    """hgrvet-PROGRAM ARGS in `folder` (standard input from `stdin_file` of the
    folder, else empty): (exit status, first line on standard error)."""
    stdout = open("/dev/full", "wb") if stdout_to_full else subprocess.PIPE
    stdin = open(os.path.join(folder, stdin_file), "rb") if stdin_file else subprocess.DEVNULL
    try:
        r = subprocess.run([os.path.join(bin_dir, "hgrvet-" + program)] + args, cwd=folder, stdin=stdin,
                           stdout=stdout, stderr=subprocess.PIPE, timeout=timeout)
    finally:
        if stdout_to_full:
            stdout.close()
        if stdin_file:
            stdin.close()
    err = r.stderr.decode("utf-8", "replace").splitlines()
    return r.returncode, err[0] if err else ""


def folders(argv, count, doc):
    """The script's `count` arguments as absolute names, or None (with the usage) when they are not there."""
    if len(argv) != count + 1:
        print(doc, file=sys.stderr)
        return None
    return [os.path.abspath(a) for a in argv[1:]]


class Tally:
    """The rows of a table: each with the problems found (none: passed)."""

    def __init__(self):
        self.passed = self.failed = 0

    def add(self, name, problems):
        if not problems:
            self.passed += 1
            return
        self.failed += 1
        print(f"FAIL {name}")
        for p in problems:
            print("  " + p)

    def finish(self):
        """The closing line, and the script's exit status."""
        print(f"{self.passed} passed, {self.failed} failed")
        return 1 if self.failed else 0
