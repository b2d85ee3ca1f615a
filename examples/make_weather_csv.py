#!/usr/bin/env python3
"""Writes north_valley.csv: three years (2019-2021) of made-up daily weather
for a mid-latitude station (40.6 N, 1500 ft) in the CSV layout that
hgrvet-calibrate reads. Deterministic: the same file every time."""
import datetime
import math
import random

rng = random.Random(2019)
day = datetime.date(2019, 1, 1)
with open("north_valley.csv", "w", newline="") as f:
    f.write("station,date,tmax_f,tmin_f,precip_in,tdew_f,rs_langley,wind_mph\n")
    while day.year <= 2021:
        j = day.timetuple().tm_yday
        season = math.cos(2 * math.pi * (j - 200) / 365.0)
        wet = rng.random() < 0.2
        tmax = 62 + 27 * season + rng.gauss(0, 5) - (6 if wet else 0)
        tmin = tmax - 24 - 4 * season + rng.gauss(0, 3) + (6 if wet else 0)
        tdew = min(tmin + rng.uniform(-8, 2), tmin)
        pcp = round(rng.expovariate(5.0), 2) if wet else 0.0
        rs = (420 + 300 * season) * (0.45 if wet else rng.uniform(0.85, 1.0))
        wind = max(0.5, rng.gauss(6.5 + 1.5 * math.sin(2 * math.pi * j / 365.0), 2))
        f.write("NV01,%s,%.1f,%.1f,%.2f,%.1f,%.0f,%.1f\n" % (day.isoformat(), tmax, tmin, pcp, tdew, rs, wind))
        day += datetime.timedelta(days=1)
