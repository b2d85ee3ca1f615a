#!/usr/bin/env python3
"""Writes a network-style weather CSV for timing the companion programs: YEARS
years from 1901 on, one row a day in hgrvet's calendar (every year divisible
by 4 has a 29 February), with the columns of the ASCE computation. DECIMALS (default 1) is the
number of decimals of the temperatures, dew point, solar radiation and wind:
2 is what real exports write, where few values repeat; precipitation always
has two. Usage: gen_network.py YEARS FILE [DECIMALS]"""
import math
import sys

years, path = int(sys.argv[1]), sys.argv[2]
decimals = int(sys.argv[3]) if len(sys.argv) > 3 else 1
v = "%%.%df" % decimals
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
                if decimals == 1:  # the bench's first form, kept as it was
                    row = "%.1f,%.1f,%.2f,%.1f,%.0f,%.1f" % (tmax, tmin, pcp, tdew, rs, wind)
                else:
                    row = ",".join([v % tmax, v % tmin, "%.2f" % pcp, v % tdew, v % rs, v % wind])
                f.write("%04d-%02d-%02d,%s\n" % (year, m, d, row))
                n += 1
