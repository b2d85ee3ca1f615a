#!/usr/bin/env python3
"""Reference values for tests/et/hargreaves_test.cpp (DailyEt.EveryStatementRoundsWhereTheRuleSays).

An independent reading of the statements of the day in Python: every expression in double
precision, rounded to single precision (struct 'f') where a REAL is stored and where SQRT takes
its argument; every real constant at its single-precision value. Prints one table row per day:
RA, TMX, TMN, TAV, then the bit patterns of TMAX, TMIN, TAVG, ETOHGRV in MJ (statement 4),
ETOHGRV in inches (statement 5) and ETR with a coefficient of 1.2. Each day is also computed with
one rounding misplaced, to show which misplacement the row catches.
"""
import math
import struct


def sgl(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def bits(x):
    return struct.unpack("I", struct.pack("f", x))[0]


C32, C18, K, OFFSET, INCHES, COEF = sgl(32.0), sgl(1.8), sgl(0.0023), sgl(17.8), sgl(0.016070867), sgl(1.2)


def day(ra, tmx, tmn, tav, misplaced=None):
    ra, tmx, tmn, tav = sgl(ra), sgl(tmx), sgl(tmn), sgl(tav)
    c18 = 1.8 if misplaced == "1.8 in double" else C18
    tmax, tmin, tavg = (sgl((t - C32) / c18) for t in (tmx, tmn, tav))
    arg = tmax - tmin if misplaced == "SQRT in double" else sgl(tmax - tmin)
    root = math.sqrt(arg) if misplaced == "SQRT in double" else sgl(math.sqrt(arg))
    ra_part = sgl(ra * K) if misplaced == "RA*0.0023 rounded" else ra * K
    mj = (ra_part * root) * (OFFSET + tavg)
    if misplaced != "statement 4 not rounded":
        mj = sgl(mj)
    inches = sgl(INCHES * mj)
    return tmax, tmin, tavg, mj, inches, sgl(COEF * inches)


DAYS = [(41.6734, 90.0, 60.0, 75.0), (30.25, 88.5, 51.0, 69.7), (17.95, 49.1, 24.6, 36.9),
        (7.32, 70.4, 64.3, 67.3), (21.98, 89.6, 80.9, 85.2)]

for d in DAYS:
    r = day(*d)
    caught = [m for m in ("1.8 in double", "SQRT in double", "RA*0.0023 rounded", "statement 4 not rounded")
              if day(*d, misplaced=m)[4] != r[4]]
    print("{%s, {%s}},  // %s; catches: %s" % (", ".join("%sf" % v for v in d),
                                              ", ".join("0x%08Xu" % bits(v) for v in r),
                                              " ".join("%.9g" % v for v in r), ", ".join(caught) or "-"))
