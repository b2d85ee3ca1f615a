#!/usr/bin/env python3
"""Runs hgrvet on one end-to-end case and compares every byte it leaves.

A case is a folder:
  stdin            standard input (optional; empty when absent)
  args             extra command-line words, one a line (optional)
  env              KEY=VALUE lines added to the environment (optional)
  uses             names of files in ../fixtures/ copied into the run folder (optional)
  readonly         names of files of the run folder marked read-only before the run (optional)
  in/              files copied into the run folder (optional)
  expect/stdout    expected standard output
  expect/stderr    expected standard error
  expect/status    expected exit status
  expect/files/    every file the run folder must hold afterwards, byte for byte;
                   a fixture or in/ file that is not listed here must be left unchanged
  expect/*.windows a Windows variant of stdout or stderr (optional)
  only             "linux" or "windows": run the case on that platform only (optional)

The run folder is fresh and empty apart from those files. --program is the
command (several words for a wrapper such as wine). On Windows the console gets
CR LF line ends; the runner expects them there and nowhere else.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def read(path, default=None):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


def tree(root):
    out = {}
    for base, _, files in os.walk(root):
        for name in files:
            p = os.path.join(base, name)
            out[os.path.relpath(p, root).replace(os.sep, "/")] = read(p)
    return out


# The system's own wording in front of a Windows call name in diagnostic 0022:
# wine words it differently from Windows, so it is not compared.
WINDOWS_SYSTEM_TEXT = re.compile(
    rb"^[^\r\n]*? \((CreateFile|ReadFile|WriteFile|SetFilePointer|SetEndOfFile|CloseHandle|GetFileSizeEx|DeleteFile),"
    rb" errno=", re.M)


def mask_system_text(b):
    return WINDOWS_SYSTEM_TEXT.sub(rb"<system text> (\1, errno=", b)


def show(b):
    text = b.decode("latin-1")
    return text if len(text) < 3000 else text[:1500] + "\n...\n" + text[-1500:]


def record(case, p, before, after):
    """Write what the run left as the case's expectation (review it before committing)."""
    exp = os.path.join(case, "expect")
    shutil.rmtree(exp, ignore_errors=True)
    os.makedirs(exp)
    for name, data in (("stdout", p.stdout), ("stderr", p.stderr), ("status", b"%d\n" % p.returncode)):
        with open(os.path.join(exp, name), "wb") as f:
            f.write(data)
    for name, data in after.items():
        if before.get(name) != data:
            path = os.path.join(exp, "files", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)


def run_case(case, program, platform, keep, record_expectation=False):
    only = read(os.path.join(case, "only"))
    if only is not None and only.decode().strip() != platform:
        print("SKIP %s (%s only)" % (os.path.basename(case), only.decode().strip()))
        return True
    work = tempfile.mkdtemp(prefix="hgrvet-e2e-")
    try:
        before = {}
        uses = read(os.path.join(case, "uses"), b"").decode().split()
        for name in uses:
            shutil.copy(os.path.join(HERE, "fixtures", name), os.path.join(work, name))
        if os.path.isdir(os.path.join(case, "in")):
            shutil.copytree(os.path.join(case, "in"), work, dirs_exist_ok=True)
        for name in read(os.path.join(case, "readonly"), b"").decode().split():
            os.chmod(os.path.join(work, name), 0o444)
        before = tree(work)
        env = dict(os.environ)
        env.pop("FORT90L", None)
        for line in read(os.path.join(case, "env"), b"").decode().splitlines():
            if "=" in line:
                k, v = line.split("=", 1)
                env[k] = v
        args = [a for a in read(os.path.join(case, "args"), b"").decode().splitlines() if a]
        stdin = read(os.path.join(case, "stdin"), b"")
        p = subprocess.run(program + args, cwd=work, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           env=env, timeout=120)
        after = tree(work)
        if record_expectation:
            record(case, p, before, after)
            print("RECORDED %s (status %d)" % (os.path.basename(case), p.returncode))
            return True

        exp = os.path.join(case, "expect")
        failures = []

        def stream(name, actual):
            want = read(os.path.join(exp, name + "." + platform))
            if want is None:
                want = read(os.path.join(exp, name), b"")
                if platform == "windows":
                    want = want.replace(b"\n", b"\r\n")
            if platform == "windows" and name == "stderr":
                want, actual = mask_system_text(want), mask_system_text(actual)
            if actual != want:
                failures.append("%s differs\n--- expected\n%s\n--- actual\n%s" % (name, show(want), show(actual)))

        stream("stdout", p.stdout)
        stream("stderr", p.stderr)
        want_status = int(read(os.path.join(exp, "status"), b"0").decode().strip())
        if p.returncode != want_status:
            failures.append("exit status %d, expected %d" % (p.returncode, want_status))
        want_files = dict(before)
        want_files.update(tree(os.path.join(exp, "files")) if os.path.isdir(os.path.join(exp, "files")) else {})
        for name in sorted(set(want_files) | set(after)):
            if name not in after:
                failures.append("file %s missing" % name)
            elif name not in want_files:
                failures.append("unexpected file %s:\n%s" % (name, show(after[name])))
            elif after[name] != want_files[name]:
                failures.append("file %s differs\n--- expected\n%s\n--- actual\n%s"
                                % (name, show(want_files[name]), show(after[name])))
        name = os.path.basename(case)
        if failures:
            print("FAIL %s\n%s" % (name, "\n".join(failures)))
            if keep:
                print("run folder kept: " + work)
                work = None
            return False
        print("PASS %s" % name)
        return True
    finally:
        if work:
            shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True, help="the command that runs hgrvet (words split on blanks)")
    ap.add_argument("--platform", default="windows" if os.name == "nt" else "linux")
    ap.add_argument("--keep", action="store_true", help="keep the run folder of a failing case")
    ap.add_argument("--record", action="store_true", help="write the actual results as the expectation")
    ap.add_argument("cases", nargs="+")
    a = ap.parse_args()
    program = a.program.split()
    if os.path.exists(program[0]):
        program[0] = os.path.abspath(program[0])
    results = [run_case(os.path.abspath(c), program, a.platform, a.keep, a.record) for c in a.cases]
    passed = sum(results)
    print("%d passed, %d failed" % (passed, len(results) - passed))
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()
