#!/usr/bin/env python3
"""Files shared between runs and streams, held over the real companion programs.

1. A dozen hgrvet-calibrate --into runs started at once on one coefficient
   file, each on its own --station: every run ends 0, and the file, read back
   by the kit's coefficient reader (hgrvet-calibrate --list), holds all twelve
   new blocks and the three others as they were; no lock or temporary file is
   left. Three rounds.
2. Standard input is a file like any other: an output that names the file
   given on standard input (`-`) under any name, or the file standard output
   is connected to, is refused, and every file stays byte-identical; `-`
   written to a log opened for append adds to it.
3. Two outputs that are one file through a folder bound under a second name
   (a bind mount in a user namespace, where the system allows one) are
   refused before anything is written, by the folder's identity.
4. A signal between two renames of one run (the second rename held back by
   strace, where the system lets it trace): SIGTERM waits for the last rename,
   the lines about the files are written and the run ends by the signal, with
   every file new; SIGKILL leaves the journal, and the next run of another
   program finishes the renames and says so.

    shared_files.py BIN_DIR SOURCE_DIR SCRATCH_DIR
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import time

from program_tables import Tally, copy_weather, folders

STATION = ["--lat", "40:35:12", "--elev", "1500ft"]
OUTPUT_FILE = ("NORTH VALLEY (SAMPLE)       \r\n" + "".join("%6.3f" % 1.0 for _ in range(12)) + "\r\n" +
               "%4d%5d%4d%4d%7.3f%7.3f%6.2f\r\n" % (1991, 1, 1, 1, 0.023, 0.026, 0.0))
RUNS = 12


def snapshot(folder):
    found = {}
    for n in sorted(os.listdir(folder)):
        p = os.path.join(folder, n)
        if os.path.isfile(p):
            with open(p, "rb") as f:
                found[n] = f.read()
    return found


def blocks(bin_dir, folder):
    """The descriptions of the blocks as the kit's coefficient reader lists them."""
    r = subprocess.run([os.path.join(bin_dir, "hgrvet-calibrate"), "--list", "COEFHGRV.DAT"], cwd=folder,
                       capture_output=True, text=True)
    if r.returncode != 0:
        return None
    return [m.group(1).strip() for m in re.finditer(r"^\s+\d+\s+\d+\s+(.*?)\s+ETrs", r.stdout, re.M)]


def concurrent_into(bin_dir, source, scratch, tally):
    for round_no in range(1, 4):
        folder = os.path.join(scratch, f"into-{round_no}")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        copy_weather(source, folder)
        shutil.copy(os.path.join(source, "examples", "COEFHGRV.DAT"), folder)
        before = blocks(bin_dir, folder)
        runs = []
        for n in range(1, RUNS + 1):
            args = [os.path.join(bin_dir, "hgrvet-calibrate"), "--name", f"RUN {round_no} STATION {n:02d}"] + STATION + [
                "--wind-height", "2", "north_valley.csv", "--into", "COEFHGRV.DAT", "--station", str(n)]
            runs.append(subprocess.Popen(args, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE))
        problems = []
        for n, p in enumerate(runs, 1):
            out, err = p.communicate(timeout=120)
            if p.returncode != 0:
                problems.append(f"run {n}: status {p.returncode}: {err.decode(errors='replace').strip()}")
            elif f"Block {n} of COEFHGRV.DAT replaced".encode() not in out:
                problems.append(f"run {n}: no line says its block was replaced")
        after = blocks(bin_dir, folder)
        want = [f"RUN {round_no} STATION {n:02d}" for n in range(1, RUNS + 1)] + (before or [])[RUNS:]
        if after != want:
            problems.append(f"blocks {after}, expected {want}")
        left = [n for n in os.listdir(folder) if n.endswith(".tmp") or n.endswith(".lock")]
        if left:
            problems.append(f"left behind: {left}")
        tally.add(f"{RUNS} --into runs at once, round {round_no}", problems)


def shell_rows():
    """(case, shell command, expected status, what the first error line says, files that must stay)."""
    calibrate = "hgrvet-calibrate --name NV " + " ".join(STATION) + " --wind-height 2"
    convert = "hgrvet-convert --name NV " + " ".join(STATION)
    same = "names the same file as"
    return [
        ("summary --csv /dev/stdin", "hgrvet-summary - --csv /dev/stdin < r.txt", 2, same),
        ("summary --chart /dev/fd/0", "hgrvet-summary - --chart /dev/fd/0 < r.txt", 2, same),
        ("summary --csv the file on standard input", "hgrvet-summary - --csv r.txt < r.txt", 2, same),
        ("convert -o the file on standard input", convert + " - -o north_valley.csv < north_valley.csv", 2, same),
        ("calibrate --export-daily /proc/self/fd/0",
         calibrate + " - --export-daily /proc/self/fd/0 < north_valley.csv", 2, same),
        ("calibrate --qc-report the file on standard input",
         calibrate + " - --qc-report north_valley.csv < north_valley.csv", 2, same),
        ("convert -o /dev/stdout >> log", convert + " temps.csv -o /dev/stdout >> log.txt", 2,
         "is the file standard output goes to"),
        ("convert -o log >> log", convert + " temps.csv -o log.txt >> log.txt", 2,
         "is the file standard output goes to"),
        ("summary --csv log 2>> log", "hgrvet-summary r.txt --csv log.txt 2>> log.txt", 2,
         "is the file standard error goes to"),
        ("convert -o - >> log when the log is the input", convert + " log.csv -o - >> log.csv", 2,
         "is the file standard output goes to"),
        ("calibrate --export-daily - >> the weather file",
         calibrate + " log.csv --export-daily - >> log.csv", 2, "is the file standard output goes to"),
        ("summary's table >> the output file", "hgrvet-summary r.txt >> r.txt", 2,
         "is the file standard output goes to"),
    ]


def prepare(source, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    copy_weather(source, folder)
    shutil.copy(os.path.join(folder, "temps.csv"), os.path.join(folder, "log.csv"))
    with open(os.path.join(folder, "r.txt"), "w", newline="") as f:
        f.write(OUTPUT_FILE)
    with open(os.path.join(folder, "log.txt"), "w") as f:
        f.write("earlier lines of the log\n")


def run_shell(bin_dir, folder, command):
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
    r = subprocess.run(["bash", "-c", command], cwd=folder, env=env, capture_output=True, timeout=120)
    err = r.stderr.decode("utf-8", "replace").splitlines()
    return r.returncode, err, r.stdout


def standard_streams(bin_dir, source, scratch, tally):
    folder = os.path.join(scratch, "streams")
    for case, command, status, says in shell_rows():
        prepare(source, folder)
        before = snapshot(folder)
        got, err, _ = run_shell(bin_dir, folder, command)
        after = snapshot(folder)
        problems = []
        if got != status:
            problems.append(f"status {got}, expected {status}")
        # The log of a refused run may have gained the refusal (2>> log.txt): the
        # message, never a cut.
        if case.endswith("2>> log"):
            grown = after.get("log.txt", b"")
            if not grown.startswith(before["log.txt"]):
                problems.append("log.txt lost its earlier lines")
            err = grown[len(before["log.txt"]):].decode().splitlines()
            after["log.txt"] = before["log.txt"]
        if not err or says not in err[0]:
            problems.append(f"first error line {err[:1]} does not say {says!r}")
        if after != before:
            problems.append(f"files changed: {sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))}")
        tally.add(case + ": " + command, problems)
    # - on a log opened for append adds the daily file after the log's lines.
    prepare(source, folder)
    before = snapshot(folder)
    got, err, _ = run_shell(bin_dir, folder, "hgrvet-convert --name NV " + " ".join(STATION) +
                            " temps.csv -o - >> log.txt")
    _, _, alone = run_shell(bin_dir, folder, "hgrvet-convert --name NV " + " ".join(STATION) + " temps.csv -o -")
    after = snapshot(folder)
    problems = [] if got == 0 else [f"status {got}: {err}"]
    if after.get("log.txt") != before["log.txt"] + alone or not alone:
        problems.append("log.txt is not its earlier lines followed by the daily file")
    tally.add("convert -o - >> log.txt adds to the log", problems)


def bind_mount(bin_dir, source, scratch, tally):
    """Two outputs through one folder and its bind mount: refused before any rename."""
    if shutil.which("unshare") is None or subprocess.run(["unshare", "-rm", "true"], capture_output=True).returncode:
        print("skipped: no user namespaces for a bind mount")
        return
    folder = os.path.join(scratch, "bind")
    prepare(source, folder)
    os.makedirs(os.path.join(folder, "a"))
    os.makedirs(os.path.join(folder, "b"))
    command = ("mount --bind a b && hgrvet-summary r.txt --csv a/x.csv --chart b/x.csv; echo status $?")
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
    r = subprocess.run(["unshare", "-rm", "bash", "-c", command], cwd=folder, env=env, capture_output=True, text=True)
    problems = []
    if "status 2" not in r.stdout:
        problems.append(f"stdout {r.stdout!r}")
    if "--chart b/x.csv names the same file as --csv a/x.csv" not in r.stderr:
        problems.append(f"stderr {r.stderr!r}")
    if os.listdir(os.path.join(folder, "a")):
        problems.append(f"left in the folder: {os.listdir(os.path.join(folder, 'a'))}")
    tally.add("two outputs through a bind mount", problems)


def signal_between_renames(bin_dir, source, scratch, tally):
    """A request to stop, and a kill, while the second of four renames is held back."""
    if shutil.which("strace") is None or subprocess.run(["strace", "-o", os.devnull, "true"],
                                                        capture_output=True).returncode:
        print("skipped: strace cannot trace here")
        return
    calls = "rename,renameat,renameat2"
    for sig in (signal.SIGTERM, signal.SIGKILL):
        folder = os.path.join(scratch, f"signal-{sig.name}")
        journals = os.path.join(scratch, f"journals-{sig.name}")
        for f in (folder, journals):
            shutil.rmtree(f, ignore_errors=True)
            os.makedirs(f)
        copy_weather(source, folder)
        shutil.copy(os.path.join(source, "examples", "COEFHGRV.DAT"), folder)
        old_coef = open(os.path.join(folder, "COEFHGRV.DAT"), "rb").read()
        env = dict(os.environ, TMPDIR=journals)
        args = ["strace", "-f", "-o", os.devnull, "-e", "trace=" + calls, "-e",
                f"inject={calls}:delay_enter=3000000:when=2", os.path.join(bin_dir, "hgrvet-calibrate"), "--name",
                "SIGNALLED", "--wind-height", "2"] + STATION + [
                    "north_valley.csv", "--chart", "c.svg", "--qc-report", "q.csv", "--export-daily", "NV.DAT",
                    "--into", "COEFHGRV.DAT", "--station", "15"]
        p = subprocess.Popen(args, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        problems = []
        for _ in range(500):  # the first rename done: the second is being held
            if os.path.exists(os.path.join(folder, "c.svg")):
                break
            time.sleep(0.01)
        children = open(f"/proc/{p.pid}/task/{p.pid}/children").read().split()
        if not children:
            problems.append("no traced process")
        else:
            os.kill(int(children[0]), sig)
        out, err = p.communicate(timeout=60)
        out, err = out.decode(errors="replace"), err.decode(errors="replace")
        new = {n: os.path.exists(os.path.join(folder, n)) for n in ("c.svg", "q.csv", "NV.DAT")}
        coef_new = open(os.path.join(folder, "COEFHGRV.DAT"), "rb").read() != old_coef
        if sig == signal.SIGTERM:
            if p.returncode != -signal.SIGTERM:
                problems.append(f"status {p.returncode}, expected the end by SIGTERM")
            if not all(new.values()) or not coef_new:
                problems.append(f"not every file new: {new}, coefficient file new {coef_new}")
            if "Block 15 of COEFHGRV.DAT replaced" not in out:
                problems.append("standard output does not name the block")
            if "stopped by signal 15 once every file was in place" not in err:
                problems.append(f"standard error {err!r}")
        else:
            if new != {"c.svg": True, "q.csv": False, "NV.DAT": False} or coef_new:
                problems.append(f"after the kill: {new}, coefficient file new {coef_new}")
            if "replaced" in out:
                problems.append("a line claims a file before its rename")
            if len(os.listdir(journals)) != 1:
                problems.append(f"journals: {os.listdir(journals)}")
            # The next run of another program, in another folder, finishes the renames.
            other = os.path.join(scratch, "other")
            shutil.rmtree(other, ignore_errors=True)
            os.makedirs(other)
            copy_weather(source, other)
            r = subprocess.run([os.path.join(bin_dir, "hgrvet-convert"), "--name", "NV"] + STATION +
                               ["temps.csv", "-o", "T.DAT"], cwd=other, env=env, capture_output=True, text=True)
            new = {n: os.path.exists(os.path.join(folder, n)) for n in ("c.svg", "q.csv", "NV.DAT")}
            coef_new = open(os.path.join(folder, "COEFHGRV.DAT"), "rb").read() != old_coef
            if r.returncode != 0 or "was ended while it replaced its files; finished: replaced" not in r.stderr:
                problems.append(f"the next run: status {r.returncode}, {r.stderr!r}")
            if not all(new.values()) or not coef_new:
                problems.append(f"not finished: {new}, coefficient file new {coef_new}")
            if os.listdir(journals):
                problems.append(f"journals left: {os.listdir(journals)}")
        left = [n for n in os.listdir(folder) if n.startswith(".")]
        if left:
            problems.append(f"left in the folder: {left}")
        tally.add(f"{sig.name} while the second of four renames is held back", problems)


def main(argv):
    paths = folders(argv, 3, __doc__)
    if paths is None:
        return 2
    bin_dir, source, scratch = paths
    tally = Tally()
    concurrent_into(bin_dir, source, scratch, tally)
    standard_streams(bin_dir, source, scratch, tally)
    bind_mount(bin_dir, source, scratch, tally)
    signal_between_renames(bin_dir, source, scratch, tally)
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
