// hgrvet-convert: the fixture CSV to a daily file, every problem listed at
// once, filling, whole years, and files left alone on a failure.
#include "tools/convert/convert.h"

#include <gtest/gtest.h>

#include "kit/hgrvet/check.h"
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
  // Day 1 of the fixture: 60 + 25 sin(2 pi (1 - 105)/365) = 35.597 -> 35.6;
  // minimum 35.6 - 22 - 4 cos(2 pi/365) = 9.6; average the mean, 22.6.
  EXPECT_EQ(lines[3], "1991 1 1 1 0.00 35.60 9.60 22.60");
  // hgrvet's 29 February, day 60: 60 + 25 sin(2 pi (60 - 105)/365) = 42.51 -> 42.5;
  // 42.51 - 22 - 4 cos(2 pi 60/365) = 18.46 -> 18.5.
  EXPECT_EQ(lines[3 + 365 + 59], "1992 2 29 60 0.00 42.50 18.50 30.50");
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
                       "hgrvet's run\n" +
                       p + ":50:2: tmax_f: \"abc\" is not a number; if it stands for no value, add it to --missing\n" +
                       p + ":60:3: tmin_f: no value on 1991-03-02; --fill 1 would fill it\n" + p +
                       ":70:4: precip_in: -1.00 is outside 0..78.74 inches\n" + "hgrvet-convert: 6 problems; " + out +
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
       "hgrvet-convert: --fill -1: give a whole number 0..366 (see --help)\n"},
  };
  for (const auto& [a, err] : cases) {
    const RunResult r = run(a);
    EXPECT_EQ(r.status, kUsage);
    EXPECT_EQ(r.err, err);
  }
  const RunResult missing = run({"nosuch.csv", "-o", "x", "--name", "N", "--lat", "40", "--elev", "1m"});
  EXPECT_EQ(missing.status, kBadData);
  EXPECT_EQ(missing.err, "hgrvet-convert: nosuch.csv: no such weather CSV file\n");
}

}  // namespace
}  // namespace hgrvet::tools::convert
