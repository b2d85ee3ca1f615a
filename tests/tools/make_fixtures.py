#!/usr/bin/env python3
"""Writes the fixtures of the companion tools' tests (run from this folder).

flawed_daily.txt: a daily input file for 1991 to 1992 with one problem of each
kind hgrvet-check looks for; the comments below give the line of each. Day n of
1991 stands on line n + 3, from day 51 to day 60 on line n + 2 (day 50 is
missing), and from the repeated day 60 on again on line n + 3.
temps.csv: a temperature-only weather CSV for 1991 and 1992 (hgrvet's calendar:
1992 has a 29 February), with a seasonal cycle and day-to-day weather.
"""
import math


def temps(doy):
    # A seasonal cycle with day-to-day weather on it: without the weather
    # terms a week of days lies on a straight line, as filled days do.
    season = 60.0 + 25.0 * math.sin(2 * math.pi * (doy - 105) / 365.0)
    tmax = season + 3.0 * math.sin(2.3 * doy)
    tmin = season - 22.0 - 4.0 * math.cos(2 * math.pi * doy / 365.0) + 2.0 * math.sin(1.7 * doy)
    return round(tmax, 1), round(tmin, 1)


MONTHS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]


def dates(year):
    months = MONTHS[:]
    if year % 4 == 0:
        months[1] = 29
    doy = 0
    for m, n in enumerate(months, 1):
        for d in range(1, n + 1):
            doy += 1
            yield m, d, doy


def record(year, m, d, doy, pcp="0.00", tmx=None, tmn=None, tav=None):
    hi, lo = temps(doy)
    tmx = f"{hi:.1f}" if tmx is None else tmx
    tmn = f"{lo:.1f}" if tmn is None else tmn
    tav = f"{(hi + lo) / 2:.1f}" if tav is None else tav
    return f"{year} {m} {d} {doy} {pcp} {tmx} {tmn} {tav}"


def flawed():
    lines = ["FLAWED SAMPLE", "407512", "1500.0 1991 1992"]  # line 2: minutes 75
    for m, d, doy in dates(1991):
        if doy == 7:
            lines.append(record(1991, m, d, doy, tmx="35.0", tmn="42.1"))   # line 10: max below min
        elif doy == 20:
            lines.append(record(1991, m, d, doy, tmx="NA"))                 # line 23: unreadable
        elif doy == 30:
            lines.append(record(1991, m, d, doy, tmn="-99"))                # line 33: placeholder
        elif doy == 40:
            lines.append(record(1991, 13, d, doy))                          # line 43: month 13
        elif doy == 50:
            continue                                                        # line 53 holds day 51: day 50 missing
        elif doy == 60:
            lines.append(record(1991, m, d, doy))
            lines.append(record(1991, m, d, doy))                           # line 63: day 60 again (day 60 itself on line 62)
        elif doy == 100:
            lines.append(f"1991 {m} {d} {doy} /")                           # line 103: slash after four values
        elif doy == 110:
            lines.append(record(1991, 5, d, doy))                           # line 113: month 5 for an April day
        elif doy == 120:
            lines.append(record(1991, m, d, doy, tav="'55.0'"))             # line 123: quoted value
        elif doy == 130:
            lines.append(record(1991, m, d, doy, pcp="-999"))               # line 133: placeholder
        else:
            lines.append(record(1991, m, d, doy))
    lines.append(record(1991, 12, 32, 366))                                 # line 369: no day 366 in 1991
    for m, d, doy in dates(1992):
        if doy > 31:
            break                                                           # lines 370 to 400: the file ends on 31 January 1992
        lines.append(record(1992, m, d, doy))
    with open("fixtures/flawed_daily.txt", "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


def csv():
    rows = ["date,tmax_f,tmin_f,precip_in"]
    for year in (1991, 1992):
        for m, d, doy in dates(year):
            hi, lo = temps(doy)
            rain = "0.12" if doy % 9 == 0 else "0.00"
            rows.append(f"{year}-{m:02d}-{d:02d},{hi:.1f},{lo:.1f},{rain}")
    with open("fixtures/temps.csv", "w", newline="") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    flawed()
    csv()
