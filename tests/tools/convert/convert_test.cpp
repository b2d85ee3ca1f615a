// hgrvet-convert: the fixture CSV to a daily file, every problem listed at
// once, filling, whole years, and files left alone on a failure.
#include "tools/convert/convert.h"

#include <gtest/gtest.h>

#include "kit/check/check.h"
#include "tools/support.h"

namespace hgrvet::tools::convert {
namespace {

namespace fs = std::filesystem;
using test::lines_of;

const std::vector<std::string> kStation = {"--name", "TEMPS ONLY", "--lat", "40:35:12", "--elev", "1500ft"};

std::vector<std::string> args(const std::string& csv, const std::string& out, std::vector<std::string> more = {}) {
  std::vector<std::string> a = {csv, "-o", out};
  a.insert(a.end(), kStation.begin(), kStation.end());
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

// A CSV of the days of `year` in the fixture's layout, with `edit` applied to
// the row of each day (an empty result drops the row).
std::string csv_year(int year, const std::function<std::string(int doy, const std::string&)>& edit = {}) {
  std::string s = "date,tmax_f,tmin_f,precip_in\n";
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int doy = 0;
  for (int m = 1; m <= 12; ++m) {
    const int n = m == 2 && year % 4 == 0 ? 29 : kDays[m - 1];
    for (int d = 1; d <= n; ++d) {
      ++doy;
      char row[64];
      std::snprintf(row, sizeof row, "%d-%02d-%02d,%d.0,%d.0,0.00", year, m, d, 60 + doy % 10, 40 + doy % 10);
      std::string r = edit ? edit(doy, row) : std::string(row);
      if (!r.empty()) s += r + "\n";
    }
  }
  return s;
}

TEST(Convert, TemperatureCsvBecomesADailyFileHgrvetReadsCleanly) {
  const fs::path dir = test::scratch();
  const std::string out = (dir / "T.DAT").string();
  const RunResult r = run(args(test::fixture("temps.csv").string(), out));
  ASSERT_EQ(r.status, kOk) << r.err;
  EXPECT_EQ(r.out, "Latitude line: 403512 (40 35 12), which hgrvet takes as 40.586666\n"
                   "Average temperature: (max+min)/2, the file has no average temperature column\nWrote " + out +
                       ": 1991 to 1992, 731 days\n");
  const std::vector<std::string> lines = lines_of(test::slurp(out));
  ASSERT_EQ(lines.size(), 3u + 365 + 366);
  EXPECT_EQ(lines[0], "TEMPS ONLY");
  EXPECT_EQ(lines[1], "403512");
  EXPECT_EQ(lines[2], "1500.0 1991 1992");
  // Day 1 of the fixture: the season 60 + 25 sin(2 pi (1 - 105)/365) = 35.600,
  // the maximum 35.600 + 3 sin(2.3) = 37.837 -> 37.8; the minimum
  // 35.600 - 22 - 4 cos(2 pi/365) + 2 sin(1.7) = 11.584 -> 11.6; the average the
  // mean, 24.7.
  EXPECT_EQ(lines[3], "1991 1 1 1 0.00 37.80 11.60 24.70");
  // hgrvet's 29 February, day 60: the season 60 + 25 sin(2 pi (60 - 105)/365) =
  // 42.514, the maximum 42.514 + 3 sin(138) = 41.829 -> 41.8; the minimum
  // 42.514 - 22 - 4 cos(2 pi 60/365) + 2 sin(102) = 20.454 -> 20.5; the mean 31.15.
  EXPECT_EQ(lines[3 + 365 + 59], "1992 2 29 60 0.00 41.80 20.50 31.15");
  EXPECT_EQ(lines.back().substr(0, 16), "1992 12 31 366 0");
  EXPECT_TRUE(kit::check_daily(out, test::slurp(out)).empty());
  // Written through a temporary file: nothing else is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A CSV saved as UTF-16 with a byte-order mark (Excel's "Unicode Text", in
// either byte order) gives the daily file of the same CSV in UTF-8; saved
// without a mark it is refused with the mend, and nothing is written.
TEST(Convert, Utf16CsvIsReadAsItsText) {
  const fs::path dir = test::scratch();
  const std::string csv = test::slurp(test::fixture("temps.csv"));
  const RunResult plain = run(args(test::fixture("temps.csv").string(), (dir / "U8.DAT").string()));
  ASSERT_EQ(plain.status, kOk) << plain.err;
  struct Case {
    const char* name;
    const char* mark;
    bool little;
  } const cases[] = {{"le.csv", "\xFF\xFE", true}, {"be.csv", "\xFE\xFF", false}, {"bare.csv", "", true}};
  for (const Case& c : cases) {
    std::string bytes = c.mark;
    for (const char ch : csv) bytes += c.little ? std::string{ch, '\0'} : std::string{'\0', ch};
    test::spit(dir / c.name, bytes);
    const std::string out = (dir / (std::string(c.name) + ".DAT")).string();
    const RunResult r = run(args((dir / c.name).string(), out));
    if (*c.mark == '\0') {
      EXPECT_EQ(r.status, kBadData) << c.name;
      EXPECT_EQ(r.err, "hgrvet-convert: " + (dir / c.name).string() +
                           ": UTF-16 text without a byte-order mark; save it as UTF-8\n");
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    ASSERT_EQ(r.status, kOk) << c.name << r.err;
    EXPECT_EQ(test::slurp(out), test::slurp(dir / "U8.DAT")) << c.name;
  }
}

TEST(Convert, EveryProblemIsListedAndNothingIsWritten) {
  const fs::path dir = test::scratch();
  const std::string csv = (dir / "w.csv").string(), out = (dir / "D.DAT").string();
  // Lines: header 1, day n on line n + 1 until the dropped days 20 and 21,
  // from day 22 on line n - 1.
  test::spit(csv, csv_year(1991, [](int doy, const std::string& row) -> std::string {
               const std::string date = row.substr(0, 10);
               if (doy == 10) return date + ",NA,40.0,0.00";     // line 11: missing value
               if (doy == 20 || doy == 21) return "";            // days 20, 21: no rows
               if (doy == 41) return date + ",30.0,40.0,0.00";   // line 40: max below min
               if (doy == 51) return date + ",abc,40.0,0.00";    // line 50: not a number
               if (doy == 61) return date + ",99.0,-99,0.00";    // line 60: missing-value code
               if (doy == 71) return date + ",61.0,41.0,-1.00";  // line 70: impossible precipitation
               return row;
             }));
  test::spit(out, "keep me");
  const RunResult r = run(args(csv, out));
  EXPECT_EQ(r.status, kBadData);
  EXPECT_EQ(r.out, "");
  // Every line on standard error carries the program's name.
  const std::string p = "hgrvet-convert: " + csv;
  EXPECT_EQ(r.err, p + ":11:2: tmax_f: no value on 1991-01-10; --fill 1 would fill it\n" + p +
                       ":21:1: date: 1991-01-20 to 1991-01-21 (2 days) are not in the file; --fill 2 would fill them\n" +
                       p +
                       ":40:2: tmax_f: the maximum 30.0 F is below the minimum 40.0 F on 1991-02-10, which ends "
                       "hgrvet's run; correct the day in the CSV file, or see that --column gives tmax and tmin their "
                       "own headers\n" +
                       p + ":50:2: tmax_f: \"abc\" is not a number; if it stands for no value, add it to --missing\n" +
                       p + ":60:3: tmin_f: no value on 1991-03-02; --fill 1 would fill it\n" + p +
                       ":70:4: precip_in: -1.00 is outside 0..78.74 inches; check the column's unit, or add the value to "
                       "--missing if it stands for no value\n" + "hgrvet-convert: 6 problems; " + out +
                       " was not written\n");
  EXPECT_EQ(test::slurp(out), "keep me");
}

TEST(Convert, FillInterpolatesShortRunsAndListsEveryFilledDay) {
  const fs::path dir = test::scratch();
  const std::string csv = (dir / "w.csv").string(), out = (dir / "D.DAT").string();
  test::spit(csv, csv_year(1991, [](int doy, const std::string& row) -> std::string {
               const std::string date = row.substr(0, 10);
               if (doy == 10) return date + ",,40.0,0.00";  // between 69.0 (day 9) and 61.0 (day 11)
               if (doy >= 20 && doy <= 22) return "";       // between 69/49 (day 19) and 63/43 (day 23)
               return row;
             }));
  const RunResult r2 = run(args(csv, out, {"--fill", "2"}));
  EXPECT_EQ(r2.status, kBadData);
  EXPECT_NE(r2.err.find(":21:1: date: 1991-01-20 to 1991-01-22 (3 days) are not in the file; --fill 3 would fill them"),
            std::string::npos)
      << r2.err;
  const RunResult r = run(args(csv, out, {"--fill", "3"}));
  ASSERT_EQ(r.status, kOk) << r.err;
  EXPECT_EQ(r.out,
            "Latitude line: 403512 (40 35 12), which hgrvet takes as 40.586666\n"
            "Average temperature: (max+min)/2, the file has no average temperature column\n"
            "Filled:\n"
            "  1991-01-10 (line 11): tmax_f interpolated\n"
            "  1991-01-20 (no row): tmax_f interpolated, tmin_f interpolated, precip_in not measured: 0.00\n"
            "  1991-01-21 (no row): tmax_f interpolated, tmin_f interpolated, precip_in not measured: 0.00\n"
            "  1991-01-22 (no row): tmax_f interpolated, tmin_f interpolated, precip_in not measured: 0.00\n"
            "No value: 1 empty cell (--missing)\n"
            "Wrote " +
                out + ": 1991 to 1991, 365 days\n");
  const std::vector<std::string> lines = lines_of(test::slurp(out));
  EXPECT_EQ(lines[3 + 9], "1991 1 10 10 0.00 65.00 40.00 52.50");
  // Three steps from 69 to 63 and from 49 to 43: 67.5, 66, 64.5 and 47.5, 46, 44.5.
  EXPECT_EQ(lines[3 + 19], "1991 1 20 20 0.00 67.50 47.50 57.50");
  EXPECT_EQ(lines[3 + 20], "1991 1 21 21 0.00 66.00 46.00 56.00");
  EXPECT_EQ(lines[3 + 21], "1991 1 22 22 0.00 64.50 44.50 54.50");
}

// --fill fills only what can be inferred. Three absent July-like days between
// rain of 0.30 and 0.60 in get no rain (0.00, not 0.375, 0.45, 0.525) and are
// listed as not measured; an average temperature missing on a day whose
// maximum and minimum are there is their midpoint (50.00, not the 61.00
// between its neighbours' averages); an average on a filled day is the
// midpoint of the filled extremes; a precipitation missing on 1 January,
// with no day before it, is 0.00 as well. A file without a precipitation
// column says so.
// Filling is for gaps of up to a week: a month without rows is refused with
// its dates and the whole years free of such gaps, whatever --fill says, and
// no message offers a --fill beyond 7.
TEST(Convert, AGapLongerThanAWeekIsRefusedWithTheYearsThatAreWhole) {
  const fs::path dir = test::scratch();
  const std::string csv = (dir / "w.csv").string(), out = (dir / "D.DAT").string();
  auto without = [](int from, int to) {
    return [=](int doy, const std::string& row) -> std::string { return doy >= from && doy <= to ? "" : row; };
  };
  auto rows = [](const std::string& text) { return text.substr(text.find('\n') + 1); };
  struct Case {
    std::string text;
    std::string fill;
    std::string message;
  } const cases[] = {
      // March 1992 (days 61 to 91 of a leap year) absent, between two whole years.
      {csv_year(1991) + rows(csv_year(1992, without(61, 91))) + rows(csv_year(1993)), "7",
       ":427:1: date: 1992-03-01 to 1992-03-31 (31 days) are not in the file; --fill fills only gaps of up to 7 days "
       "between days that are there; the whole years free of them are 1991 and 1993: keep only the rows of one run "
       "of them in the CSV file"},
      // Eight days of 1993 absent: one day more than --fill reaches.
      {csv_year(1991) + rows(csv_year(1992)) + rows(csv_year(1993, without(100, 107))), "0",
       ":832:1: date: 1993-04-10 to 1993-04-17 (8 days) are not in the file; --fill fills only gaps of up to 7 days "
       "between days that are there; the whole years free of them are 1991 to 1992: keep only the rows of those "
       "years in the CSV file"},
      // A season only: no whole year, each partial year named with the days it lacks.
      {csv_year(1991, [](int doy, const std::string& row) { return doy < 91 || doy > 304 ? std::string() : row; }),
       "3",
       ":2: the file holds no whole calendar year (1 January to 31 December), so there is no daily file to write: "
       "1991 has 214 of its 365 days (1991-04-01 to 1991-10-31), 151 lacking; add the rows of the days a year lacks "
       "to the CSV file (--fill fills only gaps of up to 7 days between days that are there)"},
  };
  for (const Case& c : cases) {
    test::spit(csv, c.text);
    test::spit(out, "keep me");
    const RunResult r = run(args(csv, out, {"--fill", c.fill}));
    EXPECT_EQ(r.status, kBadData) << c.message;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "hgrvet-convert: " + csv + c.message);
    EXPECT_EQ(r.err.find("--fill 8"), std::string::npos) << r.err;
    EXPECT_EQ(test::slurp(out), "keep me");
  }
  // The same week and a day is not within reach of any --fill.
  const RunResult eight = run(args(csv, out, {"--fill", "8"}));
  EXPECT_EQ(eight.status, kUsage);
  EXPECT_NE(eight.err.find("--fill 8: give a whole number 0..7"), std::string::npos) << eight.err;
}

// The real 2015 record of Fallon, NV (AgriMet): its daily file has no week on
// a straight line; with March deleted no --fill makes a month of it; with
// March drawn as a straight line from 28 February to 1 April, as a
// spreadsheet's fill would draw it, hgrvet-check's warning names those days
// and both temperatures.
TEST(Convert, RealRecordHasNoStraightLineAndAFilledMarchIsNamed) {
  const fs::path dir = test::scratch();
  const fs::path data = fs::path(HGRVET_SOURCE_DIR) / "tests" / "kit" / "weather" / "data" / "fallon-2015";
  const std::string record = test::slurp(data / "FALN_Agrimet_daily_raw_2015.csv");
  const std::vector<std::string> rows = lines_of(record);  // header, then 1 January on line 2
  const std::string csv = (dir / "f.csv").string(), out = (dir / "F.DAT").string();
  auto convert = [&](const std::string& text, const std::vector<std::string>& more) {
    test::spit(csv, text);
    std::vector<std::string> a = {csv, "-o", out, "--name", "FALLON NV", "--lat", "39.4575", "--elev", "1208.5m",
                                  "--column", "tmin_f=MN", "--column", "tmax_f=MX", "--missing", "NA,NO RECORD"};
    for (const char* h : {"SR", "YM", "UA", "ETRS", "ETOS"}) {
      a.push_back("--column");
      a.push_back(std::string("ignore=") + h);
    }
    a.insert(a.end(), more.begin(), more.end());
    return run(a);
  };
  const RunResult real = convert(record, {});
  ASSERT_EQ(real.status, kOk) << real.err;
  EXPECT_TRUE(kit::check_daily(out, test::slurp(out)).empty());

  std::string no_march = rows[0] + "\n";
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (rows[i].compare(0, 8, "2015,03,") != 0) no_march += rows[i] + "\n";
  const RunResult gap = convert(no_march, {"--fill", "7"});
  EXPECT_EQ(gap.status, kBadData);
  EXPECT_NE(gap.err.find(":61:1: YEAR: 2015-03-01 to 2015-03-31 (31 days) are not in the file; --fill fills only "
                         "gaps of up to 7 days"),
            std::string::npos)
      << gap.err;

  // 28 February (row 59, line 60): MN 29.69, MX 43.18; 1 April (row 91): MN 23.58, MX 55.72.
  std::string line_march = rows[0] + "\n";
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].compare(0, 8, "2015,03,") != 0) {
      line_march += rows[i] + "\n";
      continue;
    }
    const double k = static_cast<double>(i - 59) / 32.0;
    char row[96];
    std::snprintf(row, sizeof row, "%s,%.2f,%.2f,,,,,", rows[i].substr(0, 10).c_str(), 29.69 + (23.58 - 29.69) * k,
                  43.18 + (55.72 - 43.18) * k);
    line_march += row + std::string("\n");
  }
  const RunResult drawn = convert(line_march, {});
  ASSERT_EQ(drawn.status, kOk) << drawn.err;
  const std::vector<kit::Finding> found = kit::check_daily(out, test::slurp(out));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(found[0].warning && found[0].straight_line);
  EXPECT_EQ(found[0].line, 3 + 59);
  EXPECT_NE(found[0].text.find("the maximum, minimum and average temperatures lie on a straight line for 33 days, "
                               "2015-02-28 to 2015-04-01"),
            std::string::npos)
      << found[0].text;
}

TEST(Convert, FillInfersOnlyWhatCanBeInferred) {
  const fs::path dir = test::scratch();
  const std::string csv = (dir / "w.csv").string(), out = (dir / "D.DAT").string();
  std::string text = "date,tmax_f,tmin_f,tavg_f,precip_in\n";
  for (int doy = 1; doy <= 365; ++doy) {
    char row[80];
    const int m = doy <= 31 ? 1 : 2, d = doy <= 31 ? doy : doy - 31;
    if (doy > 59) break;
    std::snprintf(row, sizeof row, "1991-%02d-%02d,70.0,50.0,60.0,0.00", m, d);
    std::string r = row;
    if (doy == 1) r = "1991-01-01,70.0,50.0,60.0,";
    if (doy == 9) r = "1991-01-09,70.0,50.0,60.0,0.30";
    if (doy >= 10 && doy <= 12) r = "";
    if (doy == 13) r = "1991-01-13,76.0,56.0,66.0,0.60";
    if (doy == 20) r = "1991-01-20,60.0,40.0,,0.10";
    if (doy == 21) r = "1991-01-21,70.0,50.0,62.0,0.00";
    text += r.empty() ? "" : r + "\n";
  }
  // The rest of the year as plain days.
  for (int doy = 60; doy <= 365; ++doy) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 0, d = doy;
    while (d > kDays[m]) d -= kDays[m++];
    char row[80];
    std::snprintf(row, sizeof row, "1991-%02d-%02d,70.0,50.0,60.0,0.00\n", m + 1, d);
    text += row;
  }
  test::spit(csv, text);
  const RunResult r = run(args(csv, out, {"--fill", "3"}));
  ASSERT_EQ(r.status, kOk) << r.err;
  EXPECT_NE(r.out.find("Filled:\n"
                       "  1991-01-01 (line 2): precip_in not measured: 0.00\n"
                       "  1991-01-10 (no row): tmax_f interpolated, tmin_f interpolated, tavg_f midpoint of max and "
                       "min, precip_in not measured: 0.00\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  1991-01-20 (line 18): tavg_f midpoint of max and min\n"), std::string::npos) << r.out;
  const std::vector<std::string> lines = lines_of(test::slurp(out));
  EXPECT_EQ(lines[3 + 0], "1991 1 1 1 0.00 70.00 50.00 60.00");
  // 70 to 76 and 50 to 56 in four steps: 71.5, 73, 74.5; the averages their midpoints.
  EXPECT_EQ(lines[3 + 9], "1991 1 10 10 0.00 71.50 51.50 61.50");
  EXPECT_EQ(lines[3 + 10], "1991 1 11 11 0.00 73.00 53.00 63.00");
  EXPECT_EQ(lines[3 + 11], "1991 1 12 12 0.00 74.50 54.50 64.50");
  EXPECT_EQ(lines[3 + 19], "1991 1 20 20 0.10 60.00 40.00 50.00");

  // Without a precipitation column the file carries 0.00, and the report says so.
  std::string dry;
  for (const std::string& l : lines_of(text)) dry += l.substr(0, l.rfind(',')) + "\n";
  test::spit(csv, dry);
  const RunResult d = run(args(csv, out, {"--fill", "3"}));
  ASSERT_EQ(d.status, kOk) << d.err;
  EXPECT_NE(d.out.find("Precipitation: not in the data; the daily file carries 0.00 for every day\n"),
            std::string::npos)
      << d.out;
}

TEST(Convert, OnlyWholeCalendarYearsAreWritten) {
  const fs::path dir = test::scratch();
  const std::string csv = (dir / "w.csv").string(), out = (dir / "D.DAT").string();
  std::string text = csv_year(1991);
  text.insert(text.find('\n') + 1, "1990-12-30,50.0,30.0,0.00\n1990-12-31,50.0,30.0,0.00\n");
  text += "1992-01-01,50.0,30.0,0.00\n";
  test::spit(csv, text);
  const RunResult r = run(args(csv, out, {"--lat", "-5.5"}));
  EXPECT_EQ(r.status, kUsage);  // --lat twice
  const RunResult ok = run({csv, "-o", out, "--name", "W", "--lat", "-5.5", "--elev", "10m"});
  ASSERT_EQ(ok.status, kOk) << ok.err;
  EXPECT_EQ(ok.out,
            "Latitude line: -63000 (-6 30 0), which hgrvet takes as -5.500000\n"
            "Average temperature: (max+min)/2, the file has no average temperature column\n"
            "Left out (not whole calendar years):\n"
            "  1990-12-30 to 1990-12-31 (2 days)\n"
            "  1992-01-01 to 1992-01-01 (1 day)\n"
            "Wrote " +
                out + ": 1991 to 1991, 365 days\n");
  EXPECT_EQ(lines_of(test::slurp(out))[2], "32.8 1991 1991");  // 10 m in feet, one decimal
}

TEST(Convert, CommandLine) {
  const std::string csv = test::fixture("temps.csv").string();
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{csv}, "hgrvet-convert: missing option -o DAILY (the daily input file to write) (see --help)\n"},
      {{csv, "-o", "x"}, "hgrvet-convert: missing option --name (see --help)\n"},
      {{csv, "-o", "x", "--name", "N", "--lat", "70:00:00", "--elev", "1m"},
       "hgrvet-convert: --lat 70:00:00: latitude 70.0 is beyond the polar circles, where hgrvet's day length stops "
       "(see --help)\n"},
      {{csv, "-o", "x", "--name", "N", "--lat", "40", "--elev", "1500"},
       "hgrvet-convert: --elev 1500: give the elevation with its unit, as 1208.5m or 3965ft (see --help)\n"},
      {{csv, "-o", "x", "--name", "A NAME LONGER THAN TWENTY-EIGHT", "--lat", "40", "--elev", "1m"},
       "hgrvet-convert: --name \"A NAME LONGER THAN TWENTY-EIGHT\": give 1 to 28 characters (hgrvet reads the name "
       "with A28) (see --help)\n"},
      {{csv, "-o", "x", "--name", "N", "--lat", "40", "--elev", "1m", "--fill", "-1"},
       "hgrvet-convert: --fill -1: give a whole number 0..7 (gaps of up to a week: a straight line across a "
       "longer one is not the station's weather) (see --help)\n"},
  };
  for (const auto& [a, err] : cases) {
    const RunResult r = run(a);
    EXPECT_EQ(r.status, kUsage);
    EXPECT_EQ(r.err, err);
  }
  const RunResult missing = run({"nosuch.csv", "-o", "x", "--name", "N", "--lat", "40", "--elev", "1m"});
  EXPECT_EQ(missing.status, kBadData);
  EXPECT_EQ(missing.err, "hgrvet-convert: nosuch.csv: no such weather CSV file: correct the name\n");
}

}  // namespace
}  // namespace hgrvet::tools::convert
