#!/usr/bin/env python3
"""hgrvet's own command line: --help, -h and --version answer on standard
output, exit 0 and touch no file (in an empty folder no COEFHGRV.DAT is
made); any other word is left to the run-time as before.

  command_line.py --program PATH --version VERSION
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile


def run(program, args, stdin=b""):
    with tempfile.TemporaryDirectory(prefix="hgrvet-cmdline-") as folder:
        p = subprocess.run([program] + args, cwd=folder, input=stdin, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=60)
        return p.returncode, p.stdout, p.stderr, sorted(os.listdir(folder))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--version", required=True)
    a = ap.parse_args()
    program = os.path.abspath(a.program)
    version_line = b"hgrvet %s\n" % a.version.encode()
    failures = []

    def check(what, ok):
        if not ok:
            failures.append(what)

    status, out, err, left = run(program, ["--version"])
    check("--version: status %d, stdout %r, stderr %r, files %s" % (status, out, err, left),
          (status, out, err, left) == (0, version_line, b"", []))

    help_text = None
    for args in (["--help"], ["-h"], ["-Wl,x", "--help"], ["--help", "--version"]):
        status, out, err, left = run(program, args)
        check("%s: status %d, stderr %r, files %s" % (" ".join(args), status, err, left),
              (status, err, left) == (0, b"", []))
        help_text = help_text or out
        check("%s: not the same text as --help" % " ".join(args), out == help_text)
    text = help_text.decode()
    check("the usage line", text.startswith("Usage: hgrvet "))
    check("the version as its last line", help_text.endswith(b"\n" + version_line))
    for fact in ("COEFHGRV.DAT", "station number", "daily weather input file", "output file", "quoted",
                 "80 characters"):
        check("the text names " + fact, fact in text)
    check("the exit statuses 0, 4, 8, 12, 16",
          all(re.search(r"\b%d\b" % n, text.split("Exit status:", 1)[-1]) for n in (0, 4, 8, 12, 16)))
    # Every companion program the text names is installed beside hgrvet.
    named = sorted(set(re.findall(r"hgrvet-[a-z]+", text)))
    check("the companion programs named: %s" % named, len(named) == 5)
    for name in named:
        check(name + " beside hgrvet", os.path.exists(os.path.join(os.path.dirname(program), name)))

    # Any other word is no answer of its own: the usual run, which asks for
    # the station table (and, in an empty folder, makes COEFHGRV.DAT and
    # meets its end).
    status, out, err, left = run(program, ["--frob"])
    check("--frob: the usual run (status %d, files %s)" % (status, left), status == 12 and left == ["COEFHGRV.DAT"])

    for f in failures:
        print("FAIL " + f)
    if not failures:
        print("PASS command line")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
