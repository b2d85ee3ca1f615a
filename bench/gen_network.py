#!/usr/bin/env python3
"""Writes a network-style weather CSV for timing the companion programs: YEARS
years from 1901 on, one row a day in hgrvet's calendar (every year divisible
by 4 has a 29 February), with the columns of the ASCE computation.
Usage: gen_network.py YEARS FILE"""
import math
import sys

years, path = int(sys.argv[1]), sys.argv[2]
first = 1901
with open(path, "w", newline="") as f:
    f.write("date,tmax_f,tmin_f,precip_in,tdew_f,rs_langley,wind_mph\n")
    seed = 12345
    n = 0
    for year in range(first, first + years):
        lengths = [31, 29 if year % 4 == 0 else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
        doy = 0
        for m, ml in enumerate(lengths, start=1):
            for d in range(1, ml + 1):
                doy += 1
                seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
                noise = (seed % 1000) / 100.0 - 5.0
                season = math.sin(2 * math.pi * (doy - 105) / 365.0)
                tmax = 64 + 26 * season + noise
                tmin = tmax - 18 - 6 * math.cos(n * 0.9)
                tdew = tmin - 4 + 2 * math.sin(n * 0.4)
                rs = 350 + 250 * season + 40 * math.sin(n * 0.7)
                wind = 6 + 3 * math.sin(n * 1.3)
                pcp = 0.0 if seed % 5 else (seed % 97) / 100.0
                f.write("%04d-%02d-%02d,%.1f,%.1f,%.2f,%.1f,%.0f,%.1f\n" % (year, m, d, tmax, tmin, pcp, tdew, rs, wind))
                n += 1
