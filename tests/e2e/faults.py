#!/usr/bin/env python3
"""hgrvet under faults that the case folders cannot set up: closed standard
streams, a request to stop while the run waits for input, a file-size limit
met by the final write, output to a FIFO and to a device, an address-space
limit met by an endless input record, console output that cannot be written,
and standard input that cannot be read.

  faults.py --program PATH SCENARIO...     (--list names the scenarios)

Every scenario runs the real program in a fresh folder and checks its exit,
its standard streams, that COEFHGRV.DAT and the daily input are byte for byte
unchanged, and what the output file holds. Expected bytes come from the
reviewed case folders under cases/ (the same job run without the fault),
cut or joined as the fault's rule says. A scenario that the build cannot
carry (an address-space limit under a sanitizer) exits 77, which CTest counts
as skipped.
"""
import argparse
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "cases")
FIXTURES = os.path.join(HERE, "fixtures")
SKIP = 77

ANSWERS = b"1\ndaily.txt\nout.txt\n"
CLOSING = b"Program Completed\nPress Enter to Continue.\n"
# The statements the location lines name: the daily READ and the STOP.
DAILY_READ_LINE = 63
STOP_LINE = 81


def read(path):
    with open(path, "rb") as f:
        return f.read()


def case_file(case, name):
    return read(os.path.join(CASES, case, "expect", name))


# The one-year job (station 1, the fixture daily file, out.txt): its output
# file and console text as reviewed in cases/one-year.
FULL_OUT = case_file("one-year", "files/out.txt")
FULL_STDOUT = case_file("one-year", "stdout")
OUT_LINES = FULL_OUT.splitlines(keepends=True)
HEADER_LINES = 2  # station name and ETrs coefficients


def stdout_naming(output_name):
    """The one-year console text with another output file name echoed (an 80-character field)."""
    field = lambda name: b"  " + name + b" " * (80 - len(name))
    return FULL_STDOUT.replace(field(b"out.txt") + b"\n", field(output_name) + b"\n")


def location(line):
    return b" Error occurs at or near line %d of _MAIN__   \n" % line


def old_output():
    """A longer output file of an earlier run, which the new run must replace."""
    return b"".join(b"OLD %05d old output line that must not survive\r\n" % i for i in range(600))


class Failed(Exception):
    pass


def expect(what, actual, want):
    if actual != want:
        if isinstance(want, bytes):
            want, actual = want[-600:], actual[-600:]
        raise Failed("%s differs\n--- expected\n%r\n--- actual\n%r" % (what, want, actual))


class Folder:
    """A fresh run folder with the coefficient file and the daily input."""

    def __init__(self, daily=None):
        self.path = tempfile.mkdtemp(prefix="hgrvet-faults-")
        shutil.copy(os.path.join(FIXTURES, "COEFHGRV.DAT"), self.file("COEFHGRV.DAT"))
        if daily is None:
            shutil.copy(os.path.join(FIXTURES, "daily.txt"), self.file("daily.txt"))
        self.coef = read(self.file("COEFHGRV.DAT"))
        self.daily = read(self.file("daily.txt")) if os.path.isfile(self.file("daily.txt")) else None

    def file(self, name):
        return os.path.join(self.path, name)

    def check_inputs_unchanged(self):
        expect("COEFHGRV.DAT", read(self.file("COEFHGRV.DAT")), self.coef)
        if self.daily is not None:
            expect("daily.txt", read(self.file("daily.txt")), self.daily)

    def check_files(self, names):
        left = sorted(os.listdir(self.path))
        if left != sorted(names):
            raise Failed("the folder holds %s, expected %s" % (left, sorted(names)))

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def run(program, folder, stdin=b"", preexec=None, stdout=subprocess.PIPE, stderr=subprocess.PIPE):
    def child():
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(sig, signal.SIG_DFL)
        if preexec is not None:
            preexec()

    p = subprocess.Popen(program, cwd=folder.path, stdin=subprocess.PIPE if stdin is not None else None,
                         stdout=stdout, stderr=stderr, preexec_fn=child)
    out, err = p.communicate(stdin, timeout=120)
    return p.returncode, out or b"", err or b""


# ---------------------------------------------------------------- closed streams
# A closed descriptor 0, 1 or 2 must behave as the null device there: the
# reviewed case, rerun with that stream closed, leaves the same files, the
# same other streams and the same status. Were the stream left closed, the
# coefficient file would be opened on it and the console text written over
# it, or its lines read as the answers: behind the station table it holds
# more than a block of lines "1", which a console READ must never see.
COEF_TAIL = b"1\n" * 40000


def closed_stream_scenario(case, fd):
    def scenario(program):
        folder = Folder()
        try:
            if fd == 0:
                with open(folder.file("COEFHGRV.DAT"), "ab") as f:
                    f.write(COEF_TAIL)
                folder.coef = read(folder.file("COEFHGRV.DAT"))
            cdir = os.path.join(CASES, case)
            if os.path.isdir(os.path.join(cdir, "in")):
                shutil.copytree(os.path.join(cdir, "in"), folder.path, dirs_exist_ok=True)
                folder.daily = read(folder.file("daily.txt"))
            stdin = read(os.path.join(cdir, "stdin")) if os.path.exists(os.path.join(cdir, "stdin")) else b""
            if fd == 0 and stdin:
                raise Failed("a closed standard input stands for an empty one: the case must have none")
            status, out, err = run(program, folder, stdin=None if fd == 0 else stdin, preexec=lambda: os.close(fd),
                                   stdout=None if fd == 1 else subprocess.PIPE,
                                   stderr=None if fd == 2 else subprocess.PIPE)
            expect("status", status, int(case_file(case, "status")))
            if fd != 1:
                expect("stdout", out, case_file(case, "stdout"))
            if fd != 2:
                expect("stderr", err, case_file(case, "stderr"))
            folder.check_inputs_unchanged()
            exp_files = os.path.join(cdir, "expect", "files")
            names = ["COEFHGRV.DAT", "daily.txt"]
            if os.path.isdir(exp_files):
                for name in os.listdir(exp_files):
                    expect(name, read(folder.file(name)), read(os.path.join(exp_files, name)))
                    names.append(name)
            folder.check_files(set(names))
        finally:
            folder.remove()

    return scenario


# ---------------------------------------------------------------- requests to stop
# The daily input is a FIFO fed with the header and the first 300 days. Once
# the program has drained it and sleeps in its read of day 301, the signal
# comes. Those days' records are more than one block: the first block is in
# the file, the rest still in the buffer. The output file then holds the two
# header lines and exactly those 300 days, and nothing of the longer old
# file; the process ends by the signal, without closing lines.
DAYS_FED = 300


# The number of the read system call, by machine.
READ_SYSCALL = {"x86_64": 0, "aarch64": 63, "riscv64": 63, "i686": 3, "i386": 3}


def waits_in_read(pid, path):
    """True when the process sleeps in a read of the file at path. The kernel
    shows the system call a sleeping process is in, with its arguments; where
    it does not (no /proc/PID/syscall, an unknown machine), a sleeping process
    whose input is drained stands in."""
    import platform
    number = READ_SYSCALL.get(platform.machine())
    try:
        with open("/proc/%d/syscall" % pid) as f:
            words = f.read().split()
    except OSError:
        words = None
    if number is None or not words:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "S"
    if words[0] != str(number) or len(words) < 2:
        return False  # running, or in another call
    try:
        return os.readlink("/proc/%d/fd/%d" % (pid, int(words[1], 16))) == os.path.realpath(path)
    except OSError:
        return False


def bytes_waiting(fd):
    import fcntl
    import termios
    import array
    buf = array.array("i", [0])
    fcntl.ioctl(fd, termios.FIONREAD, buf)
    return buf[0]


def stop_scenario(sig):
    def scenario(program):
        folder = Folder(daily=False)
        try:
            fifo = folder.file("daily.txt")
            os.mkfifo(fifo)
            with open(folder.file("out.txt"), "wb") as f:
                f.write(old_output())
            daily = read(os.path.join(FIXTURES, "daily.txt")).splitlines(keepends=True)
            feed = b"".join(daily[:3 + DAYS_FED])
            # Our end of the FIFO, opened without waiting for the program's.
            w = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)
            os.write(w, feed)
            stdout_path = folder.file("stdout.log")
            with open(stdout_path, "wb") as so:
                def child():
                    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                        signal.signal(s, signal.SIG_DFL)
                    os.close(w)

                p = subprocess.Popen(program, cwd=folder.path, stdin=subprocess.PIPE, stdout=so,
                                     stderr=subprocess.PIPE, preexec_fn=child)
                p.stdin.write(ANSWERS)
                p.stdin.close()
                deadline = time.monotonic() + 60
                while not (bytes_waiting(w) == 0 and waits_in_read(p.pid, fifo)):
                    if p.poll() is not None or time.monotonic() > deadline:
                        raise Failed("the program did not wait for day %d (status %s)" % (DAYS_FED + 1, p.poll()))
                    time.sleep(0.005)
                p.send_signal(sig)
                err = p.stderr.read()
                status = p.wait(timeout=60)
            os.close(w)
            expect("status", status, -sig)
            expect("stderr", err, b"")
            # The console text of the whole job: nothing is written to the
            # console during the day loop, and the pending line feed ends it.
            expect("stdout", read(stdout_path), FULL_STDOUT)
            expect("out.txt", read(folder.file("out.txt")), b"".join(OUT_LINES[:HEADER_LINES + DAYS_FED]))
            if not stat.S_ISFIFO(os.stat(fifo).st_mode):
                raise Failed("the daily FIFO was replaced")
            folder.check_inputs_unchanged()
            folder.check_files({"COEFHGRV.DAT", "daily.txt", "out.txt", "stdout.log"})
        finally:
            folder.remove()

    return scenario


# ---------------------------------------------------------------- a full disk at close
# A file-size limit of 10000 bytes stands for the full disk: the final write
# of the buffered records stops there. The file keeps the complete records
# that fit and nothing after them (neither the cut record nor the old tail);
# 0022 names the write, the location is the STOP, status 12.
FILE_LIMIT = 10000


def full_disk_at_close(program):
    folder = Folder()
    try:
        with open(folder.file("out.txt"), "wb") as f:
            f.write(old_output())
        if len(old_output()) <= FILE_LIMIT or len(FULL_OUT) <= FILE_LIMIT:
            raise Failed("the limit must fall inside the new output and the old file")

        def limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_LIMIT, FILE_LIMIT))

        status, out, err = run(program, folder, stdin=ANSWERS, preexec=limit)
        kept, size = [], 0
        for line in OUT_LINES:
            if size + len(line) > FILE_LIMIT:
                break
            kept.append(line)
            size += len(line)
        expect("status", status, 12)
        expect("stdout", out, FULL_STDOUT)
        expect("stderr", err, b"File too large (write, errno=27, unit=15).\n" + location(STOP_LINE) + CLOSING)
        expect("out.txt", read(folder.file("out.txt")), b"".join(kept))
        folder.check_inputs_unchanged()
        folder.check_files({"COEFHGRV.DAT", "daily.txt", "out.txt"})
    finally:
        folder.remove()


# ---------------------------------------------------------------- pipes and devices
# A FIFO with a reader, and the null device, take the output file's records
# and are neither sought nor cut: the run ends normally.
def output_to_fifo(program):
    folder = Folder()
    try:
        fifo = folder.file("out.txt")
        os.mkfifo(fifo)
        r = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        status, out, err = run(program, folder, stdin=ANSWERS)
        got = b""
        while True:
            try:
                chunk = os.read(r, 65536)
            except BlockingIOError:
                break
            if not chunk:
                break
            got += chunk
        os.close(r)
        expect("status", status, 0)
        expect("stdout", out, FULL_STDOUT)
        expect("stderr", err, CLOSING)
        expect("what the FIFO carried", got, FULL_OUT)
        folder.check_inputs_unchanged()
        folder.check_files({"COEFHGRV.DAT", "daily.txt", "out.txt"})
    finally:
        folder.remove()


def output_to_null_device(program):
    folder = Folder()
    try:
        status, out, err = run(program, folder, stdin=b"1\ndaily.txt\n'/dev/null'\n")
        expect("status", status, 0)
        expect("stdout", out, stdout_naming(b"/dev/null"))
        expect("stderr", err, CLOSING)
        folder.check_inputs_unchanged()
        folder.check_files({"COEFHGRV.DAT", "daily.txt"})
    finally:
        folder.remove()


# ---------------------------------------------------------------- memory
# The daily input holds the header and 300 days, then a 192 MiB hole (NUL
# bytes, no line feed): an endless record. Under a 256 MiB address space the
# record cannot be held. The run ends at level U with the memory message:
# the 300 days are in the output file, the old tail is cut, the closing
# lines follow, status 16.
HOLE = 192 << 20
ADDRESS_SPACE = 256 << 20


def endless_record(program, sanitized):
    if sanitized:
        print("SKIP endless-record: a sanitizer's shadow memory needs more address space than the limit")
        return SKIP
    folder = Folder(daily=False)
    try:
        daily = read(os.path.join(FIXTURES, "daily.txt")).splitlines(keepends=True)
        head = b"".join(daily[:3 + DAYS_FED])
        with open(folder.file("daily.txt"), "wb") as f:
            f.write(head)
            f.truncate(len(head) + HOLE)
        with open(folder.file("out.txt"), "wb") as f:
            f.write(old_output())
        folder.coef = read(folder.file("COEFHGRV.DAT"))

        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))

        status, out, err = run(program, folder, stdin=ANSWERS, preexec=limit)
        expect("status", status, 16)
        expect("stdout", out, FULL_STDOUT)
        expect("stderr", err, b"Not enough memory to hold an input record (unit= 1).\n" + location(DAILY_READ_LINE)
               + CLOSING)
        expect("out.txt", read(folder.file("out.txt")), b"".join(OUT_LINES[:HEADER_LINES + DAYS_FED]))
        expect("COEFHGRV.DAT", read(folder.file("COEFHGRV.DAT")), folder.coef)
        with open(folder.file("daily.txt"), "rb") as f:
            expect("daily.txt head", f.read(len(head)), head)
            left, zeros = HOLE, bytes(1 << 20)
            while left:
                expect("daily.txt hole", f.read(1 << 20), zeros)
                left -= 1 << 20
            expect("daily.txt end", f.read(), b"")
        folder.check_files({"COEFHGRV.DAT", "daily.txt", "out.txt"})
    finally:
        folder.remove()
    return 0


# ---------------------------------------------------------------- console faults
# Console output that cannot be written is 0022 on unit 6 at the first
# console WRITE (the introduction, line 15); standard error still gets the
# diagnostic and the closing lines. A broken pipe with SIGPIPE at its default
# still ends the process by SIGPIPE.
INTRO_LINE = 15


def console_on_full_device(program):
    folder = Folder()
    try:
        with open("/dev/full", "wb") as full:
            status, _, err = run(program, folder, stdin=ANSWERS, stdout=full)
        expect("status", status, 12)
        expect("stderr", err, b"No space left on device (write, errno=28, unit= 6).\n" + location(INTRO_LINE)
               + CLOSING)
        folder.check_inputs_unchanged()
        folder.check_files({"COEFHGRV.DAT", "daily.txt"})
    finally:
        folder.remove()


def console_on_closed_pipe(sigpipe_ignored):
    def scenario(program):
        folder = Folder()
        try:
            r, w = os.pipe()
            os.close(r)

            def child():
                if sigpipe_ignored:
                    signal.signal(signal.SIGPIPE, signal.SIG_IGN)

            status, _, err = run(program, folder, stdin=ANSWERS, stdout=w, preexec=child)
            os.close(w)
            if sigpipe_ignored:
                expect("status", status, 12)
                expect("stderr", err, b"Broken pipe (write, errno=32, unit= 6).\n" + location(INTRO_LINE) + CLOSING)
            else:
                expect("status", status, -signal.SIGPIPE)
                expect("stderr", err, b"")
            folder.check_inputs_unchanged()
            folder.check_files({"COEFHGRV.DAT", "daily.txt"})
        finally:
            folder.remove()

    return scenario


# Standard input that is a directory: the station-number READ reports the
# system's own error, not a made-up one. The console text up to the question
# is that of cases/input-ends-at-first-question.
def stdin_is_a_directory(program):
    folder = Folder()
    try:
        fd = os.open(folder.path, os.O_RDONLY)
        p = subprocess.run(program, cwd=folder.path, stdin=fd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=120)
        os.close(fd)
        expect("status", p.returncode, 12)
        expect("stdout", p.stdout, case_file("input-ends-at-first-question", "stdout"))
        expect("stderr", p.stderr, b"Is a directory (read, errno=21, unit= 5).\n" + location(23) + CLOSING)
        folder.check_inputs_unchanged()
        folder.check_files({"COEFHGRV.DAT", "daily.txt"})
    finally:
        folder.remove()


SCENARIOS = {
    "closed-stdin": closed_stream_scenario("input-ends-at-first-question", 0),
    "closed-stdout": closed_stream_scenario("one-year", 1),
    "closed-stdout-diagnostic": closed_stream_scenario("one-day-short", 1),
    "closed-stderr": closed_stream_scenario("one-year", 2),
    "closed-stderr-diagnostic": closed_stream_scenario("one-day-short", 2),
    "sigint-while-waiting": stop_scenario(signal.SIGINT),
    "sigterm-while-waiting": stop_scenario(signal.SIGTERM),
    "sighup-while-waiting": stop_scenario(signal.SIGHUP),
    "full-disk-at-close": full_disk_at_close,
    "output-to-fifo": output_to_fifo,
    "output-to-null-device": output_to_null_device,
    "endless-record": None,  # takes the sanitizer flag; see main
    "console-on-full-device": console_on_full_device,
    "console-on-closed-pipe-sigpipe-ignored": console_on_closed_pipe(True),
    "console-on-closed-pipe": console_on_closed_pipe(False),
    "stdin-is-a-directory": stdin_is_a_directory,
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", help="the hgrvet binary")
    ap.add_argument("--sanitized", action="store_true", help="the binary is built with a sanitizer")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("scenarios", nargs="*")
    a = ap.parse_args()
    if a.list:
        print("\n".join(SCENARIOS))
        return 0
    program = [os.path.abspath(a.program)]
    outcome = 0
    for name in a.scenarios or list(SCENARIOS):
        try:
            if name == "endless-record":
                rc = endless_record(program, a.sanitized)
            else:
                rc = SCENARIOS[name](program)
            if rc == SKIP:
                outcome = outcome or SKIP
                continue
            print("PASS %s" % name)
        except Failed as e:
            print("FAIL %s\n%s" % (name, e))
            outcome = 1
    return outcome if outcome != SKIP or len(a.scenarios) == 1 else 0


if __name__ == "__main__":
    sys.exit(main())
