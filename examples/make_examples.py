#!/usr/bin/env python3
"""Writes the example data: a sample coefficient file of 15 made-up stations
and two years (1991, and the leap year 1992) of daily weather for a made-up
mid-latitude station. Deterministic: the same files every time."""
import math
import random

rng = random.Random(1991)

names = ["NORTH VALLEY", "SOUTH MESA", "EAST BENCH", "WEST FORK", "CEDAR FLATS",
         "RIVER BEND", "HIGH PLAINS", "LAKE SHORE", "PINE RIDGE", "SAGE BASIN",
         "MILL CREEK", "RED BUTTE", "WILLOW GAP", "STONE CANYON", "ASPEN PARK"]
with open("COEFHGRV.DAT", "w", newline="") as f:
    for s, name in enumerate(names):
        f.write((name + " (SAMPLE)").ljust(28)[:28] + "\r\n")
        base = 0.95 + 0.02 * (s % 7)
        etrs = [base + 0.25 * math.sin(math.pi * (m - 0.5) / 12) + rng.uniform(-0.03, 0.03) for m in range(12)]
        etos = [0.82 * c + rng.uniform(-0.02, 0.02) for c in etrs]
        for row in (etrs, etos):
            f.write(" ".join("%.3f" % min(1.4, max(0.8, c)) for c in row) + "\r\n")

days_in = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
with open("daily.txt", "w", newline="") as f:
    f.write("NORTH VALLEY (SAMPLE)\n403512\n1500.0 1991 1992\n")
    recent = []
    for year in (1991, 1992):
        months = list(days_in)
        if year % 4 == 0:
            months[1] = 29
        doy = 0
        for m, n in enumerate(months, start=1):
            for d in range(1, n + 1):
                doy += 1
                season = math.cos(2 * math.pi * (doy - 200) / 365.0)
                tmax = 62 + 27 * season + rng.gauss(0, 6)
                tmin = tmax - 22 - 6 * season + rng.gauss(0, 4) - 4 * abs(rng.gauss(0, 1))
                tavg = (tmax + tmin) / 2 + rng.gauss(0, 1.5)
                pcp = 0.0 if rng.random() < 0.78 else round(rng.expovariate(6.0), 2)
                recent = (recent + [tavg])[-5:]
                avg5 = sum(recent) / len(recent)
                f.write("%d %d %d %d %.2f %.1f %.1f %.1f %.1f\n" % (year, m, d, doy, pcp, tmax, tmin, tavg, avg5))

with open("answers.txt", "w", newline="") as f:
    f.write("1\ndaily.txt\nresult.txt\n")
