#!/usr/bin/env python3
"""Writes the input files of the end-to-end cases (fixtures/ and cases/*/in, stdin,
env). Expectations are recorded from a run and reviewed: run_case.py --record."""
import math
import os
import random
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
FIX = os.path.join(HERE, "fixtures")
CASES = os.path.join(HERE, "cases")
rng = random.Random(7)


def days_of(year):
    n = [31, 29 if year % 4 == 0 else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
    doy = 0
    for m, ml in enumerate(n, start=1):
        for d in range(1, ml + 1):
            doy += 1
            yield m, d, doy


def daily(name, lat, years, eol="\n", header_years=None, sep=" ", extra=True, tweak=None):
    first, last = header_years or (years[0], years[-1])
    lines = [name, lat, "1500.0 %d %d" % (first, last)]
    for y in years:
        for m, d, doy in days_of(y):
            s = math.cos(2 * math.pi * (doy - 200) / 365.0)
            tmax = round(62 + 27 * s + rng.uniform(-6, 6), 1)
            tmin = round(tmax - 22 + rng.uniform(-5, 5), 1)
            tavg = round((tmax + tmin) / 2, 1)
            pcp = 0.0 if rng.random() < 0.8 else round(rng.uniform(0.01, 1.2), 2)
            vals = ["%d" % y, "%d" % m, "%d" % d, "%d" % doy, "%.2f" % pcp, "%.1f" % tmax, "%.1f" % tmin, "%.1f" % tavg]
            if extra:
                vals.append("%.1f" % tavg)
            line = sep.join(vals)
            if tweak:
                line = tweak(y, doy, line)
            if line is not None:
                lines.append(line)
    return eol.join(lines) + eol


def case(name, stdin="1\ndaily.txt\nout.txt\n", uses=("COEFHGRV.DAT", "daily.txt"), files=None, env=None, only=None,
         readonly=()):
    d = os.path.join(CASES, name)
    shutil.rmtree(os.path.join(d, "in"), ignore_errors=True)
    os.makedirs(d, exist_ok=True)
    for f in ("stdin", "uses", "env", "only", "readonly"):
        if os.path.exists(os.path.join(d, f)):
            os.remove(os.path.join(d, f))
    with open(os.path.join(d, "stdin"), "w", newline="") as f:
        f.write(stdin)
    if uses:
        with open(os.path.join(d, "uses"), "w") as f:
            f.write("\n".join(uses) + "\n")
    if env:
        with open(os.path.join(d, "env"), "w") as f:
            f.write(env + "\n")
    if only:
        with open(os.path.join(d, "only"), "w") as f:
            f.write(only + "\n")
    if readonly:
        with open(os.path.join(d, "readonly"), "w") as f:
            f.write("\n".join(readonly) + "\n")
    for fname, data in (files or {}).items():
        p = os.path.join(d, "in", fname)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data.encode("latin-1") if isinstance(data, str) else data)


os.makedirs(FIX, exist_ok=True)
shutil.copy(os.path.join(HERE, "..", "..", "examples", "COEFHGRV.DAT"), os.path.join(FIX, "COEFHGRV.DAT"))
one_year = daily("NORTH VALLEY (SAMPLE)", "403512", [1991])
with open(os.path.join(FIX, "daily.txt"), "w", newline="") as f:
    f.write(one_year)

# Main paths.
case("one-year")
case("leap-year-span", files={"daily.txt": daily("LEAP SPAN (SAMPLE)", "403512", [1991, 1992, 1993])})
case("empty-period", files={"daily.txt": "EMPTY (SAMPLE)\n403512\n1500.0 1992 1991\n1992 1 1 1 0 50 40 45\n"})
case("surplus-records", files={"daily.txt": daily("SURPLUS (SAMPLE)", "403512", [1991, 1992], header_years=(1991, 1991))})
case("tabs-commas-no-extra-column",
     files={"daily.txt": daily("SEPARATORS (SAMPLE)", " 4 5 0", [1993], sep=",\t", extra=False)})
case("crlf-input", files={"daily.txt": one_year.replace("\n", "\r\n")})
case("southern-latitude", files={"daily.txt": daily("SOUTH (SAMPLE)", "-53000", [1994])})
case("repeat-counts-and-split-rows",
     uses=(), files={"COEFHGRV.DAT": "".join("STATION %02d (SAMPLE)\n1.1 1.2 1.3 1.4 1.3 1.2\n1.1 1.0 0.9 0.8 0.9 1.0\n12*0.95\n" % i
                                             for i in range(1, 16)), "daily.txt": one_year})

# The worked day: 39 45 30, day 182 of a 365-day year at 90, 60, 75 F, coefficients 1.2 and 1.0.
def worked(y, doy, line):
    return "%d 7 1 182 0.00 90.0 60.0 75.0" % y if doy == 182 else line
case("worked-day", uses=(), files={
    "COEFHGRV.DAT": "".join("WORKED (SAMPLE) %02d\n12*1.2\n12*1.0\n" % i for i in range(1, 16)),
    "daily.txt": daily("WORKED DAY (SAMPLE)", "394530", [1991], tweak=worked)})

# Faults of the dialogue.
case("station-0", stdin="0\ndaily.txt\nout.txt\n")
case("station-16", stdin="16\ndaily.txt\nout.txt\n")
case("station-minus-3", stdin="-3\ndaily.txt\nout.txt\n")
case("station-not-a-number", stdin="1x\ndaily.txt\nout.txt\n")
case("station-undefined-pattern", stdin="-1953789045\ndaily.txt\nout.txt\n")
case("input-name-slash", stdin="1\n/\nout.txt\n")
case("quoted-name-with-blanks", stdin="1\n'my daily.txt'\n\"my out.txt\"\n", uses=("COEFHGRV.DAT",),
     files={"my daily.txt": one_year})
case("name-over-80", stdin="1\ndaily.txt\n" + "o" * 85 + "\n")
case("empty-quoted-name-prompts", stdin="1\ndaily.txt\n''\n\nasked.txt\n", uses=("COEFHGRV.DAT", "daily.txt"))
case("blank-name-and-input-ends", stdin="1\ndaily.txt\n''\n", uses=("COEFHGRV.DAT", "daily.txt"))
case("input-ends-at-first-question", stdin="")
case("missing-input-file", stdin="1\nnosuch.txt\nout.txt\n")

# Faults of the coefficient file.
case("missing-coefficient-file", uses=())
case("short-coefficient-file", uses=(),
     files={"COEFHGRV.DAT": "".join("ONLY TEN (SAMPLE)\n12*1.0\n12*0.9\n" for _ in range(10)), "daily.txt": one_year})
case("coefficient-row-too-short", uses=(),
     files={"COEFHGRV.DAT": "SHORT ROW (SAMPLE)\n1 1 1 1 1 1 1 1 1 1 1\n12*0.9\nSECOND (SAMPLE)\n12*1\n12*1\n",
            "daily.txt": one_year})

# Faults of the daily file.
def month13(y, doy, line):
    return line.replace("1991 2 10 41 ", "1991 13 10 41 ") if doy == 41 else line
case("month-13", files={"daily.txt": daily("MONTH 13 (SAMPLE)", "403512", [1991], tweak=month13)})
def inverted(y, doy, line):
    return "1991 3 1 60 0.00 60.0 70.0 65.0" if doy == 60 else line
case("max-below-min", files={"daily.txt": daily("INVERTED (SAMPLE)", "403512", [1991], tweak=inverted)})
case("polar-latitude", files={"daily.txt": daily("POLAR (SAMPLE)", "700000", [1991])})
case("one-day-short", files={"daily.txt": daily("SHORT (SAMPLE)", "403512", [1991],
                                                tweak=lambda y, doy, l: None if doy == 365 else l)})
def bad(y, doy, line):
    return "1991 1 5 5 0.00 12a 30.0 35.0" if doy == 5 else line
case("bad-number", files={"daily.txt": daily("BAD NUMBER (SAMPLE)", "403512", [1991], tweak=bad)})
case("first-record-ends-with-slash",
     files={"daily.txt": "SLASH (SAMPLE)\n403512\n1500.0 1991 1991\n1991 1 1 /\n1991 1 2 2 0 50 40 45\n"})
def mismatch(y, doy, line):
    return line.replace("1991 2 1 32 ", "1991 2 1 33 ") if doy == 32 else line
case("day-number-mismatch", files={"daily.txt": daily("MISMATCH (SAMPLE)", "403512", [1991], tweak=mismatch)})

# Files.
case("output-named-like-input", stdin="1\ndaily.txt\ndaily.txt\n", uses=("COEFHGRV.DAT", "daily.txt"))
case("output-named-like-coefficient-file", stdin="1\ndaily.txt\nCOEFHGRV.DAT\n", uses=("COEFHGRV.DAT", "daily.txt"))
case("output-in-missing-directory", stdin="1\ndaily.txt\n'nodir/out.txt'\n", uses=("COEFHGRV.DAT", "daily.txt"),
     only="linux")
case("output-in-missing-directory-windows", stdin="1\ndaily.txt\n'nodir/out.txt'\n", uses=("COEFHGRV.DAT", "daily.txt"),
     only="windows")
case("output-is-a-directory", stdin="1\ndaily.txt\nsub\n", uses=("COEFHGRV.DAT", "daily.txt"),
     files={"sub/keep.txt": "inside\n"})
case("existing-longer-output-cut", uses=("COEFHGRV.DAT", "daily.txt"), files={"out.txt": "x" * 40000})
case("invalid-run-time-option", env="FORT90L=-Wl,-nosuchoption", uses=("COEFHGRV.DAT", "daily.txt"))

# Checks in statement order: of two undefined items the first listed is reported.
case("period-begin-and-end-undefined", files={"daily.txt": "ORDER (SAMPLE)\n403512\n1500.0 /\n1991 1 1 1 0 50 40 45\n"})
case("period-elev-and-begin-null", files={"daily.txt": "ORDER (SAMPLE)\n403512\n,,1991\n1991 1 1 1 0 50 40 45\n"})
case("first-record-id-and-pcp-null",
     files={"daily.txt": "NULLS (SAMPLE)\n403512\n1500.0 1991 1991\n1991,1,,1,,35.8,8.6,22.2\n1991 1 2 2 0 50 40 45\n"})
# r*c: the value after the asterisk is undelimited, quotes included.
case("repeat-quoted-input-name", stdin="1\n1*'wx.txt'\nout.txt\n", uses=("COEFHGRV.DAT",),
     files={"'wx.txt'": one_year})
case("repeat-quoted-output-name", stdin="1\ndaily.txt\n2*'a b'\n")
case("station-repeat-quoted", stdin="1*'3'\ndaily.txt\nout.txt\n")
case("coefficient-row-repeat-quoted", uses=("daily.txt",),
     files={"COEFHGRV.DAT": "QUOTED ROW (SAMPLE)\n12*'1.0'\n12*0.9\n"})
# An existing read-only output file is opened for reading only and never written.
case("read-only-output", uses=("COEFHGRV.DAT",), readonly=("out.txt",),
     files={"daily.txt": daily("READ ONLY (SAMPLE)", "403512", [1991, 1992, 1993, 1994, 1995]),
            "out.txt": "OLD OUTPUT\r\n"})
# Infinity in the value insert, at the left of its field.
case("sqrt-of-minus-infinity",
     files={"daily.txt": "INFINITY (SAMPLE)\n403512\n1500.0 1991 1991\n1991 1 1 1 0.00 -INF 40.0 35.0\n"})
# The most negative station number: the subscript check compares without overflow.
case("station-most-negative", stdin="-2147483648\ndaily.txt\nout.txt\n")
