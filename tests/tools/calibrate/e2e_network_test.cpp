// End-to-end tests of hgrvet-calibrate on network-style data: the two-year
// fixture of tests/tools/calibrate/data (semicolons, US dates, network column names,
// missing values, absent days and ten days that fail the quality checks)
// against the same data cleaned by hand; the input forms, the exports, the
// validation, the listing, and the messages on hostile input.
#include <array>
#include <cstring>
#include <map>
#include <sstream>

#include "e2e_support.h"

namespace hgrvet::calibrate {
namespace {

using namespace e2e;
namespace fs = std::filesystem;

const fs::path kData = fs::path(HGRVET_SOURCE_DIR) / "tests" / "tools" / "calibrate" / "data";

std::vector<std::string> network_args() {
  return {"--name", "NETWORK TEST (SAMPLE)", "--lat", "40.5867", "--elev", "1500ft", "--date-format", "%m/%d/%Y",
          "--column", "date=Date", "--column", "tmax_f=Max Air Temp (F)", "--column", "tmin_f=Min Air Temp (F)",
          "--column", "precip_in=Precip (in)", "--column", "tdew_f=Dew Point (F)", "--column",
          "rs_wm2=Solar Rad (W/m2)", "--column", "wind_mph=Wind Speed (mph)"};
}

// The lines of a report from the monthly table on, with the column of days
// present (the one thing the flagged days change) taken out of the month rows,
// and without the table over every computable day (the flagged ones included).
std::vector<std::string> fit_lines(const std::string& out) {
  std::vector<std::string> v;
  bool on = false, all_days = false;
  for (const std::string& l : lines_of(out)) {
    on = on || l.rfind("Monthly coefficients", 0) == 0;
    all_days = l.empty() ? false : all_days || l.rfind("Every computable day", 0) == 0;
    if (!on || all_days || l.empty() || l.rfind("Quality-control report:", 0) == 0) continue;
    bool month = false;
    for (int m = 1; m <= 12; ++m) month = month || l.rfind(month_abbrev(m), 0) == 0;
    v.push_back(month ? l.substr(0, 11) + l.substr(17) : l);
  }
  return v;
}

TEST(CalibrateNetwork, FlaggedDaysLeftOutEqualTheHandCleanedFit) {
  Scratch s;
  const RunResult net = s.calibrate(with(network_args(), {"--qc-report", "qc.csv",
                                                       (kData / "network_2019_2020.csv").string()}));
  const RunResult clean = s.calibrate({"--name", "NETWORK TEST (SAMPLE)", "--lat", "40:35:12", "--elev", "1500ft",
                                       (kData / "network_2019_2020_clean.csv").string()});
  ASSERT_EQ(net.status, 0) << net.err;
  ASSERT_EQ(clean.status, 0) << clean.err;
  // Coefficients, statistics, yearly totals and the block, to the printed digit.
  const std::vector<std::string> a = fit_lines(net.out), b = fit_lines(clean.out);
  // 2 table heads and 12 months, 2 heads and 2 years, 1 head and 3 block lines.
  EXPECT_EQ(a.size(), 22u);
  EXPECT_EQ(a, b);
  // February: 57 days present, 5 flat-lined wind days out; April, June, July,
  // September and November one flagged day each.
  EXPECT_NE(net.out.find("\nFeb      52    57 |"), std::string::npos);
  EXPECT_NE(clean.out.find("\nFeb      52    52 |"), std::string::npos);
  for (const char* m : {"\nApr      59    60 |", "\nJun      59    60 |", "\nJul      61    62 |", "\nSep      59    60 |",
                        "\nNov      59    60 |"})
    EXPECT_NE(net.out.find(m), std::string::npos) << m;

  // The forms read: the decimal latitude, the absent days, the missing cells
  // (precipitation "M" is not needed for the fit), the default wind height.
  EXPECT_NE(net.out.find("Latitude  40.5867 degrees, written as the fields 40 35 12 (40.5866661 degrees as hgrvet "
                         "takes it)\n"),
            std::string::npos);
  EXPECT_NE(net.out.find(": 727 days, 2019-01-01 to 2020-12-31 (4 days of the span absent)\n"), std::string::npos);
  EXPECT_NE(net.out.find("Missing   4 days lack a value the fit needs and are left out (first: 2019-01-15, line 16, "
                         "Max Air Temp (F))\n"),
            std::string::npos);
  EXPECT_NE(net.out.find("(humidity from Dew Point (F), wind at 2 m (default))"), std::string::npos);
  EXPECT_EQ(net.err,
            "hgrvet-calibrate: note: wind taken as measured at 2 m (--wind-height not given); a network that measures "
            "at 3 m or 10 m would change the coefficients\n");

  // Counts per check and month, and each flagged day in the QC report.
  EXPECT_NE(net.out.find("10 days flagged, left out of the fit\n"), std::string::npos);
  EXPECT_NE(net.out.find("\nflat_wind                 dropped     0   5   0   0   0   0   0   0   0   0   0   0      5  "), std::string::npos);
  const std::vector<std::string> qc = lines_of(slurp(s / "qc.csv"));
  // A dew point above tmax is above the day's saturation as well: two checks, one day.
  ASSERT_EQ(qc.size(), 13u);
  EXPECT_EQ(qc[0], "date,line,check,action,value,limit,corrected,unit");
  const char* const expected[12][2] = {
      {"2019-06-15", "rs_above_rso"},    {"2019-09-20", "tdew_above_tmax"},
      {"2019-09-20", "humidity_above_saturation"},                          {"2019-11-05", "tmax_below_tmin"},
      {"2020-02-10", "flat_wind"},       {"2020-02-11", "flat_wind"},       {"2020-02-12", "flat_wind"},
      {"2020-02-13", "flat_wind"},       {"2020-02-14", "flat_wind"},       {"2020-04-10", "tdew_above_tmax"},
      {"2020-04-10", "humidity_above_saturation"},                          {"2020-07-04", "rs_above_rso"},
  };
  for (int i = 0; i < 12; ++i) {
    const std::string& l = qc[static_cast<std::size_t>(i) + 1];
    EXPECT_EQ(l.substr(0, 10), expected[i][0]);
    EXPECT_NE(l.find(std::string(",") + expected[i][1] + ","), std::string::npos) << l;
  }
  // 7 mph is 3.129 m/s, five days in a row; the dew point 3 F above tmax.
  EXPECT_EQ(qc[5], "2020-02-10,404,flat_wind,dropped,3.129,5,,m/s");
  EXPECT_EQ(qc[2].substr(0, 39), "2019-09-20,261,tdew_above_tmax,dropped,");
  EXPECT_EQ(qc[3].substr(0, 51), "2019-09-20,261,humidity_above_saturation,corrected,");
  const double dew = std::stod(qc[2].substr(39)), tmax = std::stod(qc[2].substr(qc[2].find(',', 39) + 1));
  EXPECT_NEAR(dew - tmax, 3 / 1.8, 0.002);

  // --keep-flagged fits with them, except the day whose maximum is below the
  // minimum: hgrvet cannot compute that day.
  const RunResult kept = s.calibrate(with(network_args(), {"--keep-flagged", (kData / "network_2019_2020.csv").string()}));
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_NE(kept.out.find("10 days flagged, kept in the fit (--keep-flagged)\n"), std::string::npos);
  EXPECT_NE(kept.out.find("\nFeb      57    57 |"), std::string::npos);
  EXPECT_NE(kept.out.find("\nNov      59    60 |"), std::string::npos);
  EXPECT_NE(kept.out.find("Days with tmax below tmin stay out"), std::string::npos);
}

// The two-year network fixture's five flat-lined February wind days are
// left out; the shift the report gives for February is the coefficient
// fitted with them (--keep-flagged) against the one without, in %.
TEST(CalibrateNetwork, ShiftIsTheFitWithTheDroppedDays) {
  Scratch s;
  const fs::path csv = kData / "network_2019_2020.csv";
  const std::vector<std::string> net = network_args();
  const RunResult def = s.calibrate(with(net, {csv.string()}));
  const RunResult all = s.calibrate(with(net, {"--keep-flagged", csv.string()}));
  ASSERT_EQ(def.status, 0) << def.err;
  ASSERT_EQ(all.status, 0) << all.err;
  const auto a = block_coefficients(def.out), b = block_coefficients(all.out);
  const std::vector<std::string> rows = section_of(def.out, "Every computable day");
  ASSERT_EQ(rows.size(), 14u);
  int moved = 0;
  for (int m = 0; m < 12; ++m) {
    const std::string& row = rows[static_cast<std::size_t>(m) + 2];
    const std::size_t first = row.find('%'), second = row.find('%', first + 1);
    const double shift[2] = {std::stod(row.substr(first - 7, 7)), std::stod(row.substr(second - 7, 7))};
    for (int k = 0; k < 2; ++k) {
      const int block_row = k == 0 ? 1 : 0;  // ETos is the block's second row
      EXPECT_NEAR(shift[k], (b[block_row][m] / a[block_row][m] - 1) * 100, 0.1) << row;
    }
    moved += shift[0] != 0 || shift[1] != 0;
  }
  EXPECT_GT(moved, 0);  // the fixture's dropped days do move some month
}

// --export-daily refuses a series with absent days or missing temperatures
// in its whole years: hgrvet's daily file needs every day.
TEST(CalibrateNetwork, DailyFileNeedsEveryDay) {
  Scratch s;
  const RunResult r = s.calibrate(with(network_args(), {"--export-daily", "NET.DAT",
                                                     (kData / "network_2019_2020.csv").string()}));
  EXPECT_EQ(r.status, 1);
  // Every day that cannot be written, one line per kind: the file's two runs
  // of absent days are one line.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 4) << r.err;
  EXPECT_NE(r.err.find("network_2019_2020.csv:16:3: Max Air Temp (F): no value on 2019-01-15; --fill 1 would fill "
                       "it\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("network_2019_2020.csv:70:1: Date: 2019-03-10 to 2019-03-12 (3 days) are not in the file; 1 "
                       "more like it (line 723); --fill "),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(s / "NET.DAT"));
  // An absent day.
  std::vector<SyntheticDay> days = synthetic_days({2019, 1, 1}, {2019, 12, 31});
  std::vector<SyntheticDay> gap = days;
  gap.erase(gap.begin() + 68);
  spit(s / "gap.csv", synthetic_csv(gap));
  const RunResult g = s.calibrate(with(station_args(), {"--export-daily", "SYN.DAT", "gap.csv"}));
  EXPECT_EQ(g.status, 1);
  EXPECT_EQ(g.err, "hgrvet-calibrate: gap.csv:70:1: date: 2019-03-10 is not in the file; --fill 1 would fill it\n");
  // A missing temperature is named with its line and column.
  days[40].tmn = "NA";
  spit(s / "syn.csv", synthetic_csv(days));
  const RunResult m = s.calibrate(with(station_args(), {"--export-daily", "SYN.DAT", "syn.csv"}));
  EXPECT_EQ(m.status, 1);
  EXPECT_EQ(m.err, "hgrvet-calibrate: syn.csv:42:3: tmin_f: no value on 2019-02-10; --fill 1 would fill it\n");
}

// hgrvet-convert and hgrvet-calibrate --export-daily read the weather through
// the one reader and write through the one writer: the same US-dated network
// export (semicolons, network column names, missing codes in any case, a
// trace of precipitation, absent days and empty cells filled) gives the same
// daily file, byte for byte.
TEST(CalibrateNetwork, ConvertAndExportDailyWriteTheSameFile) {
  Scratch s;
  std::vector<SyntheticDay> days = synthetic_days({2019, 1, 1}, {2020, 12, 31});
  days[40].tmx = "na";                             // a missing code, in lower case
  days[200].pcp = "T";                             // a trace: 0
  days[300].tmn = "";                              // an empty cell
  days.erase(days.begin() + 500, days.begin() + 502);  // two days without a row
  std::string csv = "Date;Station;Max Air Temp (F);Min Air Temp (F);Precip (in);ETos (mm);ETr (mm)\r\n";
  char buf[256];
  for (const SyntheticDay& d : days) {
    std::snprintf(buf, sizeof buf, "%d/%d/%04d;NV02;%s;%s;%s;%.17g;%.17g\r\n", d.date.month, d.date.day, d.date.year,
                  d.tmx.c_str(), d.tmn.c_str(), d.pcp.c_str(), d.etos_mm, d.etrs_mm);
    csv += buf;
  }
  spit(s / "export.csv", csv);
  const std::vector<std::string> reading = {"--date-format", "%m/%d/%Y", "--column", "date=Date",
                                            "--column", "tmax_f=Max Air Temp (F)", "--column",
                                            "tmin_f=Min Air Temp (F)", "--column", "precip_in=Precip (in)",
                                            "--fill", "2"};
  const RunResult c = s.run(HGRVET_CONVERT_EXE, with(with(station_args(), reading), {"-o", "CONVERT.DAT", "export.csv"}));
  ASSERT_EQ(c.status, 0) << c.err;
  const RunResult k = s.calibrate(with(with(station_args(), reading),
                                       {"--column", "etos_mm=ETos (mm)", "--column", "etrs_mm=ETr (mm)",
                                        "--export-daily", "CALIBRATE.DAT", "export.csv"}));
  ASSERT_EQ(k.status, 0) << k.err;
  const std::string converted = slurp(s / "CONVERT.DAT");
  EXPECT_EQ(converted, slurp(s / "CALIBRATE.DAT"));
  const std::vector<std::string> lines = lines_of(converted);
  ASSERT_EQ(lines.size(), 3u + 365 + 366);
  EXPECT_EQ(lines[3 + 200].substr(0, 19), "2019 7 20 201 0.00 ");  // the trace
  // Without --date-format the whole file is one line per kind of fault.
  const RunResult iso = s.run(HGRVET_CONVERT_EXE,
                              with(station_args(), {"--column", "date=Date", "--column", "tmax_f=Max Air Temp (F)",
                                                    "--column", "tmin_f=Min Air Temp (F)", "-o", "ISO.DAT",
                                                    "export.csv"}));
  EXPECT_EQ(iso.status, 1);
  EXPECT_EQ(iso.err, "hgrvet-convert: export.csv:2:1: Date: \"1/1/2019\" is not a date YYYY-MM-DD; 728 more like it "
                     "(lines 3, 4, 5, ...); try --date-format %m/%d/%Y\n"
                     "hgrvet-convert: 729 problems; ISO.DAT was not written\n");
}

// --fill N: runs of at most N days without a value are filled for the daily
// file (the extremes by linear interpolation, the average as their midpoint,
// no rain), each listed; a longer run or one at the edge of
// the years is refused. The fit is the one without the filled days.
TEST(CalibrateNetwork, FillShortGapsForTheDailyFile) {
  Scratch s;
  std::vector<SyntheticDay> days = synthetic_days({2019, 1, 1}, {2019, 12, 31});
  const std::vector<SyntheticDay> all = days;
  days[100].tmx = "NA";                          // 11 April: one missing cell
  days.erase(days.begin() + 67, days.begin() + 70);  // 9 to 11 March: three days without a row
  spit(s / "gap.csv", synthetic_csv(days));
  const RunResult r = s.calibrate(with(station_args(), {"--export-daily", "GAP.DAT", "--fill", "3", "gap.csv"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string absent =
      " (no row): tmax_f interpolated, tmin_f interpolated, tavg_f midpoint of max and min, precip_in not measured: "
      "0.00\n";
  EXPECT_NE(r.out.find("Daily input file GAP.DAT: years 2019 to 2019, 4 days filled (--fill 3)\n"
                       "  2019-03-09" + absent + "  2019-03-10" + absent + "  2019-03-11" + absent +
                       "  2019-04-11 (line 99): tmax_f interpolated\n"),
            std::string::npos)
      << r.out;
  const std::vector<std::string> daily = lines_of(slurp(s / "GAP.DAT"));
  ASSERT_EQ(daily.size(), 3u + 365);
  // 10 March: halfway between 8 and 12 March; 11 April: between 10 and 12 April.
  auto mid = [&](std::size_t a, std::size_t b, double k, std::string SyntheticDay::*f) {
    const double x = std::stod(all[a].*f), y = std::stod(all[b].*f);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", x + (y - x) * k);
    return std::string(buf);
  };
  // Its rain is not made up, and its average is the midpoint of its filled extremes.
  const double tav = (std::stod(all[66].tmx) + std::stod(all[70].tmx) + std::stod(all[66].tmn) + std::stod(all[70].tmn)) / 4;
  char tav_text[32];
  std::snprintf(tav_text, sizeof tav_text, "%.2f", tav);
  EXPECT_EQ(daily[3 + 68], "2019 3 10 69 0.00 " + mid(66, 70, 0.5, &SyntheticDay::tmx) + " " +
                               mid(66, 70, 0.5, &SyntheticDay::tmn) + " " + tav_text + "\r");
  EXPECT_EQ(daily[3 + 100].substr(0, 18), "2019 4 11 101 0.00");
  EXPECT_EQ(daily[3 + 100].substr(19, mid(99, 101, 0.5, &SyntheticDay::tmx).size()), mid(99, 101, 0.5, &SyntheticDay::tmx));
  // The fit is that of the file without the filled days.
  const RunResult nofill = s.calibrate(with(station_args(), {"gap.csv"}));
  ASSERT_EQ(nofill.status, 0);
  EXPECT_EQ(r.out.substr(r.out.find("Station block")), nofill.out.substr(nofill.out.find("Station block")));

  struct Case {
    const char* fill;
    std::vector<SyntheticDay> days;
    const char* message;
  } const cases[] = {
      {"2", days, "gap.csv:69:1: date: 2019-03-09 to 2019-03-11 (3 days) are not in the file; --fill 3 would fill them"},
      {"5", std::vector<SyntheticDay>(all.begin() + 1, all.end()),
       "gap.csv:3:1: date: 2019-01-01 is not in the file (at the start of the years written: no day on that side to "
       "fill from); --fill fills only gaps of up to 7 days between days that are there; no whole year of the file is "
       "free of gaps it cannot fill: add the rows or values they lack to the CSV file; or leave out --export-daily: "
       "the coefficients are fitted without the daily file (--missing-months for a month they lack)"},
  };
  for (const Case& c : cases) {
    std::vector<SyntheticDay> d = c.days;
    if (d.front().date.day != 1) d.insert(d.begin(), SyntheticDay{{2018, 12, 31}, 365, "40", "20", "30", "0", 1, 1});
    spit(s / "gap.csv", synthetic_csv(d));
    const RunResult f = s.calibrate(with(station_args(), {"--export-daily", "GAP2.DAT", "--fill", c.fill, "gap.csv"}));
    EXPECT_EQ(f.status, 1) << c.fill;
    EXPECT_EQ(f.err, "hgrvet-calibrate: " + std::string(c.message) + "\n") << c.fill;
    EXPECT_FALSE(fs::exists(s / "GAP2.DAT"));
  }
  const RunResult lone = s.calibrate(with(station_args(), {"--fill", "3", "gap.csv"}));
  EXPECT_EQ(lone.status, 2);

  // A month without rows: the fit asks for --missing-months, and the daily
  // file is refused whatever --fill says, with the ways on that need no fake
  // month: the whole years free of such a gap (none here), or no daily file.
  std::vector<SyntheticDay> no_march(all.begin(), all.begin() + 59);
  no_march.insert(no_march.end(), all.begin() + 90, all.end());
  spit(s / "nomarch.csv", synthetic_csv(no_march));
  const RunResult fit = s.calibrate(with(station_args(), {"--export-daily", "M.DAT", "--fill", "7", "nomarch.csv"}));
  EXPECT_EQ(fit.status, 1);
  EXPECT_NE(fit.err.find("month 3 (March) has 0 usable days"), std::string::npos) << fit.err;
  EXPECT_NE(fit.err.find("give --missing-months"), std::string::npos) << fit.err;
  const RunResult month = s.calibrate(
      with(station_args(), {"--export-daily", "M.DAT", "--fill", "7", "--missing-months", "nearest", "nomarch.csv"}));
  EXPECT_EQ(month.status, 1);
  EXPECT_EQ(month.err,
            "hgrvet-calibrate: nomarch.csv:61:1: date: 2019-03-01 to 2019-03-31 (31 days) are not in the file; --fill "
            "fills only gaps of up to 7 days between days that are there; no whole year of the file is free of gaps "
            "it cannot fill: add the rows or values they lack to the CSV file; or leave out --export-daily: the "
            "coefficients are fitted without the daily file (--missing-months for a month they lack)\n");
  EXPECT_FALSE(fs::exists(s / "M.DAT"));
  const RunResult week = s.calibrate(with(station_args(), {"--export-daily", "M.DAT", "--fill", "8", "nomarch.csv"}));
  EXPECT_EQ(week.status, 2);
  EXPECT_NE(week.err.find("--fill 8: give a whole number 0..7"), std::string::npos) << week.err;
}

// Decimal latitudes: the fields hgrvet adds as they stand.
TEST(CalibrateNetwork, DecimalLatitudes) {
  Scratch s;
  spit(s / "syn.csv", synthetic_csv(synthetic_days({2019, 1, 1}, {2019, 12, 31})));
  struct Case {
    const char* lat;
    const char* line;
  } const cases[] = {
      {"40.5867", "Latitude  40.5867 degrees, written as the fields 40 35 12 (40.5866661 degrees as hgrvet takes it)"},
      {"-5.5", "Latitude  -5.5 degrees, written as the fields -6 30 0 (-5.5000000 degrees as hgrvet takes it)"},
      {"33.99999", "Latitude  33.99999 degrees, written as the fields 34 0 0 (34.0000000 degrees as hgrvet takes it)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = station_args();
    args[3] = c.lat;
    args.push_back("syn.csv");
    const RunResult r = s.calibrate(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string(c.line) + "\n"), std::string::npos) << r.out.substr(0, 300);
  }
  std::vector<std::string> args = station_args();
  args[3] = "-12.25";
  args.push_back("syn.csv");
  const RunResult r = s.calibrate(args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "hgrvet-calibrate: --lat -12.25: hgrvet's degrees field holds -9..99 (two columns), so this latitude "
                   "cannot be written (see --help)\n");
}

// The ASCE export: units in the header, one row per day with the terms, the
// calibrated Hargreaves value equal to the block's coefficient times the raw.
TEST(CalibrateNetwork, AsceExport) {
  Scratch s;
  const RunResult r = s.calibrate(with(network_args(), {"--wind-height", "2", "--export-asce", "asce.csv",
                                                     (kData / "network_2019_2020.csv").string()}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // the wind height was given: no note
  const std::vector<std::string> rows = lines_of(slurp(s / "asce.csv"));
  ASSERT_EQ(rows.size(), 728u);
  EXPECT_EQ(rows[0],
            "date,used,ra_mj_m2,rso_mj_m2,rs_rso,es_kpa,ea_kpa,u2_m_s,etos_asce_mm,etrs_asce_mm,hargreaves_raw_mm,"
            "etos_hargreaves_mm,etrs_hargreaves_mm");
  // 1/2/2019: tmax 43.1 F, tmin 22.9 F, dew point 20.0 F, 112.9 W/m2, 4.4 mph at 2 m.
  AsceDay a;
  a.tmax_c = (43.1 - 32) / 1.8;
  a.tmin_c = (22.9 - 32) / 1.8;
  a.ea_kpa = saturation_vapour_pressure((20.0 - 32) / 1.8);
  a.rs_mj = 112.9 * 0.0864;
  a.u2_ms = 4.4 * 0.44704;
  a.elevation_m = 1500 * 0.3048;
  a.latitude_rad = (40 + (12 / 60.0 + 35) / 60.0) * 3.14159265358979323846 / 180.0;
  a.doy = 2;
  const AsceTerms t = asce_terms(a);
  char expect[256];
  std::snprintf(expect, sizeof expect, "2019-01-02,1,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,", t.ra, t.rso,
                a.rs_mj / t.rso, t.es, t.ea, t.u2, asce_et(t, Reference::Short), asce_et(t, Reference::Tall));
  ASSERT_GE(rows[2].size(), std::strlen(expect));
  EXPECT_EQ(rows[2].substr(0, std::strlen(expect)), expect);
  // Calibrated = the January coefficients of the block times the raw value.
  std::vector<std::string> cells;
  std::stringstream ss(rows[2]);
  for (std::string c; std::getline(ss, c, ',');) cells.push_back(c);
  ASSERT_EQ(cells.size(), 13u);
  const std::vector<std::string> out = lines_of(r.out);
  const double etrs_jan = std::stod(out[out.size() - 2].substr(0, 6)), etos_jan = std::stod(out.back().substr(0, 6));
  EXPECT_NEAR(std::stod(cells[11]), etos_jan * std::stod(cells[10]), 0.002);
  EXPECT_NEAR(std::stod(cells[12]), etrs_jan * std::stod(cells[10]), 0.002);
  // A flagged day is exported, marked unused; a day lacking a value has no ET.
  EXPECT_EQ(rows[163].rfind("2019-06-15,0,", 0), 0u);  // after 3 absent days in March
  EXPECT_EQ(rows[15].rfind("2019-01-15,0,", 0), 0u);
  EXPECT_EQ(rows[15].substr(rows[15].size() - 5), ",,,,,");
}

// Leave-one-year-out on the bundled example: one row per year.
TEST(CalibrateNetwork, LeaveOneYearOutOnTheExample) {
  Scratch s;
  const RunResult r = s.calibrate({"--name", "NORTH VALLEY NEW (SAMPLE)", "--lat", "40:35:12", "--elev", "1500ft",
                                   "--wind-height", "3", "--validate", "leave-one-year-out",
                                   (kExamples / "north_valley.csv").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> out = lines_of(r.out);
  std::size_t at = 0;
  while (at < out.size() && out[at].rfind("Leave-one-year-out validation", 0) != 0) ++at;
  ASSERT_LT(at + 5, out.size());
  EXPECT_EQ(out[at + 1], "Year  Days |  ETos bias    RMSE      R2 |  ETrs bias    RMSE      R2");
  for (int k = 0; k < 3; ++k) {
    const std::string& l = out[at + 2 + static_cast<std::size_t>(k)];
    // Usable days: the example's made-up radiation runs above the clear-sky
    // value on some autumn days, which the quality checks leave out.
    EXPECT_EQ(l.substr(0, 4), std::to_string(2019 + k)) << l;
    const int used = std::stoi(l.substr(4, 6));
    EXPECT_GT(used, 330) << l;
    EXPECT_LE(used, k == 1 ? 366 : 365) << l;
    // The error on a year the fit has not seen is not zero, and the fit still
    // explains part of the daily variation.
    const double rmse = std::stod(l.substr(24, 8)), r2 = std::stod(l.substr(32, 8));
    EXPECT_GT(rmse, 0.05) << l;
    EXPECT_GT(r2, 0.3) << l;
  }
  spit(s / "syn.csv", synthetic_csv(synthetic_days({2019, 1, 1}, {2019, 12, 31})));
  const RunResult y1 = s.calibrate(with(station_args(), {"--validate", "leave-one-year-out", "syn.csv"}));
  EXPECT_EQ(y1.status, 1);
  EXPECT_EQ(y1.err, "hgrvet-calibrate: syn.csv: --validate leave-one-year-out needs usable days in at least two years: "
                     "leave out --validate, or add the rows of another year to the CSV file\n");
  const RunResult bad = s.calibrate(with(station_args(), {"--validate", "k-fold", "syn.csv"}));
  EXPECT_EQ(bad.status, 2);
}

// The README's example run is a real run: the same command in a folder with
// copies of the example files prints the report the README shows.
TEST(CalibrateNetwork, ReadmeExampleIsARealRun) {
  Scratch s;
  const std::string readme = slurp(fs::path(HGRVET_SOURCE_DIR) / "README.md");
  const std::size_t at = readme.find("$ hgrvet-calibrate --name \"NORTH VALLEY NEW (SAMPLE)\"");
  ASSERT_NE(at, std::string::npos);
  const std::size_t report = readme.find("Station   ", at);
  const std::size_t end = readme.find("```", report);
  ASSERT_NE(end, std::string::npos);
  spit(s / "COEFHGRV.DAT", slurp(kExamples / "COEFHGRV.DAT"));
  spit(s / "north_valley.csv", slurp(kExamples / "north_valley.csv"));
  const RunResult r = s.calibrate({"--name", "NORTH VALLEY NEW (SAMPLE)", "--lat", "40:35:12", "--elev", "1500ft",
                                   "--wind-height", "3", "--chart", "north_valley.svg", "--export-daily", "NVNEW.DAT",
                                   "--qc-report", "nv-qc.csv", "--validate", "leave-one-year-out", "--into",
                                   "COEFHGRV.DAT", "--station", "15", "north_valley.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, readme.substr(report, end - report));
  const std::vector<std::string> coef = lines_of(slurp(s / "COEFHGRV.DAT"));
  ASSERT_EQ(coef.size(), 45u);
  EXPECT_NE(readme.find("NORTH VALLEY NEW (SAMPLE)\n" + coef[43].substr(0, 72) + "\n" + coef[44].substr(0, 72) + "\n"),
            std::string::npos);
  // The rows the README shows are the ones hgrvet reads from the file.
  const std::size_t rows = readme.find("\n", readme.find("NORTH VALLEY NEW (SAMPLE)\n", end)) + 1;
  ASSERT_NE(rows, std::string::npos + 1);
  const std::vector<std::string> shown = lines_of(readme.substr(rows, 146));
  ASSERT_GE(shown.size(), 2u);
  expect_block_read_back(slurp(kExamples / "COEFHGRV.DAT"), slurp(s / "COEFHGRV.DAT"), 15,
                         "NORTH VALLEY NEW (SAMPLE)", shown[0], shown[1]);
}

// --list shows the 15 blocks as hgrvet reads them; a file that is not a
// coefficient file is refused naming the line.
TEST(CalibrateNetwork, ListTheBlocks) {
  Scratch s;
  const RunResult r = s.calibrate({"--list", (kExamples / "COEFHGRV.DAT").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> out = lines_of(r.out);
  ASSERT_EQ(out.size(), 2u + 30);
  EXPECT_EQ(out[2], "    1     1  NORTH VALLEY (SAMPLE)        ETrs 0.922 0.974 1.069 1.117 1.178 1.162 1.211 1.217 "
                    "1.152 1.148 1.094 1.069");
  EXPECT_EQ(out[3], std::string(41, ' ') + "ETos 0.800 0.814 0.873 0.903 0.948 0.935 0.997 0.991 0.933 0.960 0.901 0.877");
  EXPECT_EQ(out[6].substr(0, 41), "    3     7  EAST BENCH (SAMPLE)         ");
  const RunResult z = s.calibrate({"--list", "/dev/zero"});
  EXPECT_EQ(z.status, 1);
  EXPECT_EQ(z.err, "hgrvet-calibrate: /dev/zero:1: line longer than 1 MiB (1048576 bytes); this is not a "
                   "coefficient file: correct the name\n");
  const RunResult d = s.calibrate({"--list", (kExamples / "daily.txt").string()});
  EXPECT_EQ(d.status, 1);
  EXPECT_NE(d.err.find("daily.txt:2: ETrs value 1 of block 1 \"403512\" is outside 0..10"), std::string::npos);
}

// Hostile input gives one short line and status 1: a device that never ends a
// line, a NUL byte in a cell, a cell far longer than any number, and input too
// large for the memory at hand.
TEST(CalibrateNetwork, MessagesOnHostileInput) {
  Scratch s;
  RunResult r = s.calibrate(with(station_args(), {"/dev/zero"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hgrvet-calibrate: /dev/zero:1: line longer than 1 MiB (1048576 bytes); this is not a "
                   "weather file: correct the name\n");
  std::vector<SyntheticDay> days = synthetic_days({2019, 1, 1}, {2019, 12, 31});
  const std::string head = "date,tmax_f,tmin_f,etos_mm,etrs_mm\n2019-01-01,40,20,1,1\n";
  spit(s / "nul.csv", head + std::string("2019-01-02,4\0" "5.1,20,1,1\n", 24));
  r = s.calibrate(with(station_args(), {"nul.csv"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hgrvet-calibrate: nul.csv:3:2: tmax_f: \"4\\x005.1\" is not a number\n");
  spit(s / "long.csv", head + "2019-01-02," + std::string(100000, '8') + "x,20,1,1\n");
  r = s.calibrate(with(station_args(), {"long.csv"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hgrvet-calibrate: long.csv:3:2: tmax_f: \"" + std::string(40, '8') +
                       "\u2026\" is not a number\n");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit stops the sanitizer's run-time itself";
#else
  // 36 MB of one-character cells, each after a blank, take far more than
  // 100 MB once split (a line with blanks keeps its cells: a view of 16
  // bytes a cell, besides the text itself).
  std::string big;
  for (int i = 0; i < 60000; ++i) {
    for (int k = 0; k < 200; ++k) big.append(k ? ", 1" : "1");
    big += '\n';
  }
  spit(s / "big.csv", big);
  std::string cmd = "ulimit -v 100000; " + quote(HGRVET_CALIBRATE_EXE);
  for (const std::string& a : with(station_args(), {"big.csv"})) cmd.append(1, ' ').append(quote(a));
  spit(s.dir() / ".." / "alloc.sh", cmd + " 2>../alloc.err\n");
  const int raw = std::system(("cd " + quote(s.dir().string()) + " && bash ../alloc.sh").c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
  EXPECT_EQ(slurp(s.dir() / ".." / "alloc.err"),
            "hgrvet-calibrate: out of memory: the input is too large to hold; no file was changed\n");
#endif
}

// The real 2015 record of the Fallon, NV AgriMet station, read as the network
// exports it (YEAR, MONTH, DAY columns, its own header names, "NO RECORD"
// for a missing wind, and its own ETRS and ETOS passed over), with the full
// clear-sky radiation: every day's exported ETos and ETrs agrees with REF-ET
// 4.1's published values within 0.02 mm beyond the rounding of both (REF-ET
// prints two decimals, one from 10 mm up; the export three).
TEST(CalibrateNetwork, FallonExportAgreesWithRefEt) {
  Scratch s;
  const fs::path data = kNetworkData / "fallon-2015";
  const RunResult r = calibrate_fallon(s);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Weather   FALN_Agrimet_daily_raw_2015.csv: 365 days, 2015-01-01 to 2015-12-31\n"),
            std::string::npos)
      << r.out;
  const std::map<std::string, RefEtDay> published =
      refet_published(data / "FALN_Agrimet_daily_raw_2015.out", "2015");
  ASSERT_EQ(published.size(), 365u);
  int compared = 0;
  const std::vector<std::string> rows = lines_of(slurp(s / "asce.csv"));
  ASSERT_EQ(rows.size(), 366u);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    std::vector<std::string> c;
    std::istringstream in(rows[i]);
    for (std::string cell; std::getline(in, cell, ',');) c.push_back(cell);
    ASSERT_GE(c.size(), 10u) << rows[i];
    if (c[8].empty()) continue;  // 22 April: no wind, no ASCE value
    const RefEtDay& p = published.at(c[0]);
    EXPECT_NEAR(std::stod(c[9]), p.etr, 0.02 + p.etr_digit / 2 + 0.0005) << c[0] << " ETrs";
    EXPECT_NEAR(std::stod(c[8]), p.eto, 0.02 + p.eto_digit / 2 + 0.0005) << c[0] << " ETos";
    ++compared;
  }
  EXPECT_EQ(compared, 364);
}

// Planted mistakes, each in a real or synthetic record with one thing changed,
// that give coefficients no calibrated station shows: refused (exit 1) with
// the input that moves the coefficient most and its mend named, nothing on
// standard output, every file (the --into file among them) byte for byte as it
// was. The Fallon 2015 record with an average temperature column in degrees C
// under a tavg_f header (its max and min right): a warmer TAV raises hgrvet's
// Hargreaves value, so +1 C lowers the coefficient. The synthetic station with
// ETos in inches under etos_mm: each month's ETos coefficient is its factor
// over 25.4 (January's 0.850 the farthest below 0.3), and +10 % in that column
// moves it by exactly +10.0 %.
TEST(CalibrateNetwork, PlantedMistakesGiveNoCoefficientFile) {
  Scratch s;
  const fs::path data = fs::path(HGRVET_SOURCE_DIR) / "tests" / "kit" / "weather" / "data" / "fallon-2015";
  std::string fallon;
  {
    const std::vector<std::string> rows = lines_of(slurp(data / "FALN_Agrimet_daily_raw_2015.csv"));
    fallon = rows[0].substr(0, rows[0].find_last_not_of('\r') + 1) + ",tavg_f\r\n";
    for (std::size_t i = 1; i < rows.size(); ++i) {
      std::vector<std::string> c;
      std::istringstream in(rows[i].substr(0, rows[i].find_last_not_of('\r') + 1));
      for (std::string cell; std::getline(in, cell, ',');) c.push_back(cell);
      ASSERT_GE(c.size(), 5u) << rows[i];
      char t[32];
      std::snprintf(t, sizeof t, "%.2f", ((std::stod(c[3]) + std::stod(c[4])) / 2 - 32) / 1.8);  // MN, MX in F
      fallon += rows[i].substr(0, rows[i].find_last_not_of('\r') + 1) + "," + t + "\r\n";
    }
  }
  spit(s / "fallon.csv", fallon);
  const std::vector<SyntheticDay> days = synthetic_days({2019, 1, 1}, {2020, 12, 31});
  std::string inches = "date,tmax_f,tmin_f,tavg_f,precip_in,etos_mm,etrs_mm\n";
  for (const SyntheticDay& d : days) {
    char row[200];
    std::snprintf(row, sizeof row, "%04d-%02d-%02d,%s,%s,%s,%s,%.17g,%.17g\n", d.date.year, d.date.month, d.date.day,
                  d.tmx.c_str(), d.tmn.c_str(), d.tav.c_str(), d.pcp.c_str(), d.etos_mm / 25.4, d.etrs_mm);
    inches += row;
  }
  spit(s / "inches.csv", inches);
  std::string etos_line = "inches.csv:1:6: etos_mm: the ETos coefficients of ";
  for (int m = 1; m <= 12; ++m) {
    char v[48];
    std::snprintf(v, sizeof v, "%s (%.3f)", month_name(m), kEtosFactor[m - 1] / 25.4);
    etos_line += std::string(m == 1 ? "" : m == 12 ? " and " : ", ") + v;
  }
  etos_line += " lie outside 0.3 to 3.0, the range of calibrated stations; in January, the inputs that move it "
               "most: etos_mm (+10 %: +10.0 %), tavg_f (+1 C: -";
  spit(s / "COEFHGRV.DAT", slurp(kExamples / "COEFHGRV.DAT"));
  // The README's command for the record, on the planted file.
  const std::vector<std::string> planted_args = {
      "--name", "FALLON NV (AGRIMET)", "--lat", "39.4575", "--elev", "1208.5m", "--wind-height", "3", "--rso",
      "full", "--column", "tmin_f=MN", "--column", "tmax_f=MX", "--column", "rs_langley=SR", "--column",
      "tdew_f=YM", "--column", "wind_mph=UA", "--column", "ignore=ETRS", "--column", "ignore=ETOS", "--missing",
      "NA,NO RECORD", "--export-daily", "FALLON.DAT", "--into", "COEFHGRV.DAT", "--station", "15"};
  const std::vector<std::string> synthetic_args =
      with(station_args(), {"--into", "COEFHGRV.DAT", "--station", "14", "--export-daily", "SYN.DAT"});
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> named;  // texts the refusal holds
  } const cases[] = {
      {"tavg in C under tavg_f",
       with(planted_args, {"fallon.csv"}),
       {"hgrvet-calibrate: fallon.csv:1:11: tavg_f: the ETrs coefficients of ",
        " lie outside 0.3 to 4.0, the range of calibrated stations; in ",
        ", the inputs that move it most: tavg_f (+1 C: -", "check the unit of tavg_f (an average temperature in "
        "degrees C under a _f header, or the reverse)\n",
        "hgrvet-calibrate: fallon.csv:1:11: tavg_f: the ETos coefficients of ", "give --accept-implausible"}},
      // Accepted as plausible, a coefficient of 10 or more still cannot be
      // written; it is named before December's too few days.
      {"tavg in C under tavg_f, accepted",
       with(planted_args, {"--accept-implausible", "fallon.csv"}),
       {"hgrvet-calibrate: fallon.csv: month 11 (November): the ETrs coefficient 10.56",  // as the README says
        " is not one the (12F6.3) layout holds (0 to 9.999): a month's ASCE total ten or more times hgrvet's "
        "Hargreaves total: most likely an input in another unit (an average temperature in degrees C under a tavg_f "
        "header", "give --missing-months keep, nearest or a value for"}},
      {"ETos in inches under etos_mm",
       with(synthetic_args, {"inches.csv"}),
       {"hgrvet-calibrate: " + etos_line, "; check the unit of etos_mm (inches under an _mm header, or the reverse)\n",
        "give --accept-implausible"}},
  };
  for (const Case& c : cases) {
    const auto before = s.snapshot();
    const RunResult r = s.calibrate(c.args);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.what;
    for (const std::string& text : c.named) EXPECT_NE(r.err.find(text), std::string::npos) << c.what << ": " << text << "\n" << r.err;
    EXPECT_EQ(s.snapshot(), before) << c.what;
    // The README shows the first refusal as the command prints it.
    if (&c == &cases[0]) {
      EXPECT_NE(slurp(fs::path(HGRVET_SOURCE_DIR) / "README.md").find(" --station 15 fallon.csv\n" + r.err + "```\n"),
                std::string::npos)
          << r.err;
    }
  }
  // The mends named: the column under its unit's name, or the month taken
  // from the one beside it, write a block that hgrvet reads back in its layout.
  const std::string original = slurp(kExamples / "COEFHGRV.DAT");
  for (const std::vector<std::string>& mended :
       {with(planted_args, {"--column", "tavg_c=tavg_f", "fallon.csv"}),
        with(planted_args, {"--accept-implausible", "--missing-months", "nearest", "fallon.csv"})}) {
    spit(s / "COEFHGRV.DAT", original);
    const RunResult r = s.calibrate(mended);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string after = slurp(s / "COEFHGRV.DAT");
    const std::vector<std::string> lines = lines_of(after);
    ASSERT_EQ(lines.size(), 45u);
    expect_block_read_back(original, after, 15, "FALLON NV (AGRIMET)", lines[43], lines[44]);
  }
}

// Data labelled with the wrong unit pass every daily limit, yet their months
// do not: each such file is refused by convert and calibrate with the mend
// named (exit 1, nothing written), and taken with --accept-implausible, the
// finding then a note. Degrees C under tmax_f and tmin_f; MJ/m2 under
// rs_langley (every month's Rs/Rso about 0.04).
TEST(CalibrateNetwork, MislabelledUnitsAreRefusedWithTheMend) {
  Scratch s;
  const std::vector<SyntheticDay> days = synthetic_days({2019, 1, 1}, {2019, 12, 31});
  std::string celsius = "date,tmax_f,tmin_f,etos_mm,etrs_mm\n", langley = "date,tmax_f,tmin_f,tdew_f,rs_langley,wind_mph\n";
  double july_sum = 0;
  int july_days = 0;
  for (const SyntheticDay& d : days) {
    char row[160];
    const double tx = std::stod(d.tmx), tn = std::stod(d.tmn);
    std::snprintf(row, sizeof row, "%04d-%02d-%02d,%.1f,%.1f,%.3f,%.3f\n", d.date.year, d.date.month, d.date.day,
                  (tx - 32) / 1.8, (tn - 32) / 1.8, d.etos_mm, d.etrs_mm);
    celsius += row;
    // Rs in MJ/m2, about half the extraterrestrial radiation of the day.
    const double rs_mj = 0.5 * 24 * 60 / 3.14159265 * 0.082 * (1 + 0.033 * std::cos(2 * 3.14159265 * d.doy / 365)) *
                         (0.6 + 0.4 * std::sin(2 * 3.14159265 * (d.doy - 80) / 365));
    std::snprintf(row, sizeof row, "%04d-%02d-%02d,%s,%s,%.1f,%.2f,%.1f\n", d.date.year, d.date.month, d.date.day,
                  d.tmx.c_str(), d.tmn.c_str(), tn - 5, rs_mj, 4 + 0.3 * (d.doy % 5));
    langley += row;
    // July's maximum as written in degrees C, for its mean.
    if (d.date.month == 7) {
      char c[32];
      std::snprintf(c, sizeof c, "%.1f", (tx - 32) / 1.8);
      july_sum += std::stod(c);
      ++july_days;
    }
  }
  char july[32];
  std::snprintf(july, sizeof july, "%.1f", july_sum / july_days);
  spit(s / "celsius.csv", celsius);
  spit(s / "langley.csv", langley);
  const std::string temp_line =
      "celsius.csv:1:2: tmax_f: the warmest month's mean maximum is " + std::string(july) +
      " F (July), below 50 F; it looks like degrees C: name the columns tmax_c and tmin_c";
  struct Case {
    const char* exe;
    std::vector<std::string> args;
    std::string first;  // the first finding line
    int findings;
  } const cases[] = {
      {HGRVET_CONVERT_EXE, {"-o", "C.DAT", "celsius.csv"}, "hgrvet-convert: " + temp_line, 1},
      // calibrate also finds the coefficients these give (ETrs and ETos, beyond 0.3 to 4.0 and 3.0).
      {HGRVET_CALIBRATE_EXE, {"--export-daily", "C.DAT", "celsius.csv"}, "hgrvet-calibrate: " + temp_line, 3},
      {HGRVET_CALIBRATE_EXE, {"--wind-height", "2", "langley.csv"},
       "hgrvet-calibrate: langley.csv:1:5: rs_langley: the mean Rs/Rso of January is 0.0", 12},
  };
  for (const Case& c : cases) {
    const auto before = s.snapshot();
    const RunResult r = s.run(c.exe, with(station_args(), c.args));
    EXPECT_EQ(r.status, 1) << c.args.back();
    EXPECT_EQ(r.err.rfind(c.first, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.findings + 1) << r.err;
    EXPECT_NE(r.err.find(std::to_string(c.findings) + (c.findings == 1 ? " finding" : " findings") +
                         " of implausible data; give --accept-implausible to go on with them\n"),
              std::string::npos)
        << r.err;
    if (c.findings == 3) {
      EXPECT_NE(r.err.find("check the unit of the temperature columns tmax_f and tmin_f\n"), std::string::npos);
    }
    if (c.findings == 12) {
      EXPECT_NE(r.err.find("it looks like MJ/m2 labelled langleys: name the column rs_mj"), std::string::npos);
    }
    EXPECT_EQ(s.snapshot(), before) << c.args.back();
    // Accepted (the winter of such data gives no Hargreaves value to fit).
    std::vector<std::string> accept = {"--accept-implausible"};
    if (std::string(c.exe) == HGRVET_CALIBRATE_EXE) accept = {"--accept-implausible", "--missing-months", "nearest"};
    const RunResult ok = s.run(c.exe, with(station_args(), with(c.args, accept)));
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.err.find(": note: " + c.first.substr(c.first.find(": ") + 2)), std::string::npos) << ok.err;
  }

  // A -99 F minimum is a placeholder, not a temperature: no value that day,
  // counted in the report; convert names the gap and the --fill that mends it.
  std::string placeholder = synthetic_csv(days);
  const std::size_t row = placeholder.find("2019-03-10,");
  const std::size_t tmn = placeholder.find(',', placeholder.find(',', row) + 1) + 1;
  placeholder.replace(tmn, placeholder.find(',', tmn) - tmn, "-99");
  spit(s / "placeholder.csv", placeholder);
  const RunResult cal = s.calibrate(with(station_args(), {"placeholder.csv"}));
  ASSERT_EQ(cal.status, 0) << cal.err;
  EXPECT_NE(cal.out.find("\nNo value  1 \"-99\" (--missing)\n"), std::string::npos) << cal.out;
  EXPECT_NE(cal.out.find("first: 2019-03-10, line 70, tmin_f"), std::string::npos) << cal.out;
  const RunResult conv = s.run(HGRVET_CONVERT_EXE, with(station_args(), {"-o", "P.DAT", "placeholder.csv"}));
  EXPECT_EQ(conv.status, 1);
  EXPECT_EQ(conv.err.rfind("hgrvet-convert: placeholder.csv:70:3: tmin_f: no value on 2019-03-10; --fill 1 would fill "
                           "it\n",
                           0),
            0u)
      << conv.err;
}

}  // namespace
}  // namespace hgrvet::calibrate
