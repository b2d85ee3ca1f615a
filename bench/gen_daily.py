#!/usr/bin/env python3
"""Writes a long daily input file for timing the whole program: YEARS years
from 1001 on, realistic temperatures, a ninth column and CR LF line ends, as
files written on Windows have. Usage: gen_daily.py YEARS FILE"""
import math
import sys

years, path = int(sys.argv[1]), sys.argv[2]
first = 1001
with open(path, "w", newline="") as f:
    f.write("BENCH STATION (SAMPLE)\r\n403512\r\n1500.0 %d %d\r\n" % (first, first + years - 1))
    seed = 12345
    for year in range(first, first + years):
        n = 366 if year % 4 == 0 else 365
        lengths = [31, 29 if n == 366 else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
        doy = 0
        for m, ml in enumerate(lengths, start=1):
            for d in range(1, ml + 1):
                doy += 1
                seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
                noise = (seed % 1000) / 100.0 - 5.0
                tmax = 62 + 27 * math.cos(2 * math.pi * (doy - 200) / 365.0) + noise
                tmin = tmax - 24 + noise / 2
                tavg = (tmax + tmin) / 2
                pcp = 0.0 if seed % 5 else (seed % 97) / 100.0
                f.write("%d %d %d %d %.2f %.1f %.1f %.1f %.1f\r\n" % (year, m, d, doy, pcp, tmax, tmin, tavg, tavg))
