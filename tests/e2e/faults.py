#!/usr/bin/env python3
"""hgrvet under faults that the case folders cannot set up: closed standard
streams, a request to stop while the run waits for input or for a reader, a
file-size limit met by the final write and by a long run, output to a FIFO
and to a device, address-space limits, console output that cannot be
written, standard input that cannot be read, and an output file that is a
standard stream.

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
# The statements the location lines name: the daily READ, the daily WRITE,
# the OPEN of the output file and the STOP.
DAILY_READ_LINE = 63
DAILY_WRITE_LINE = 77
OPEN_OUTPUT_LINE = 29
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


def long_daily(years=100, first=1901):
    """A daily input of many years (366 days in years divisible by 4), for
    output far beyond one 64 KiB block."""
    lines = [b"LONG STATION (SAMPLE)", b"403512", b"1500.0 %d %d" % (first, first + years - 1)]
    for year in range(first, first + years):
        months = [31, 29 if year % 4 == 0 else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
        doy = 0
        for month, length in enumerate(months, start=1):
            for day in range(1, length + 1):
                doy += 1
                tmax = 40 + (doy * 7 + year) % 50
                lines.append(b"%d %d %d %d %.2f %.1f %.1f %.1f" % (year, month, day, doy, (doy % 9) / 10.0, tmax,
                                                                     tmax - 20, tmax - 10))
    return b"\n".join(lines) + b"\n"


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
        """daily: None for the fixture's daily input, False for none, or its bytes."""
        self.path = tempfile.mkdtemp(prefix="hgrvet-faults-")
        shutil.copy(os.path.join(FIXTURES, "COEFHGRV.DAT"), self.file("COEFHGRV.DAT"))
        if daily is None:
            shutil.copy(os.path.join(FIXTURES, "daily.txt"), self.file("daily.txt"))
        elif daily is not False:
            with open(self.file("daily.txt"), "wb") as f:
                f.write(daily)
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


def reference_run(program, daily):
    """The status, console text and output file of a job run without a fault,
    the whole of which a fault may only cut at a record end."""
    folder = Folder(daily=daily)
    try:
        status, out, err = run(program, folder, stdin=ANSWERS)
        if status != 0 or err != CLOSING:
            raise Failed("the job without a fault ended with %d: %r" % (status, err[-300:]))
        return out, read(folder.file("out.txt"))
    finally:
        folder.remove()


def complete_records(data, limit):
    """The records of data that end within its first limit bytes."""
    kept, size = [], 0
    for line in data.splitlines(keepends=True):
        if size + len(line) > limit:
            break
        kept.append(line)
        size += len(line)
    return b"".join(kept)


def stop_signals_at_default(then=None):
    """The child's start: the requests to stop at their default action (the
    test runner may ignore them), then `then`."""
    def child():
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(sig, signal.SIG_DFL)
        if then is not None:
            then()

    return child


def run(program, folder, stdin=b"", preexec=None, stdout=subprocess.PIPE, stderr=subprocess.PIPE):
    p = subprocess.Popen(program, cwd=folder.path, stdin=subprocess.PIPE if stdin is not None else None,
                         stdout=stdout, stderr=stderr, preexec_fn=stop_signals_at_default(preexec))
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


# The numbers of the system calls a scenario waits for, by machine.
SYSCALLS = {"x86_64": {"read": 0, "write": 1, "openat": 257}, "aarch64": {"read": 63, "write": 64, "openat": 56},
            "riscv64": {"read": 63, "write": 64, "openat": 56}, "i686": {"read": 3}, "i386": {"read": 3}}


def sleeping_call(pid, name):
    """The arguments of the named system call the process sleeps in (hex
    words), or None when it runs or sleeps in another. The kernel shows the
    call in /proc/PID/syscall; where it does not (no such file, an unknown
    machine), a sleeping process stands in, with no arguments."""
    import platform
    number = SYSCALLS.get(platform.machine(), {}).get(name)
    try:
        with open("/proc/%d/syscall" % pid) as f:
            words = f.read().split()
    except OSError:
        words = None
    if number is None or not words:
        try:
            with open("/proc/%d/stat" % pid) as f:
                return [] if f.read().rsplit(")", 1)[1].split()[0] == "S" else None
        except OSError:
            return None
    return words[1:] if words[0] == str(number) else None


def waits_in_read(pid, path):
    """True when the process sleeps in a read of the file at path (or, where
    the call's arguments cannot be seen, sleeps)."""
    args = sleeping_call(pid, "read")
    if args is None:
        return False
    if not args:
        return True
    try:
        return os.readlink("/proc/%d/fd/%d" % (pid, int(args[0], 16))) == os.path.realpath(path)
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
                p = subprocess.Popen(program, cwd=folder.path, stdin=subprocess.PIPE, stdout=so,
                                     stderr=subprocess.PIPE, preexec_fn=stop_signals_at_default(lambda: os.close(w)))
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


# The same limit met by a long run, with the file-size signal at its default
# action as a shell's `ulimit -f` leaves it: the signal must not end the
# process. The block write that meets the limit is 0022 at the daily WRITE;
# the file keeps the complete records within the limit and nothing of the
# older, longer file.
LONG_RUN_LIMIT = 100 * 1024


def file_limit_in_a_long_run(program):
    daily = long_daily()
    full_stdout, full_out = reference_run(program, daily)
    folder = Folder(daily=daily)
    try:
        with open(folder.file("out.txt"), "wb") as f:
            f.write(b"OLD " + b"x" * 298990 + b" old\r\n")
        if not (len(full_out) > LONG_RUN_LIMIT > 65536 and os.path.getsize(folder.file("out.txt")) > LONG_RUN_LIMIT):
            raise Failed("the limit must fall past the first block, inside the new output and the old file")

        def limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_FSIZE, (LONG_RUN_LIMIT, LONG_RUN_LIMIT))

        status, out, err = run(program, folder, stdin=ANSWERS, preexec=limit)
        expect("status", status, 12)
        expect("stderr", err, b"File too large (write, errno=27, unit=15).\n" + location(DAILY_WRITE_LINE) + CLOSING)
        expect("stdout", out, full_stdout)
        expect("out.txt", read(folder.file("out.txt")), complete_records(full_out, LONG_RUN_LIMIT))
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
        expect_whole_job_through_fifo(folder, status, out, err, got)
    finally:
        folder.remove()


def expect_whole_job_through_fifo(folder, status, out, err, got):
    expect("status", status, 0)
    expect("stdout", out, FULL_STDOUT)
    expect("stderr", err, CLOSING)
    expect("what the FIFO carried", got, FULL_OUT)
    folder.check_inputs_unchanged()
    folder.check_files({"COEFHGRV.DAT", "daily.txt", "out.txt"})


def sleeps_in(pid, syscall_name):
    """True when the process sleeps in the named system call (openat or write)."""
    return sleeping_call(pid, syscall_name) is not None


def start(program, folder, stdin):
    p = subprocess.Popen(program, cwd=folder.path, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, preexec_fn=stop_signals_at_default())
    p.stdin.write(stdin)
    p.stdin.close()
    p.stdin = None  # communicate() must not flush it again
    return p


def wait_until(p, what, test, seconds=60):
    deadline = time.monotonic() + seconds
    while not test():
        if p.poll() is not None:
            raise Failed("the program ended (status %s) before it %s" % (p.returncode, what))
        if time.monotonic() > deadline:
            p.kill()
            p.wait()
            raise Failed("the program never %s" % what)
        time.sleep(0.005)


def finish(p, seconds=30):
    """Standard output, standard error and status of a started run, which
    must end within the time given."""
    try:
        out, err = p.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        raise Failed("the program did not end within %d s" % seconds)
    return p.returncode, out, err


# A FIFO named as the output file with no reader yet: the run waits for one
# (it must not be its own reader, which would take the records and end with
# status 0), then the reader gets every record.
def output_fifo_waits_for_reader(program):
    folder = Folder()
    try:
        fifo = folder.file("out.txt")
        os.mkfifo(fifo)
        p = start(program, folder, ANSWERS)
        wait_until(p, "waited in the open of the FIFO", lambda: sleeps_in(p.pid, "openat"))
        time.sleep(0.2)
        if p.poll() is not None:
            raise Failed("the program ended (status %d) with no reader at the FIFO" % p.returncode)
        got = b""
        with open(fifo, "rb") as r:
            while True:
                chunk = r.read(65536)
                if not chunk:
                    break
                got += chunk
        status, out, err = finish(p)
        expect_whole_job_through_fifo(folder, status, out, err, got)
    finally:
        folder.remove()


# A reader that leaves after the first bytes: the next block write meets a
# FIFO without a reader, which is 0022 (EPIPE) at the daily WRITE, not an
# end by SIGPIPE and not a wait for ever.
def output_fifo_reader_leaves(program):
    daily = long_daily()
    full_stdout, full_out = reference_run(program, daily)
    folder = Folder(daily=daily)
    try:
        fifo = folder.file("out.txt")
        os.mkfifo(fifo)
        p = start(program, folder, ANSWERS)
        with open(fifo, "rb") as r:
            got = r.read(1000)
        status, out, err = finish(p)
        expect("status", status, 12)
        expect("stderr", err, b"Broken pipe (write, errno=32, unit=15).\n" + location(DAILY_WRITE_LINE) + CLOSING)
        expect("stdout", out, full_stdout)
        expect("the first bytes the FIFO carried", got, full_out[:len(got)])
        folder.check_inputs_unchanged()
        folder.check_files({"COEFHGRV.DAT", "daily.txt", "out.txt"})
    finally:
        folder.remove()


# A request to stop while the run waits: for a reader to open the FIFO, and
# in a block write to a reader that takes nothing. The first request ends
# the run at once, by that signal, without closing lines.
def stop_while_waiting_for_reader(sig, where):
    def scenario(program):
        daily = long_daily()
        folder = Folder(daily=daily)
        reader = None
        try:
            fifo = folder.file("out.txt")
            os.mkfifo(fifo)
            if where == "write":
                reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
            p = start(program, folder, ANSWERS)
            wait_until(p, "waited in the %s" % where, lambda: sleeps_in(p.pid, "openat" if where == "open" else where))
            time.sleep(0.1)
            p.send_signal(sig)
            status, _, err = finish(p, seconds=10)
            expect("status", status, -sig)
            expect("stderr", err, b"")
            folder.check_inputs_unchanged()
            folder.check_files({"COEFHGRV.DAT", "daily.txt", "out.txt"})
        finally:
            if reader is not None:
                os.close(reader)
            folder.remove()

    return scenario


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


# Address-space limits from 1 MB upwards in 100 KB steps. At each limit the
# run either cannot start at all (the C library's own start-up finds no
# memory: killed before a byte is written, and only below every limit at
# which it starts), or ends at level U with message 0001, the closing lines
# and complete records, or completes as without a limit. It never ends by
# an uncaught exception or a signal once started.
def address_space_limits(program, sanitized):
    if sanitized:
        print("SKIP address-space-limits: a sanitizer's shadow memory needs more address space than the limits")
        return SKIP
    started = False
    seen = []
    limit = 1000 * 1024
    while limit <= 8192 * 1024:
        folder = Folder()
        try:
            def set_limit(n=limit):
                resource.setrlimit(resource.RLIMIT_AS, (n, n))

            status, out, err = run(program, folder, stdin=ANSWERS, preexec=set_limit)
            out_txt = read(folder.file("out.txt")) if os.path.exists(folder.file("out.txt")) else b""
            kb = limit // 1024
            if status < 0 and out == b"" and err == b"" and not os.path.exists(folder.file("out.txt")):
                if started:
                    raise Failed("killed by signal %d at %d KB, above a limit at which it started" % (-status, kb))
                seen.append("%d:not started" % kb)
            elif status == 16:
                started = True
                if not (err == b"Not enough memory to continue the run.\n" + CLOSING or
                        err.endswith(b"\nNot enough memory to continue the run.\n" + CLOSING)):
                    raise Failed("at %d KB status 16 with %r" % (kb, err[-300:]))
                if not FULL_STDOUT.startswith(out):
                    raise Failed("at %d KB the console text is not the job's own: %r" % (kb, out[-200:]))
                if out_txt != complete_records(FULL_OUT, len(out_txt)):
                    raise Failed("at %d KB out.txt is not complete records of the job's output" % kb)
                seen.append("%d:level U" % kb)
            elif status == 0:
                expect("stdout at %d KB" % kb, out, FULL_STDOUT)
                expect("stderr at %d KB" % kb, err, CLOSING)
                expect("out.txt at %d KB" % kb, out_txt, FULL_OUT)
                seen.append("%d:completed" % kb)
                break
            else:
                raise Failed("at %d KB status %d, stderr %r" % (kb, status, err[-300:]))
            folder.check_inputs_unchanged()
        finally:
            folder.remove()
        limit += 100 * 1024
    if not seen or not seen[-1].endswith("completed"):
        raise Failed("the job never completed under a limit: %s" % seen)
    print("limits: " + " ".join(seen))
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


# The output file named as a standard stream that is a file of the run: the
# answers file (/dev/stdin) and the dialogue file (/dev/stdout) are refused
# with 0073 at the output OPEN, as a file already connected to another unit,
# and keep their bytes.
def output_is_a_standard_stream(which):
    def scenario(program):
        folder = Folder()
        try:
            answers = b"1\ndaily.txt\n'/dev/%s'\n" % which.encode()
            with open(folder.file("answers.txt"), "wb") as f:
                f.write(answers)
            with open(folder.file("answers.txt"), "rb") as stdin, open(folder.file("dialogue.txt"), "wb") as stdout:
                p = subprocess.run(program, cwd=folder.path, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                                   timeout=120)
            expect("status", p.returncode, 8)
            expect("stderr", p.stderr, b"The file specified in the OPEN statement is already connected to another unit"
                   b" (unit=15).\n" + location(OPEN_OUTPUT_LINE) + CLOSING)
            expect("answers.txt", read(folder.file("answers.txt")), answers)
            expect("dialogue.txt", read(folder.file("dialogue.txt")),
                   case_file("output-named-like-input", "stdout"))
            folder.check_inputs_unchanged()
            folder.check_files({"COEFHGRV.DAT", "daily.txt", "answers.txt", "dialogue.txt"})
        finally:
            folder.remove()

    return scenario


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
    "file-limit-in-a-long-run": file_limit_in_a_long_run,
    "output-to-fifo": output_to_fifo,
    "output-fifo-waits-for-reader": output_fifo_waits_for_reader,
    "output-fifo-reader-leaves": output_fifo_reader_leaves,
    "sigterm-while-waiting-for-a-reader": stop_while_waiting_for_reader(signal.SIGTERM, "open"),
    "sigterm-while-a-write-waits": stop_while_waiting_for_reader(signal.SIGTERM, "write"),
    "sigint-while-a-write-waits": stop_while_waiting_for_reader(signal.SIGINT, "write"),
    "output-is-standard-input": output_is_a_standard_stream("stdin"),
    "output-is-standard-output": output_is_a_standard_stream("stdout"),
    "address-space-limits": None,  # takes the sanitizer flag; see main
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
            elif name == "address-space-limits":
                rc = address_space_limits(program, a.sanitized)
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
