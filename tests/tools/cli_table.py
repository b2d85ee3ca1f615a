#!/usr/bin/env python3
"""The one command-line road, held over the five real companion programs.

Each row runs one program in a fresh folder and compares its exit status and
the first line it writes to standard error; a row may send standard output to
/dev/full and name files that must not exist afterwards. The expected lines
follow from the road's rules: every message starts with "PROGRAM: ", a usage
error is status 2 and ends "(see --help)", bad data is status 1, --help and
--version are answered only when the whole line reads, "--" ends the options,
and a failure to write standard output leaves every file unchanged.

    cli_table.py BIN_DIR SOURCE_DIR SCRATCH_DIR
"""
import os
import shutil
import sys

from program_tables import Tally, copy_weather, folders, run

PROGRAMS = ["calibrate", "check", "convert", "summary", "batch"]
STATION = ["--name", "TEMPS ONLY", "--lat", "40:35:12", "--elev", "1500ft"]
# What each program calls the file it reads, and the options it needs before
# it reads it.
INPUT_KIND = {
    "calibrate": ("weather file", STATION),
    "check": ("daily input file", []),
    "convert": ("weather CSV file", STATION + ["-o", "out.dat"]),
    "summary": ("output file", []),
    "batch": ("manifest", []),
}
USAGE = " (see --help)"
NO_STDOUT = "cannot write standard output, so no file was changed"


def rows():
    """(program, arguments, stdout to /dev/full, status, first stderr line, files that must not exist)."""
    out = []
    for p in PROGRAMS:
        kind, needed = INPUT_KIND[p]
        out += [
            (p, ["--help"], False, 0, "", []),
            (p, ["-h"], False, 0, "", []),
            (p, ["--version"], False, 0, "", []),
            # An unknown option is an error wherever --help stands.
            (p, ["--frob", "--help"], False, 2, f"hgrvet-{p}: unknown option --frob: leave it out or correct it{USAGE}", []),
            (p, ["--help", "--frob"], False, 2, f"hgrvet-{p}: unknown option --frob: leave it out or correct it{USAGE}", []),
            (p, ["--help=x"], False, 2, f"hgrvet-{p}: option --help takes no value: give it alone, as --help{USAGE}", []),
            (p, ["--version=1"], False, 2, f"hgrvet-{p}: option --version takes no value: give it alone, as --version{USAGE}", []),
            # After "--", --help is the name of the file to read.
            (p, needed + ["--", "--help"], False, 1, f"hgrvet-{p}: --help: no such {kind}: correct the name", []),
            (p, needed + ["missing.in"], False, 1, f"hgrvet-{p}: missing.in: no such {kind}: correct the name", []),
            (p, needed + ["sub"], False, 1, f"hgrvet-{p}: sub: is a folder, not a {kind}: name the file in it", []),
            (p, ["--version"], True, 1, f"hgrvet-{p}: {NO_STDOUT}", []),
        ]
        if p != "batch":
            out += [
                (p, ["-j4"], False, 2, f"hgrvet-{p}: unknown option -j: leave it out or correct it{USAGE}", []),
                (p, ["-j", "4"], False, 2, f"hgrvet-{p}: unknown option -j: leave it out or correct it{USAGE}", []),
            ]
    out += [
        # -j takes its value with or without a space.
        ("batch", ["-j4", "missing.in"], False, 1, "hgrvet-batch: missing.in: no such manifest: correct the name", []),
        ("batch", ["-j", "4", "missing.in"], False, 1, "hgrvet-batch: missing.in: no such manifest: correct the name", []),
        ("batch", ["--jobs=4", "missing.in"], False, 1, "hgrvet-batch: missing.in: no such manifest: correct the name", []),
        ("batch", ["-j0", "missing.in"], False, 2, f"hgrvet-batch: --jobs 0: give a whole number 1..1024{USAGE}", []),
        ("batch", ["-j"], False, 2, f"hgrvet-batch: option --jobs needs a value{USAGE}", []),
        ("batch", ["-j4", "-j4", "m.csv"], False, 2, f"hgrvet-batch: option --jobs given twice: leave one out{USAGE}", []),
        ("check", ["--coef=a", "--coef", "b", "d"], False, 2, f"hgrvet-check: option --coef given twice: leave one out{USAGE}", []),
        # An unknown option is named with the one option it is at most two
        # edits from, or the one it begins; two such options name neither.
        ("calibrate", ["--exprot-daily", "x"], False, 2,
         f"hgrvet-calibrate: unknown option --exprot-daily: did you mean --export-daily?{USAGE}", []),
        ("calibrate", ["--keep"], False, 2, f"hgrvet-calibrate: unknown option --keep: did you mean --keep-flagged?{USAGE}", []),
        ("calibrate", ["--mising", "NA"], False, 2, f"hgrvet-calibrate: unknown option --mising: did you mean --missing?{USAGE}", []),
        ("check", ["--coeff", "C.DAT"], False, 2, f"hgrvet-check: unknown option --coeff: did you mean --coef?{USAGE}", []),
        ("calibrate", ["--export", "x"], False, 2, f"hgrvet-calibrate: unknown option --export: leave it out or correct it{USAGE}", []),
        ("calibrate", ["--lst", "x"], False, 2, f"hgrvet-calibrate: unknown option --lst: leave it out or correct it{USAGE}", []),
        ("calibrate", ["--keep-flagged=yes"], False, 2,
         f"hgrvet-calibrate: option --keep-flagged takes no value: give it alone, as --keep-flagged{USAGE}", []),
        # A run that would write a file, with standard output on /dev/full:
        # nothing written.
        ("convert", STATION + ["-o", "out.dat", "temps.csv"], True, 1, f"hgrvet-convert: {NO_STDOUT}", ["out.dat"]),
        ("convert", STATION + ["--output=out.dat", "temps.csv"], False, 0, "", []),
        # "-" is standard input where a file is read (and standard output where one is written).
        ("check", ["-", "<daily.txt"], False, 0, "", []),
        ("convert", STATION + ["-", "-o", "out.dat", "<temps.csv"], False, 0, "", []),
        ("summary", ["-"], False, 1, "hgrvet-summary: -:1:1: ends before the two header lines of hgrvet's output "
                                     "file; run hgrvet again for this output", []),
        ("calibrate", STATION + ["--wind-height", "2", "--export-daily", "out.dat", "north_valley.csv"], True, 1, f"hgrvet-calibrate: {NO_STDOUT}",
         ["out.dat"]),
    ]
    return out


def run_row(bin_dir, source, scratch, index, row):
    program, args, full, _, _, _ = row
    folder = os.path.join(scratch, f"row{index}")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "sub"))
    copy_weather(source, folder)
    shutil.copy(os.path.join(source, "examples", "daily.txt"), folder)
    # An argument "<FILE" is standard input from FILE, not an argument.
    stdin_file = next((a[1:] for a in args if a.startswith("<")), None)
    args = [a for a in args if not a.startswith("<")]
    status, first = run(bin_dir, program, args, folder, stdout_to_full=full, timeout=60, stdin_file=stdin_file)
    return status, first, folder


def main(argv):
    paths = folders(argv, 3, __doc__)
    if paths is None:
        return 2
    bin_dir, source, scratch = paths
    tally = Tally()
    for i, row in enumerate(rows()):
        program, args, full, status, first, absent = row
        got_status, got_first, folder = run_row(bin_dir, source, scratch, i, row)
        problems = []
        if got_status != status:
            problems.append(f"status {got_status}, expected {status}")
        if got_first != first:
            problems.append(f"first error line {got_first!r}, expected {first!r}")
        left = [f for f in absent if os.path.exists(os.path.join(folder, f))]
        if left:
            problems.append(f"files left that must not exist: {left}")
        tally.add(f"hgrvet-{program} {' '.join(args)}" + (" >/dev/full" if full else ""), problems)
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
