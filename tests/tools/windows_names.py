#!/usr/bin/env python3
"""Names in any language through the Windows companion programs, under wine.

One table of rows, each a folder or file name holding Jürgen, Łódź or Müller
in one place a Windows user meets it: the folder the .exe files are installed
in, TEMP, the manifest's folder, the manifest's cells (UTF-8, and the ANSI
code page 1252 where a cell is not UTF-8), and the files of hgrvet-check,
hgrvet-convert and hgrvet-calibrate. Łódź is outside code page 1252, so only
the wide calls reach it. Every row runs in a fresh folder and must end with
its exit status and exactly the file names it expects, looked at on the Linux
side of wine's drive Z:, where wine keeps a name's characters as UTF-8; a
batch row's output must also be byte-identical to hgrvet.exe's own output for
the same answers.

    windows_names.py EXE_DIR SOURCE_DIR SCRATCH_DIR

EXE_DIR holds hgrvet.exe and the companion .exe files; WINE names the wine
command (default: wine), whose environment (WINEPREFIX and the rest) the
caller has set.
"""
import fcntl
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import termios
import time

from program_tables import Tally, folders

JURGEN = "J\u00fcrgen"
LODZ = "\u0141\u00f3d\u017a"
MULLER = "M\u00fcller"
WINE = os.environ.get("WINE", "wine")
STATION = ["--name", "TEMPS ONLY", "--lat", "40:35:12", "--elev", "1500ft"]
PROGRAMS = ["hgrvet", "hgrvet-calibrate", "hgrvet-check", "hgrvet-convert", "hgrvet-summary", "hgrvet-batch"]


def win(path):
    """A Linux path as the Windows programs see it: drive Z: is the root."""
    return "Z:" + path.replace("/", "\\")


def run(exe, args, cwd, temp=None):
    """EXE ARGS under wine in `cwd`, with TEMP and TMP set when `temp` is
    given (wine sets them from its prefix, so they are set in cmd.exe before
    the program starts; `temp` and the program's words hold no blank):
    (exit status, standard output and error as text)."""
    if temp is None:
        command = [WINE, exe] + args
    else:
        command = [WINE, "cmd.exe", "/c", "set", "TEMP=" + win(temp), "&&", "set", "TMP=" + win(temp), "&&",
                   win(exe)] + args
    r = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=300)
    return r.returncode, (r.stdout + r.stderr).decode("utf-8", "replace")


def run_on_console(exe, args, cwd, typed=b"", code_page=None, type_after=1.0):
    """EXE ARGS under wine with a console: standard input, output and error on
    a pseudo-terminal 250 columns wide, which wine's console host serves as a
    Windows console and renders in UTF-8, `typed` (UTF-8) typed at it, and its
    code page set first with chcp when given. (exit status, the text shown with
    the console host's control sequences and line ends taken out)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 250, 0, 0))
    command = [WINE, exe] + args
    if code_page is not None:
        command = [WINE, "cmd.exe", "/c", "chcp", str(code_page), "&", win(exe)] + args
    p = subprocess.Popen(command, cwd=cwd, stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
    os.close(slave)
    if typed:
        time.sleep(type_after)  # the console host up; what is typed before the read waits for it
        os.write(master, typed)
    shown, deadline, quiet_since = b"", time.monotonic() + 300, None
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.2)
        chunk = b""
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal's last writer has gone
                chunk = b""
            shown += chunk
        if chunk:
            quiet_since = None
        elif p.poll() is not None:
            quiet_since = quiet_since or time.monotonic()
            if time.monotonic() - quiet_since > 0.5:
                break
    if p.poll() is None:
        p.kill()
    status = p.wait()
    os.close(master)
    text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07", b"", shown)
    return status, text.replace(b"\r", b"").replace(b"\n", b"").decode("utf-8", "replace")


def listing(folder):
    """Every name under `folder`, with its path from there, folders marked with a slash."""
    names = []
    for root, dirs, files in os.walk(folder):
        rel = os.path.relpath(root, folder)
        for d in dirs:
            names.append(os.path.normpath(os.path.join(rel, d)) + "/")
        for f in files:
            names.append(os.path.normpath(os.path.join(rel, f)))
    return sorted(names)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Names:
    """The table's fixtures and its rows."""

    def __init__(self, exe_dir, source, scratch):
        self.exe_dir, self.source, self.scratch = exe_dir, source, scratch
        self.coef = read(os.path.join(source, "examples", "COEFHGRV.DAT"))
        self.daily = read(os.path.join(source, "examples", "daily.txt"))
        self.temps = read(os.path.join(source, "tests", "tools", "fixtures", "temps.csv"))
        self.weather = read(os.path.join(source, "examples", "north_valley.csv"))
        self.reference = None

    def exe(self, name):
        return os.path.join(self.exe_dir, name + ".exe")

    def hgrvet_output(self):
        """hgrvet.exe's output for station 1 of the example's daily file, run by
        hand in a folder of plain ASCII names: what every batch row must write."""
        if self.reference is None:
            folder = os.path.join(self.scratch, "reference")
            write(os.path.join(folder, "COEFHGRV.DAT"), self.coef)
            write(os.path.join(folder, "daily.txt"), self.daily)
            write(os.path.join(folder, "answers.txt"), b"1\ndaily.txt\nresult.txt\n")
            with open(os.path.join(folder, "answers.txt"), "rb") as answers:
                subprocess.run([WINE, self.exe("hgrvet")], cwd=folder, stdin=answers, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=300)
            result = os.path.join(folder, "result.txt")
            self.reference = read(result) if os.path.exists(result) else b""
        return self.reference

    def batch(self, folder, manifest_folder, cells, outputs, install=None, temp=None, encoding="utf-8", bom=False,
              manifest_name="stations.csv"):
        """A batch of one row a cell pair: the manifest `manifest_name` (in
        `encoding`, after a byte-order mark when `bom`) and the inputs it names
        in `manifest_folder`,
        run by hgrvet-batch installed in `install` (else the build's) with TEMP
        at `temp`: (status, text, the output files' bytes)."""
        if install is not None:
            os.makedirs(install)
            for name in ("hgrvet", "hgrvet-batch"):
                shutil.copy(self.exe(name), install)
        if temp is not None:
            os.makedirs(temp)
        write(os.path.join(manifest_folder, "COEFHGRV.DAT"), self.coef)
        text = "station,input,output\r\n"
        for daily, out in cells:
            write(os.path.join(manifest_folder, daily), self.daily)
            text += "1,%s,%s\r\n" % (daily, out)
        manifest = os.path.join(manifest_folder, manifest_name)
        write(manifest, (b"\xef\xbb\xbf" if bom else b"") + text.encode(encoding))
        program = os.path.join(install, "hgrvet-batch.exe") if install else self.exe("hgrvet-batch")
        status, said = run(program, [win(manifest), "-j", "2"], folder, temp)
        made = {o: read(os.path.join(manifest_folder, o)) for o in outputs if os.path.exists(os.path.join(manifest_folder, o))}
        return status, said, made

    def rows(self):
        """(row name, function of its fresh folder giving the problems found)."""
        rows = []
        for place in (JURGEN, LODZ):
            rows.append(("batch installed in " + place, self.row_install(place)))
            rows.append(("batch with TEMP in " + place, self.row_temp(place)))
            rows.append(("batch manifest in " + place, self.row_manifest_folder(place)))
        rows.append(("batch cells in UTF-8", self.row_cells(
            [(MULLER + ".txt", LODZ + " result.txt"), (LODZ + ".txt", JURGEN + " result.txt")], "utf-8", True,
            LODZ + " stations.csv")))
        rows.append(("batch cells in code page 1252", self.row_cells(
            [(MULLER + " 1252.txt", MULLER + " result 1252.txt")], "cp1252", False, "stations.csv")))
        for place in (JURGEN, LODZ):
            rows.append(("check of a file in " + place, self.row_check(place)))
        rows.append(("a console shows a message naming " + LODZ + " and " + MULLER, self.row_console()))
        for code_page in (437, 850, 1252, 65001):
            rows.append(("hgrvet takes names typed at a console in code page %d" % code_page,
                         self.row_typed_names(code_page)))
        rows.append(("convert in " + LODZ, self.row_convert()))
        rows.append(("calibrate in " + JURGEN + " and " + LODZ, self.row_calibrate()))
        for program in PROGRAMS:
            rows.append(("/? of " + program, self.row_slash_help(program)))
        rows.append(("device names refused as outputs", self.row_device_names()))
        for program in PROGRAMS[1:]:
            rows.append((program + " started from Explorer keeps its usage until Enter", self.row_own_console(program)))
        rows.append(("from a console window a companion without arguments does not wait", self.row_shared_console()))
        return rows

    # ---------------------------------------------------------------- checks
    def expect_batch(self, result, folder, names, outputs, rows_done):
        status, said, made = result
        problems = []
        if status != 0:
            problems.append("exit status %d: %s" % (status, said.strip()))
        if ("%d %s: %d done, 0 failed" % (rows_done, "row" if rows_done == 1 else "rows", rows_done)) not in said:
            problems.append("the table does not say every row is done:\n" + said.strip())
        # The state folder holds the run's journal and each row's record of
        # what its output was made from.
        state = [n for n in names if n.endswith(".hgrvet-batch/")]
        names = names + [state[0] + "journal-1.csv"] + [state[0] + "row-%d.made" % r for r in range(1, rows_done + 1)]
        problems += self.expect_names(folder, names)
        reference = self.hgrvet_output()
        for o in outputs:
            if made.get(o) != reference:
                problems.append("%s: %s" % (o, "missing" if o not in made else "not hgrvet's output for the row"))
        return problems

    @staticmethod
    def expect_names(folder, names):
        got = listing(folder)
        want = sorted(names)
        if got == want:
            return []
        return ["the names in %s:\n    got  %s\n    want %s" % (folder, got, want)]

    # ---------------------------------------------------------------- rows
    def row_install(self, place):
        def row(folder):
            install = os.path.join(folder, "Users", place, "Downloads", "hgrvet")
            work = os.path.join(folder, "work")
            result = self.batch(folder, work, [("daily.txt", "out.txt")], ["out.txt"], install=install)
            return self.expect_batch(result, work, ["COEFHGRV.DAT", "daily.txt", "stations.csv", "out.txt",
                                                    "stations.csv.hgrvet-batch/"], ["out.txt"], 1)
        return row

    def row_temp(self, place):
        def row(folder):
            temp = os.path.join(folder, "Users", place, "Temp")
            work = os.path.join(folder, "work")
            result = self.batch(folder, work, [("daily.txt", "out.txt")], ["out.txt"], temp=temp)
            # The batch's working folders in TEMP are gone again.
            return self.expect_batch(result, work, ["COEFHGRV.DAT", "daily.txt", "stations.csv", "out.txt",
                                                    "stations.csv.hgrvet-batch/"], ["out.txt"], 1) + \
                self.expect_names(temp, [])
        return row

    def row_manifest_folder(self, place):
        def row(folder):
            work = os.path.join(folder, place)
            os.makedirs(os.path.join(work, "out"))
            result = self.batch(folder, work, [("daily.txt", "out/one.txt")], ["out/one.txt"])
            return self.expect_batch(result, work, ["COEFHGRV.DAT", "daily.txt", "stations.csv", "out/",
                                                    "out/one.txt", "stations.csv.hgrvet-batch/"], ["out/one.txt"], 1)
        return row

    def row_cells(self, cells, encoding, bom, manifest):
        """The manifest's cells name the inputs and outputs, the manifest (named
        `manifest`, its state folder beside it) saved in `encoding` (with Excel's
        byte-order mark of "CSV UTF-8" when `bom`); the files on disk are the
        characters the cells stand for."""
        def row(folder):
            work = os.path.join(folder, "work")
            outputs = [o for _, o in cells]
            result = self.batch(folder, work, cells, outputs, encoding=encoding, bom=bom, manifest_name=manifest)
            return self.expect_batch(result, work, ["COEFHGRV.DAT", manifest, manifest + ".hgrvet-batch/"] +
                                     [i for i, _ in cells] + outputs, outputs, len(cells))
        return row

    def row_check(self, place):
        def row(folder):
            work = os.path.join(folder, place)
            daily = os.path.join(work, MULLER + " daily.txt")
            write(daily, self.daily)
            status, said = run(self.exe("hgrvet-check"), [win(daily)], folder)
            problems = []
            want = win(daily) + ": no problems found: hgrvet will read"
            if status != 0 or not said.startswith(want):
                problems.append("exit status %d, said %r; want status 0 and %r" % (status, said.strip(), want))
            return problems + self.expect_names(work, [MULLER + " daily.txt"])
        return row

    def row_console(self):
        def row(folder):
            # The console's own code page (437 here) cannot spell Łódź: the
            # message reaches it as characters, not as UTF-8 bytes read as 437.
            daily = win(os.path.join(folder, LODZ, MULLER + " nosuch.txt"))
            os.makedirs(os.path.join(folder, LODZ))
            status, shown = run_on_console(self.exe("hgrvet-check"), [daily], folder)
            want = "hgrvet-check: " + daily + ": no such daily input file"
            # Where the console host moves its cursor over blanks instead of
            # writing them, only the characters can be compared.
            if status != 1 or want.replace(" ", "") not in shown.replace(" ", ""):
                return ["exit status %d, the console showed %r; want status 1 and %r" % (status, shown, want)]
            return self.expect_names(folder, [LODZ + "/"])
        return row

    def row_typed_names(self, code_page):
        """hgrvet.exe's answers typed at a console whose code page spells
        neither Łódź nor 東京 (but 65001): the input and output named are the
        files used, not a look-alike of the code page (Lódz.txt, a different
        file, is not read; Lódz Bericht.txt, an unrelated file, is left as it
        was), and the echo shows the output's name as typed."""
        def row(folder):
            write(os.path.join(folder, "COEFHGRV.DAT"), self.coef)
            write(os.path.join(folder, LODZ + ".txt"), self.daily)
            write(os.path.join(folder, "L\u00f3dz.txt"), b"NOT THIS FILE\r\n")
            write(os.path.join(folder, "L\u00f3dz Bericht.txt"), b"unrelated\r\n")
            out = LODZ + " Bericht \u6771\u4eac.txt"
            typed = ("1\r'%s.txt'\r'%s'\r\r" % (LODZ, out)).encode()
            status, shown = run_on_console(self.exe("hgrvet"), [], folder, typed, code_page)
            problems = []
            if status != 0:
                problems.append("exit status %d, the console showed %r" % (status, shown[-600:]))
            if ("The Output file is:" + out).replace(" ", "") not in shown.replace(" ", ""):
                problems.append("the echo does not show %r: %r" % (out, shown[-600:]))
            made = os.path.join(folder, out)
            if not os.path.exists(made) or read(made) != self.hgrvet_output():
                problems.append("%s is not hgrvet's output for %s.txt" % (out, LODZ))
            if read(os.path.join(folder, "L\u00f3dz Bericht.txt")) != b"unrelated\r\n":
                problems.append("the unrelated L\u00f3dz Bericht.txt was changed")
            return problems + self.expect_names(folder, ["COEFHGRV.DAT", LODZ + ".txt", "L\u00f3dz.txt",
                                                         "L\u00f3dz Bericht.txt", out])
        return row

    def row_convert(self):
        def row(folder):
            work = os.path.join(folder, LODZ)
            write(os.path.join(work, MULLER + " temps.csv"), self.temps)
            out = os.path.join(work, JURGEN + " daily.txt")
            status, said = run(self.exe("hgrvet-convert"), [win(os.path.join(work, MULLER + " temps.csv"))] +
                               STATION + ["-o", win(out)], folder)
            problems = []
            if status != 0 or ("Wrote " + win(out) + ": 1991 to 1992, 731 days") not in said:
                problems.append("exit status %d: %s" % (status, said.strip()))
            return problems + self.expect_names(work, [MULLER + " temps.csv", JURGEN + " daily.txt"])
        return row

    def row_slash_help(self, program):
        """cmd's /? is --help: the same text, status 0, no file made (hgrvet
        would otherwise make COEFHGRV.DAT in an empty folder), the examples in
        cmd's syntax (no printf, no backslash continuations)."""
        def row(folder):
            problems = []
            texts = {}
            for word in ("/?", "--help"):
                status, said = run(self.exe(program), [word], folder)
                texts[word] = said
                if status != 0:
                    problems.append("%s: exit status %d: %s" % (word, status, said.strip()[:200]))
            if texts["/?"] != texts["--help"]:
                problems.append("/? is not the text of --help")
            text = texts["/?"]
            if not text.startswith("Usage: " + program):
                problems.append("no usage line: " + text[:80])
            for line in text.splitlines():
                if line.endswith(" \\") or "printf" in line:
                    problems.append("not cmd's syntax: " + line)
            if program == "hgrvet" and "type answers.txt | hgrvet" not in text:
                problems.append("no scripted run in cmd's syntax")
            if program in ("hgrvet-calibrate", "hgrvet-convert") and not any(
                    line.endswith(" ^") for line in text.splitlines()):
                problems.append("no example continued with ^")
            return problems + self.expect_names(folder, [])
        return row

    def row_own_console(self, program):
        """A companion started with a console of its own (as a double-click in
        Explorer starts it) and no arguments shows its usage and waits for
        Enter before its window closes; then ends with the usage status."""
        def row(folder):
            t0 = time.monotonic()
            status, shown = run_on_console(self.exe(program), [], folder, b"\r", type_after=2.0)
            problems = []
            if time.monotonic() - t0 < 2.0:
                problems.append("ended before Enter was pressed")
            if status != 2 or "Usage: " + program not in shown or "Press Enter to Continue." not in shown:
                problems.append("exit status %d, the console showed %r" % (status, shown[-300:]))
            return problems + self.expect_names(folder, [])
        return row

    def row_shared_console(self):
        """Started from cmd (another process on the console), no argument is
        the usage error at once, without a wait."""
        def row(folder):
            status, shown = run_on_console(self.exe("hgrvet-check"), [], folder, code_page=437)
            if status != 2 or "hgrvet-check: no daily input file named" not in shown or \
                    "Press Enter" in shown:
                return ["exit status %d, the console showed %r" % (status, shown[-300:])]
            return self.expect_names(folder, [])
        return row

    def row_device_names(self):
        """An output whose last part is a device name is refused with status 2,
        naming it, and nothing changes in the folder."""
        def row(folder):
            write(os.path.join(folder, "temps.csv"), self.temps)
            write(os.path.join(folder, "weather.csv"), self.weather)
            problems = []
            calibrate = ["--name", "NORTH VALLEY NEW", "--lat", "40:35:12", "--elev", "1500ft", "--wind-height", "3"]
            for program, args, name in (
                    ("hgrvet-convert", ["temps.csv"] + STATION + ["-o", "aux.txt"], "aux.txt"),
                    ("hgrvet-convert", ["temps.csv"] + STATION + ["-o", "sub\\Con .dat"], "sub\\Con .dat"),
                    ("hgrvet-calibrate", calibrate + ["--chart", "COM1.svg", "weather.csv"], "COM1.svg"),
                    ("hgrvet-calibrate", calibrate + ["--qc-report", "nul", "weather.csv"], "nul")):
                status, said = run(self.exe(program), args, folder)
                if status != 2 or (name + ": is a Windows device name") not in said:
                    problems.append("%s %s: exit status %d: %s" % (program, name, status, said.strip()[:300]))
            return problems + self.expect_names(folder, ["temps.csv", "weather.csv"])
        return row

    def row_calibrate(self):
        def row(folder):
            # Run in a folder under Jürgen, with relative names, the outputs in
            # a folder Łódź beside the weather file.
            work = os.path.join(folder, JURGEN)
            write(os.path.join(work, LODZ + " weather.csv"), self.weather)
            write(os.path.join(work, LODZ, "COEFHGRV.DAT"), self.coef)
            status, said = run(self.exe("hgrvet-calibrate"),
                               ["--name", "NORTH VALLEY NEW", "--lat", "40:35:12", "--elev", "1500ft",
                                "--wind-height", "3", "--export-daily", LODZ + "\\" + MULLER + ".DAT",
                                "--chart", LODZ + "\\" + MULLER + ".svg", "--into", LODZ + "\\COEFHGRV.DAT",
                                "--station", "15", LODZ + " weather.csv"], work)
            problems = []
            if status != 0:
                problems.append("exit status %d: %s" % (status, said.strip()))
            problems += self.expect_names(work, [LODZ + " weather.csv", LODZ + "/", LODZ + "/COEFHGRV.DAT",
                                                 LODZ + "/" + MULLER + ".DAT", LODZ + "/" + MULLER + ".svg"])
            if read(os.path.join(work, LODZ, "COEFHGRV.DAT")) == self.coef:
                problems.append("the coefficient file was not changed")
            elif status == 0:
                problems += self.expect_read_back(folder, work, LODZ + "\\COEFHGRV.DAT", 15)
            return problems
        return row

    def expect_read_back(self, folder, work, name, station):
        """The coefficient file --into wrote, listed as hgrvet's own READs take
        it (--list): block `station` holds the two rows written in the file,
        every other block what the example file's does."""
        write(os.path.join(folder, "original.DAT"), self.coef)
        exe = self.exe("hgrvet-calibrate")
        was_status, was = run(exe, ["--list", "original.DAT"], folder)
        now_status, now = run(exe, ["--list", name], work)
        if was_status != 0 or now_status != 0:
            return ["--list of the file written: exit status %d: %s" % (now_status, now.strip())]
        was_rows, now_rows = was.splitlines()[2:], now.splitlines()[2:]
        file_rows = read(os.path.join(work, name.replace("\\", "/"))).decode("ascii").splitlines()
        problems = []
        if len(now_rows) != 30 or len(was_rows) != 30:
            return ["--list of the file written shows %d rows, not 30" % len(now_rows)]
        for i in range(30):
            block = i // 2 + 1
            if block != station:
                if now_rows[i] != was_rows[i]:
                    problems.append("block %d reads otherwise: %s" % (block, now_rows[i]))
                continue
            values = now_rows[i].split("ETrs" if i % 2 == 0 else "ETos")[1].split()
            written = file_rows[3 * (station - 1) + 1 + i % 2].split()
            if [float(v) for v in values] != [float(v) for v in written]:
                problems.append("block %d reads %s, the file holds %s" % (block, values, written))
        return problems


def main():
    args = folders(sys.argv, 3, __doc__)
    if args is None:
        return 2
    exe_dir, source, scratch = args
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    table = Names(exe_dir, source, scratch)
    tally = Tally()
    for i, (name, row) in enumerate(table.rows()):
        folder = os.path.join(scratch, "row-%d" % (i + 1))
        os.makedirs(folder)
        t0 = time.monotonic()
        try:
            problems = row(folder)
        except (OSError, subprocess.SubprocessError) as e:
            problems = ["%s: %s" % (type(e).__name__, e)]
        tally.add(name, problems)
        if not problems:
            print("ok   %s (%.2f s)" % (name, time.monotonic() - t0))
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
