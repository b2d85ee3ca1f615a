#!/usr/bin/env python3
"""Write the two-year network-style weather file of the calibration tests and
the same data cleaned by hand.

network_2019_2020.csv is laid out as a weather network exports it: semicolon
delimiter, US dates (1/15/2019), column names of the network's own, missing
values as NA, NaN, M, -9999 and empty cells, days absent, and ten days that
fail the quality checks:

  6/15/2019, 7/4/2020   solar radiation 1.2 x the clear-sky Rso
  9/20/2019, 4/10/2020  dew point 3 F above the maximum temperature
  11/5/2019             maximum temperature 2 F below the minimum
  2/10/2020 to 2/14/2020  wind 7.0 mph five days in a row

network_2019_2020_clean.csv holds the same days without those ten, in the
tool's own layout (commas, ISO dates, tool column names). Missing values stay:
they are not quality faults.

Run from this folder: python3 make_network_fixture.py
"""
import datetime
import math
import random

LAT_DEG = 40 + (12 / 60 + 35) / 60  # the fields 40 35 12, which --lat 40.5867 writes
ELEV_M = 1500 * 0.3048
FLAGGED = {
    datetime.date(2019, 6, 15): "rs", datetime.date(2020, 7, 4): "rs",
    datetime.date(2019, 9, 20): "dew", datetime.date(2020, 4, 10): "dew",
    datetime.date(2019, 11, 5): "range",
}
for d in range(10, 15):
    FLAGGED[datetime.date(2020, 2, d)] = "flatwind"
ABSENT = {datetime.date(2019, 3, 10), datetime.date(2019, 3, 11), datetime.date(2019, 3, 12),
          datetime.date(2020, 12, 25)}
# (date, column, text): cells that hold no value.
MISSING = {
    (datetime.date(2019, 1, 15), "tmax"): "NA",
    (datetime.date(2019, 5, 2), "wind"): "",
    (datetime.date(2020, 3, 3), "tdew"): "NaN",
    (datetime.date(2020, 10, 10), "rs"): "-9999",
    (datetime.date(2019, 8, 8), "precip"): "M",
}


def rso_mj(doy):
    """Clear-sky radiation, ASCE-EWRI 2005 eqs. 19, 21, 23, 24, 27."""
    phi = math.radians(LAT_DEG)
    dr = 1 + 0.033 * math.cos(2 * math.pi * doy / 365)
    dec = 0.409 * math.sin(2 * math.pi * doy / 365 - 1.39)
    ws = math.acos(-math.tan(phi) * math.tan(dec))
    ra = 24 * 60 / math.pi * 0.0820 * dr * (ws * math.sin(phi) * math.sin(dec) +
                                             math.cos(phi) * math.cos(dec) * math.sin(ws))
    return (0.75 + 2e-5 * ELEV_M) * ra


def main():
    rnd = random.Random(15)
    net = ["Date;Station;Max Air Temp (F);Min Air Temp (F);Precip (in);Dew Point (F);Solar Rad (W/m2);Wind Speed (mph)"]
    clean = ["date,station,tmax_f,tmin_f,precip_in,tdew_f,rs_wm2,wind_mph"]
    day = datetime.date(2019, 1, 1)
    while day.year < 2021:
        doy = day.timetuple().tm_yday
        season = math.sin(2 * math.pi * (doy - 105) / 365)
        tmax = round(64 + 26 * season + rnd.uniform(-6, 6), 1)
        tmin = round(tmax - 18 - rnd.uniform(-6, 6), 1)
        tdew = round(tmin - 5 + rnd.uniform(-3, 3), 1)
        rs = round(rso_mj(doy) * rnd.uniform(0.55, 0.95) / 0.0864, 1)
        wind = round(rnd.uniform(3, 9), 1)
        precip = 0.37 if rnd.random() < 0.12 else 0.0
        kind = FLAGGED.get(day)
        if kind == "rs":
            rs = round(rso_mj(doy) * 1.2 / 0.0864, 1)
        elif kind == "dew":
            tdew = round(tmax + 3, 1)
        elif kind == "range":
            tmax = round(tmin - 2, 1)
        elif kind == "flatwind":
            wind = 7.0
        cells = {"tmax": f"{tmax:.1f}", "tmin": f"{tmin:.1f}", "precip": f"{precip:.2f}", "tdew": f"{tdew:.1f}",
                 "rs": f"{rs:.1f}", "wind": f"{wind:.1f}"}
        for (d, col), text in MISSING.items():
            if d == day:
                cells[col] = text
        order = ["tmax", "tmin", "precip", "tdew", "rs", "wind"]
        if day not in ABSENT:
            net.append(";".join([f"{day.month}/{day.day}/{day.year}", "NV02"] + [cells[c] for c in order]))
            if kind is None:
                clean.append(",".join([day.isoformat(), "NV02"] + [cells[c] for c in order]))
        day += datetime.timedelta(days=1)
    with open("network_2019_2020.csv", "w", newline="") as f:
        f.write("\r\n".join(net) + "\r\n")
    with open("network_2019_2020_clean.csv", "w", newline="") as f:
        f.write("\n".join(clean) + "\n")


if __name__ == "__main__":
    main()
