#!/usr/bin/env python3
"""hgrvet-batch asked to stop while its rows run, once per request to stop.

Each row starts the real hgrvet-batch on a manifest of three rows whose
"hgrvet" is a program that waits, sends the signal once the runs' working
folder is there, and then holds: status 1, the table of the rows so far on
standard output (every row "stopped"), one line on standard error saying so,
no working folder left in the temporary folder and every output file as it
was. In the last row the stand-in finishes row 1 at once: that row is done
and keeps its new output, the other two are stopped and keep theirs. No row
is left locked or recorded as failed in the manifest's state folder; the row
done has its record there.

    stop_table.py BIN_DIR SCRATCH_DIR
"""
import glob
import os
import shutil
import signal
import subprocess
import sys
import time

from program_tables import Tally, folders

SIGNALS = [("interrupt", signal.SIGINT, False), ("terminate", signal.SIGTERM, False), ("hang-up", signal.SIGHUP, False),
           ("terminate after a row is done", signal.SIGTERM, True)]
NEW_OUTPUT = "STATION\ncoefficients\n1991    1   1   1\n"
ROWS = 3


def run_case(bin_dir, scratch, name, sig, first_done):
    folder = os.path.join(scratch, name)
    shutil.rmtree(folder, ignore_errors=True)
    temp = os.path.join(folder, "tmp")
    os.makedirs(temp)
    waiter = os.path.join(folder, "waiter")
    with open(waiter, "w") as f:
        # Row 1's input says "quick": with first_done, its run writes an output at once.
        quick = f"if grep -q quick in.txt; then printf '{NEW_OUTPUT}' > out.txt; exit 0; fi\n" if first_done else ""
        f.write("#!/bin/sh\n" + quick + "exec sleep 30\n")
    os.chmod(waiter, 0o755)
    with open(os.path.join(folder, "COEFHGRV.DAT"), "w") as f:
        f.write("coefficients\n")
    lines = ["station,input,output"]
    for i in range(1, ROWS + 1):
        with open(os.path.join(folder, f"in{i}.txt"), "w") as f:
            f.write("quick\n" if i == 1 else "daily\n")
        with open(os.path.join(folder, f"out{i}.txt"), "w") as f:
            f.write(f"old result {i}\n")
        lines.append(f"1,in{i}.txt,out{i}.txt")
    with open(os.path.join(folder, "m.csv"), "w") as f:
        f.write("\n".join(lines) + "\n")
    env = dict(os.environ, TMPDIR=temp)
    p = subprocess.Popen([os.path.join(bin_dir, "hgrvet-batch"), "m.csv", "-j2", "--hgrvet", waiter], cwd=folder,
                         env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    deadline = time.time() + 10
    while time.time() < deadline and not glob.glob(os.path.join(temp, "hgrvet-batch-*", "row-2")):
        time.sleep(0.02)
    time.sleep(0.2)  # the runs started
    while first_done and time.time() < deadline:  # and row 1's output moved
        with open(os.path.join(folder, "out1.txt"), newline="") as f:
            if f.read() == NEW_OUTPUT:
                break
        time.sleep(0.02)
    p.send_signal(sig)
    try:
        out, err = p.communicate(timeout=20)
    except subprocess.TimeoutExpired:
        p.kill()
        return ["did not end within 20 s of the signal"]
    problems = []
    if p.returncode != 1:
        problems.append(f"status {p.returncode}, expected 1")
    first = err.decode().splitlines()[0] if err else ""
    moved = "only the outputs of the 1 row done before it were moved" if first_done else "no output was moved"
    expected = f"hgrvet-batch: stopped by a request to stop (signal {int(sig)}) before every row was run; {moved}"
    if first != expected:
        problems.append(f"first error line {first!r}, expected {expected!r}")
    table = out.decode().splitlines()
    done = 1 if first_done else 0
    stopped = [line for line in table[1:-1] if " stopped " in line]
    if len(stopped) != ROWS - done or not table or table[-1] != f"{ROWS} rows: {done} done, 0 failed, {ROWS - done} stopped":
        problems.append(f"table {table!r} does not show {ROWS - done} stopped rows")
    left = os.listdir(temp)
    if left:
        problems.append(f"left in the temporary folder: {left}")
    for i in range(1, ROWS + 1):
        with open(os.path.join(folder, f"out{i}.txt"), newline="") as f:
            want = NEW_OUTPUT if first_done and i == 1 else f"old result {i}\n"
            if f.read() != want:
                problems.append(f"out{i}.txt is not {want!r}")
    state = os.path.join(folder, "m.csv.hgrvet-batch")
    kept = sorted(os.listdir(state)) if os.path.isdir(state) else []
    # The run's journal holds a line for each row whose hgrvet it started:
    # the row done as done, the others as stopped.
    journals = [k for k in kept if k.startswith("journal-") and k.endswith(".csv")]
    kept = [k for k in kept if k not in journals]
    lines = []
    for j in journals:
        with open(os.path.join(state, j), newline="") as f:
            lines += f.read().splitlines()[1:]
    outcomes = sorted(line.split(",")[9] for line in lines)
    if not lines or any(o not in ("done", "stopped") for o in outcomes) or \
            (first_done and "done" not in outcomes) or (not first_done and "done" in outcomes):
        problems.append(f"the journal's lines: {lines}")
    # The row done keeps the record of what its output was made from.
    if first_done and "row-1.made" in kept:
        kept.remove("row-1.made")
    elif first_done:
        problems.append("the row done has no record in the state folder")
    if kept:
        problems.append(f"left in the state folder: {kept}")
    return problems


def main(argv):
    paths = folders(argv, 2, __doc__)
    if paths is None:
        return 2
    bin_dir, scratch = paths
    tally = Tally()
    for name, sig, first_done in SIGNALS:
        tally.add(name, run_case(bin_dir, scratch, name, sig, first_done))
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
