#!/usr/bin/env python3
"""Every chart, CSV file and report of the companion programs is UTF-8, and
every chart is XML a strict parser reads, whatever the station name of the
files read holds: code page 1252 (a daily file saved by a Windows program),
UTF-8, XML's special characters, a control byte, a byte code page 1252 has no
character for, a UTF-8 name that hgrvet's 28 characters cut inside a
character.

hgrvet-summary reads hgrvet output files whose first line is each name (one
file, then all across stations) and hgrvet-calibrate charts a station whose
--name holds XML's specials. Each chart is parsed with expat
(xml.etree.ElementTree) and must hold the name as its text; each CSV file and
standard output must decode as UTF-8 and hold the name.

    strict_text.py BIN_DIR SOURCE_DIR SCRATCH_DIR
"""
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

from program_tables import Tally, folders

TOKYO = "\u6771\u4eac"
# (case, the name's bytes on the output file's first line, the name in the
# chart, the name in the report and the table: a control character, which XML
# does not allow, is U+FFFD in the chart only)
NAMES = [
    ("code page 1252", b"M\xdcLLER HOF", "M\u00dcLLER HOF", None),
    ("UTF-8", "M\u00dcLLER HOF".encode(), "M\u00dcLLER HOF", None),
    ("XML specials", b"R&D <NORTH> \"A\" 'B'", "R&D <NORTH> \"A\" 'B'", None),
    ("control byte", b"A\x01B", "A\ufffdB", "A\x01B"),
    ("no character in 1252", b"A\x81B", "A\ufffdB", None),
    # 8 + 21 bytes: hgrvet's A28 keeps 28, two of the last character's three.
    ("UTF-8 cut by A28", ("STATION " + TOKYO * 3 + TOKYO[0]).encode()[:28], "STATION " + TOKYO * 3 + "\ufffd",
     None),
]


def output_file(name):
    """An hgrvet output file of 1991: the name (A28), the coefficients (12F6.3), a line per day."""
    text = name.ljust(28, b" ") + b"\r\n" + b"".join(b"%6.3f" % 1.0 for _ in range(12)) + b"\r\n"
    days = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
    doy = 0
    for month, count in enumerate(days, 1):
        for day in range(1, count + 1):
            doy += 1
            text += b"%4d%5d%4d%4d%7.3f%7.3f%6.2f\r\n" % (1991, doy, month, day, 0.1 + doy % 7 / 100, 0.12, 0.0)
    return text


def run(bin_dir, program, args, folder):
    r = subprocess.run([os.path.join(bin_dir, "hgrvet-" + program)] + args, cwd=folder, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    return r.returncode, r.stdout, r.stderr


def utf8_problems(what, data, name=None):
    """`data` decodes as UTF-8 (and holds `name`, when given)."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        return [f"{what} is not UTF-8: {e}"]
    return [] if name is None or name in text else [f"{what} does not hold {name!r}"]


def svg_problems(path, names):
    try:
        root = ET.parse(path).getroot()
    except (ET.ParseError, OSError) as e:
        return [f"{os.path.basename(path)}: not well-formed XML: {e}"]
    text = "".join(root.itertext())
    return [f"{os.path.basename(path)} does not hold {n!r}" for n in names if n not in text]


def main():
    args = folders(sys.argv, 3, __doc__)
    if args is None:
        return 2
    bin_dir, source, scratch = args
    tally = Tally()
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    for i, (case, raw, name, report) in enumerate(NAMES):
        folder = os.path.join(scratch, f"one{i}")
        os.makedirs(folder)
        with open(os.path.join(folder, "out.txt"), "wb") as f:
            f.write(output_file(raw))
        status, out, err = run(bin_dir, "summary", ["out.txt", "--csv", "d.csv", "--chart", "c.svg"], folder)
        problems = [f"status {status}: {err!r}"] if status != 0 else []
        if not problems:
            problems += utf8_problems("standard output", out, report or name)
            problems += svg_problems(os.path.join(folder, "c.svg"), [name])
            with open(os.path.join(folder, "d.csv"), "rb") as f:
                problems += utf8_problems("d.csv", f.read())
        tally.add(f"summary, {case}", problems)
    # Across stations: one table and one chart of every name.
    folder = os.path.join(scratch, "across")
    os.makedirs(folder)
    files = []
    for i, (_, raw, _, _) in enumerate(NAMES):
        files.append(f"o{i}.txt")
        with open(os.path.join(folder, files[-1]), "wb") as f:
            f.write(output_file(raw))
    status, out, err = run(bin_dir, "summary", files + ["--csv", "t.csv", "--chart", "t.svg"], folder)
    problems = [f"status {status}: {err!r}"] if status != 0 else []
    if not problems:
        problems += svg_problems(os.path.join(folder, "t.svg"), [n for _, _, n, _ in NAMES])
        with open(os.path.join(folder, "t.csv"), "rb") as f:
            table = f.read()
        for _, _, n, report in NAMES:
            problems += utf8_problems("t.csv", table, (report or n).replace('"', '""'))
    tally.add("summary across stations", problems)
    # hgrvet-calibrate's chart of a station named with XML's specials.
    folder = os.path.join(scratch, "calibrate")
    os.makedirs(folder)
    shutil.copy(os.path.join(source, "examples", "north_valley.csv"), folder)
    name = "R&D <NORTH> \"A\" 'B'"
    status, out, err = run(bin_dir, "calibrate", ["--name", name, "--lat", "40:35:12", "--elev", "1500ft",
                                                  "--wind-height", "3", "--chart", "nv.svg", "north_valley.csv"],
                           folder)
    problems = [f"status {status}: {err!r}"] if status != 0 else []
    if not problems:
        problems += utf8_problems("standard output", out, name)
        problems += svg_problems(os.path.join(folder, "nv.svg"), [name])
    tally.add("calibrate chart", problems)
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
