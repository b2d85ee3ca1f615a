#!/usr/bin/env python3
"""An output that aliases a file in use, held over the real companion programs.

Each row runs one program in a fresh folder with one output named as another
form of a file the run reads or writes: the same name, "./name", the absolute
name, "sub/../name", a symbolic link to it, and two outputs through a dangling
link and the file it points to. Every row must be refused (status 2 for a
command line, 1 for a manifest's rows), its first error line must say which
two names are one file, and every file of the folder must be byte-identical
afterwards (no temporary file left either). hgrvet-check writes no file.
Run as root, a file replaced is also held to keep its owner, group and mode.

    alias_table.py BIN_DIR SOURCE_DIR SCRATCH_DIR
"""
import os
import shutil
import sys

from program_tables import Tally, copy_weather, folders, run

STATION = ["--name", "TEMPS ONLY", "--lat", "40:35:12", "--elev", "1500ft"]
# An hgrvet output file: the name (A28), the coefficients (12F6.3), one day
# (I4,I5,2I4,2F7.3,F6.2).
OUTPUT_FILE = ("NORTH VALLEY (SAMPLE)       \r\n" + "".join("%6.3f" % 1.0 for _ in range(12)) + "\r\n" +
               "%4d%5d%4d%4d%7.3f%7.3f%6.2f\r\n" % (1991, 1, 1, 1, 0.023, 0.026, 0.0))


def forms(name, folder):
    """Other names of the file `name` in `folder`, each made in the folder first."""
    return [
        ("same name", name, None),
        ("./", "./" + name, None),
        ("absolute", os.path.join(folder, name), None),
        ("sub/..", "sub/../" + name, None),
        ("symlink", "link-" + name, name),
    ]


def rows(folder):
    """(program, case, arguments, status, links to make: {link: target})."""
    out = []
    for case, alias, target in forms("temps.csv", folder):
        links = {alias: target} if target else {}
        out.append(("convert", case, STATION + ["temps.csv", "-o", alias], 2, links))
    for case, alias, target in forms("north_valley.csv", folder):
        links = {alias: target} if target else {}
        out.append(("calibrate", case, STATION + ["--wind-height", "2", "north_valley.csv", "--export-daily", alias], 2,
                    links))
        out.append(("calibrate", case + " (--report)", STATION + ["--wind-height", "2", "north_valley.csv", "--report",
                                                                  alias], 2, links))
    for case, alias, target in forms("r.txt", folder):
        links = {alias: target} if target else {}
        out.append(("summary", case, ["r.txt", "--csv", alias], 2, links))
        out.append(("summary", case + " (--chart)", ["r.txt", "--chart", alias], 2, links))
        out.append(("summary", case + " (--report)", ["r.txt", "--report", alias], 2, links))
    # Two outputs of one run through a dangling link and the file it names.
    out.append(("summary", "dangling symlink", ["r.txt", "--csv", "dangling.csv", "--chart", "new.csv"], 2,
                {"dangling.csv": "new.csv"}))
    out.append(("calibrate", "dangling symlink",
                STATION + ["--wind-height", "2", "north_valley.csv", "--chart", "dangling.svg", "--qc-report",
                           "new.svg"], 2, {"dangling.svg": "new.svg"}))
    # hgrvet-batch: a row's output that is a file the batch reads.
    manifests = {
        "the coefficient file": "COEFHGRV.DAT",
        "the row's input": "in1.txt",
        "another row's input": "in2.txt",
        "the manifest": "m.csv",
        "./manifest": "./m.csv",
        "absolute coefficient file": os.path.join(folder, "COEFHGRV.DAT"),
        "sub/.. input": "sub/../in2.txt",
        "symlink to an input": "link-in2.txt",
    }
    for case, output in manifests.items():
        links = {"link-in2.txt": "in2.txt"} if output.startswith("link-") else {}
        out.append(("batch", case, ["m.csv"], 1, links, f"station,input,output\n1,in1.txt,{output}\n1,in2.txt,o2.txt\n"))
    out.append(("batch", "dangling symlink", ["m.csv"], 1, {"results/link.txt": "real.txt"},
                "station,input,output\n1,in1.txt,results/link.txt\n1,in2.txt,results/real.txt\n"))
    return out


def snapshot(folder):
    """Every file below the folder with its bytes, and every link with its target."""
    found = {}
    for root, dirs, files in os.walk(folder):
        for n in dirs + files:
            p = os.path.join(root, n)
            rel = os.path.relpath(p, folder)
            if os.path.islink(p):
                found[rel] = ("link", os.readlink(p))
            elif os.path.isfile(p):
                with open(p, "rb") as f:
                    found[rel] = ("file", f.read())
    return found


def prepare(source, folder, links):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "sub"))
    os.makedirs(os.path.join(folder, "results"))
    copy_weather(source, folder)
    shutil.copy(os.path.join(source, "examples", "COEFHGRV.DAT"), folder)
    for name in ("in1.txt", "in2.txt"):
        shutil.copy(os.path.join(source, "examples", "daily.txt"), os.path.join(folder, name))
    with open(os.path.join(folder, "r.txt"), "w", newline="") as f:
        f.write(OUTPUT_FILE)
    for link, target in links.items():
        os.symlink(target, os.path.join(folder, link))


def main(argv):
    paths = folders(argv, 3, __doc__)
    if paths is None:
        return 2
    bin_dir, source, scratch = paths
    tally = Tally()
    for row in rows(os.path.join(scratch, "row")):
        program, case, args, status, links = row[:5]
        folder = os.path.join(scratch, "row")
        prepare(source, folder, links)
        if len(row) > 5:
            with open(os.path.join(folder, "m.csv"), "w") as f:
                f.write(row[5])
        before = snapshot(folder)
        got_status, first = run(bin_dir, program, args, folder)
        after = snapshot(folder)
        problems = []
        if got_status != status:
            problems.append(f"status {got_status}, expected {status}")
        if not first.startswith(f"hgrvet-{program}: ") or "names the same file as" not in first:
            problems.append(f"first error line {first!r} does not name the two names of one file")
        if after != before:
            changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
            problems.append(f"files changed: {changed}")
        tally.add(f"hgrvet-{program} ({case}): {' '.join(args)}", problems)
    # A file replaced keeps its owner and group (a run as root does not give
    # it to root); only a run as root can hand a file to another owner.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        folder = os.path.join(scratch, "owner")
        prepare(source, folder, {})
        target = os.path.join(folder, "NV.DAT")
        with open(target, "w") as f:
            f.write("old\n")
        os.chown(target, 65534, 65534)
        os.chmod(target, 0o640)
        got_status, _ = run(bin_dir, "convert", STATION + ["temps.csv", "-o", "NV.DAT"], folder)
        st = os.stat(target)
        kept = got_status == 0 and (st.st_uid, st.st_gid, st.st_mode & 0o777) == (65534, 65534, 0o640)
        tally.add("owner kept", [] if kept else [f"status {got_status}, owner {st.st_uid}:{st.st_gid}, "
                                                 f"mode {oct(st.st_mode)}"])
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
