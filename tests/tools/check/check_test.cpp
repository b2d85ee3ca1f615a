// hgrvet-check: the flawed fixture with one problem of each kind, a table of
// small files each with one problem, the coefficient file, and the command line.
#include "tools/check/check.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "hgrvet_version.h"
#include "tools/support.h"

namespace hgrvet::tools::check {
namespace {

using test::fixture;
using test::lines_of;
namespace fs = std::filesystem;

// A daily file for the years first..last with every record right; `edit` may
// change the text of the record of (year, doy).
std::string daily_text(const std::string& header2, int first, int last,
                       const std::function<std::string(int year, int doy, const std::string& rec)>& edit = {}) {
  std::string s = "TEST STATION\n" + header2 + "\n1500.0 " + std::to_string(first) + " " + std::to_string(last) + "\n";
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int y = first; y <= last; ++y) {
    int doy = 0;
    for (int m = 1; m <= 12; ++m) {
      const int n = m == 2 && y % 4 == 0 ? 29 : kDays[m - 1];
      for (int d = 1; d <= n; ++d) {
        ++doy;
        // Every other day 2 F warmer: a week of one value would lie on a
        // straight line, as filled days do.
        std::string rec = std::to_string(y) + " " + std::to_string(m) + " " + std::to_string(d) + " " +
                          std::to_string(doy) + (doy % 2 ? " 0.00 70.0 40.0 55.0" : " 0.00 72.0 42.0 57.0");
        if (edit) rec = edit(y, doy, rec);
        if (!rec.empty()) s += rec + "\n";
      }
    }
  }
  return s;
}

std::vector<std::string> findings(const std::string& text) {
  std::vector<std::string> out;
  for (const Finding& f : check_daily("d.txt", text)) out.push_back(finding_line(f));
  return out;
}

TEST(Check, FlawedFileNamesEveryProblemWithItsLine) {
  // Lines as make_fixtures.py lays them out: day n of 1991 on line n + 3
  // (n + 2 between the missing day 50 and the repeated day 60). Columns count
  // the blank-separated fields of each record.
  const std::string f = "flawed_daily.txt";
  const std::vector<std::string> expected = {
      f + ":2:3: warning: latitude minutes field 75 is outside 0..59: hgrvet adds it as it stands",
      f + ":10:17: maximum 35.0 is below minimum 42.1 (1991, day 7)",
      f + ":23:20: the maximum temperature NA cannot be read: \"A\" cannot be part of a number; hgrvet stops here",
      f + ":33:24: warning: -99.0 looks like a missing-value placeholder: hgrvet takes it as the minimum "
          "temperature in degrees F (1991, day 30)",
      f + ":43:6: month 13 is outside 1..12: hgrvet stops at that month's coefficient (1991, day 40)",
      f + ":53:11: day 50 of 1991 is missing: hgrvet expects day 50 here and stops (day numbers do not match)",
      f + ":63:10: day 60 again (or out of order): hgrvet expects day 61 of 1991 here and stops (day numbers do "
          "not match)",
      f + ":103:15: warning: no precipitation, maximum temperature, minimum temperature, average temperature (the "
          "record ends early with a slash or a null value): hgrvet keeps the previous day's (1991, day 100)",
      f + ":113:6: warning: month and day 5 20 are not day 110 of 1991 (20 April): hgrvet uses the May coefficients",
      f + ":123:30: the average temperature '55.0' cannot be read: a quoted text where a number belongs; hgrvet "
          "stops here",
      f + ":133:15: warning: -999.0 looks like a missing-value placeholder: hgrvet takes it as the precipitation "
          "(1991, day 130)",
      f + ":369:12: day of the year 366 does not exist: hgrvet gives 1991 365 days (surplus record)",
      f + ":400:1: the file ends here, but the study period runs to 1992: days 32 to 366 of 1992 are missing; "
          "hgrvet stops at the end of the file",
  };
  std::vector<std::string> got;
  std::set<int> lines;
  for (const Finding& x : check_daily(f, test::slurp(fixture(f)))) {
    got.push_back(finding_line(x));
    lines.insert(x.line);
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(lines.size(), expected.size());  // each problem on a line of its own
}

TEST(Check, RunPrintsFindingsAndCountAndFails) {
  const RunResult r = run({fixture("flawed_daily.txt").string()});
  EXPECT_EQ(r.status, kBadData);
  const std::vector<std::string> out = lines_of(r.out);
  ASSERT_EQ(out.size(), 14u);
  EXPECT_EQ(out.back(), "13 problems: 8 errors, 5 warnings");
  EXPECT_EQ(r.err, "");
}

TEST(Check, BundledExampleIsClean) {
  const std::string ex = std::string(HGRVET_SOURCE_DIR) + "/examples/";
  const RunResult r = run({ex + "daily.txt", "--coef", ex + "COEFHGRV.DAT", "--station", "1"});
  EXPECT_EQ(r.status, kOk) << r.out << r.err;
  EXPECT_EQ(r.out,
            ex + "daily.txt: no problems found: hgrvet will read 731 days of NORTH VALLEY (SAMPLE), 1991 to 1992\n");
}

// hgrvet reads a file's bytes: the example saved as UTF-16 is named as such,
// not judged as the text it holds.
TEST(Check, Utf16FilesAreJudgedAsHgrvetReadsThem) {
  const std::string ex = std::string(HGRVET_SOURCE_DIR) + "/examples/";
  const fs::path dir = test::scratch();
  for (const char* name : {"daily.txt", "COEFHGRV.DAT"}) {
    std::string wide = "\xFF\xFE";
    for (const char c : test::slurp(ex + name)) wide += {c, '\0'};
    test::spit(dir / name, wide);
  }
  const std::string daily = (dir / "daily.txt").string(), coef = (dir / "COEFHGRV.DAT").string();
  const RunResult r = run({daily, "--coef", coef, "--station", "1"});
  EXPECT_EQ(r.status, kBadData);
  EXPECT_EQ(r.out, coef + ":1:1: the file is UTF-16: save it as ANSI or UTF-8 (hgrvet reads bytes)\n" + daily +
                       ":1:1: the file is UTF-16: save it as ANSI or UTF-8 (hgrvet reads bytes)\n"
                       "2 problems: 2 errors, 0 warnings\n");
}

struct Case {
  const char* name;
  std::string text;
  std::vector<std::string> expected;
};

TEST(Check, OneProblemPerFile) {
  auto edit_day = [](int year, int doy, std::string replacement) {
    return [=](int y, int d, const std::string& rec) { return y == year && d == doy ? replacement : rec; };
  };
  const std::vector<Case> cases = {
      {"clean leap year", daily_text("403512", 1992, 1992), {}},
      {"empty file", "", {"d.txt:1:1: the file is empty: hgrvet stops at its first READ (end of file)"}},
      {"header ends after the name",
       "ONLY A NAME\n",
       {"d.txt:1:1: the file ends before the latitude line (header line 2, three I2 fields DDMMSS): hgrvet stops at "
        "the end of the file"}},
      {"decimal latitude",
       daily_text("40.587", 1991, 1991),
       {"d.txt:2:3: the latitude line (header line 2, three I2 fields DDMMSS): \".\" cannot be part of a number"}},
      {"latitude with blanks",
       daily_text("40 35 12", 1991, 1991),
       {"d.txt:2:7: warning: text after column 6 is not read: hgrvet reads the latitude as the fields 40, 3, 5 in "
        "columns 1-2, 3-4 and 5-6 (write 40 35 12 as 403512)"}},
      {"polar latitude",
       daily_text("700000", 1991, 1991),
       {"d.txt:2:1: latitude 70.0 is beyond the polar circles: hgrvet's day length stops (square root of a negative "
        "number in DAYLIT)"}},
      {"empty study period",
       "S\n403512\n1500.0 1992 1991\n",
       {"d.txt:3:13: the study period 1992 to 1991 is empty: hgrvet writes no daily line"}},
      {"study period item missing",
       "S\n403512\n1500.0 1991 /\n",
       {"d.txt:3:1: END1 (last year) has no value (a slash or null value): hgrvet stops"}},
      {"first record ends with a slash",
       daily_text("403512", 1991, 1991, edit_day(1991, 1, "1991 1 1 1 /")),
       {"d.txt:4:1: the first record gives no precipitation (PCP): hgrvet stops (undefined value) (1991, day 1)",
        "d.txt:4:1: the first record gives no maximum temperature (TMX): hgrvet stops (undefined value) (1991, day 1)",
        "d.txt:4:1: the first record gives no minimum temperature (TMN): hgrvet stops (undefined value) (1991, day 1)",
        "d.txt:4:1: the first record gives no average temperature (TAV): hgrvet stops (undefined value) (1991, day "
        "1)"}},
      {"record split over two lines is read as one",
       daily_text("403512", 1991, 1991, edit_day(1991, 5, "1991 1 5 5\n\n0.00 70.0 40.0 55.0")),
       {}},
      {"year field of another year",
       daily_text("403512", 1991, 1991,
                  [](int, int d, const std::string& rec) { return d <= 3 ? "1985" + rec.substr(4) : rec; }),
       {"d.txt:4:1: warning: 3 records of 1985 from here are processed as 1991: hgrvet writes its own year and never "
        "compares the record's"}},
      {"clean common and leap year", daily_text("403512", 1991, 1992), {}},
      {"not a number",
       daily_text("403512", 1991, 1991, edit_day(1991, 2, "1991 1 2 2 0.00 70.0 4O.0 55.0")),
       {"d.txt:5:23: the minimum temperature 4O.0 cannot be read: \"O\" cannot be part of a number; hgrvet stops "
        "here"}},
      {"missing last day of the year",
       daily_text("403512", 1991, 1992,
                  [](int y, int d, const std::string& rec) { return y == 1991 && d == 365 ? std::string() : rec; }),
       {"d.txt:368:1: day 365 of 1991 is missing: 1992 starts here and hgrvet stops (day numbers do not "
        "match)"}},
      {"a run of records with the wrong month and day is one warning",
       daily_text("403512", 1991, 1991,
                  [](int, int d, const std::string& rec) {
                    return d >= 32 && d <= 34 ? "1991 1 31 " + rec.substr(9) : rec;  // keeps "32 0.00 ..."
                  }),
       {"d.txt:35:6: warning: month and day 1 31 are not day 32 of 1991 (1 February): hgrvet uses the January "
        "coefficients (and the next 2 records)"}},
      // Values beyond the weather of the earth, and results the output's
      // fields cannot hold: all named, as errors.
      {"maximum of 1e38 F",
       daily_text("403512", 1991, 1991, edit_day(1991, 9, "1991 1 9 9 0.00 1e38 40.0 55.0")),
       {"d.txt:12:17: the maximum temperature 1e+38 F is outside -130 to 140 F (1991, day 9)",
        "d.txt:12:17: the day's reference ET does not fit the output's F7.3 fields: hgrvet writes ******* for ETos "
        "and ETrs (1991, day 9)"}},
      {"minimum of -1e38 F",
       daily_text("403512", 1991, 1991, edit_day(1991, 9, "1991 1 9 9 0.00 70.0 -1e38 55.0")),
       {"d.txt:12:22: the minimum temperature -1e+38 F is outside -130 to 140 F (1991, day 9)",
        "d.txt:12:17: the day's reference ET does not fit the output's F7.3 fields: hgrvet writes ******* for ETos "
        "and ETrs (1991, day 9)"}},
      {"99999 in of precipitation",
       daily_text("403512", 1991, 1991, edit_day(1991, 9, "1991 1 9 9 99999 70.0 40.0 55.0")),
       {"d.txt:12:12: the precipitation 99999 in is outside 0 to 78.74 in (2,000 mm), and wider than the output's "
        "F6.2 field (hgrvet writes ******) (1991, day 9)"}},
      {"degrees C in the daily file",
       daily_text("403512", 1991, 1991,
                  [](int, int doy, std::string rec) {
                    return rec.substr(0, rec.find(" 0.00 ")) + (doy % 2 ? " 0.00 24.0 10.0 17.0" : " 0.00 26.0 11.0 18.5");
                  }),
       // March, 31 days from an even day 60: 16 days of 26 and 15 of 24, 25.03.
       {"d.txt:4:17: the warmest month's mean maximum is 25.0 F (March), below 50 F: the temperatures look like "
        "degrees C; hgrvet's daily file holds degrees F"}},
      // Saved by Windows editors: UTF-16 cannot be judged at all; a UTF-8
      // byte-order mark goes into the station name.
      {"UTF-16", std::string("\xFF\xFE" "T\0E\0S\0T\0\n\0", 12),
       {"d.txt:1:1: the file is UTF-16: save it as ANSI or UTF-8 (hgrvet reads bytes)"}},
      {"UTF-16 without a byte-order mark", std::string("\0T\0E\0S\0T\0\n", 10),
       {"d.txt:1:1: the file is UTF-16: save it as ANSI or UTF-8 (hgrvet reads bytes)"}},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + daily_text("403512", 1991, 1991),
       {"d.txt:1:1: warning: the file starts with a UTF-8 byte-order mark, which hgrvet keeps in the station name: "
        "save it without one (ANSI, or UTF-8 without BOM)"}},
      {"NaN temperature",
       daily_text("403512", 1991, 1991, edit_day(1991, 9, "1991 1 9 9 0.00 NaN 40.0 55.0")),
       {"d.txt:12:17: warning: the maximum temperature is NaN: hgrvet computes with it (1991, day 9)"}},
      // Columns count values as the READ does: a repeat count stands for as
      // many values, and a null value between commas is one.
      {"repeat count before the temperatures",
       daily_text("403512", 1991, 1991, edit_day(1991, 7, "1991 1 2*7 0.00 35.0 42.1 38.5")),
       {"d.txt:10:17: maximum 35.0 is below minimum 42.1 (1991, day 7)"}},
      {"null value before the temperatures",
       daily_text("403512", 1991, 1991, edit_day(1991, 7, "1991,1,7,7,,35.0,42.1,38.5")),
       {"d.txt:10:12: warning: no precipitation (the record ends early with a slash or a null value): hgrvet "
        "keeps the previous day's (1991, day 7)",
        "d.txt:10:13: maximum 35.0 is below minimum 42.1 (1991, day 7)"}},
      {"not a number after a repeat count",
       daily_text("403512", 1991, 1991, edit_day(1991, 2, "1991 1 2*2 0.00 NA 40.0 55.0")),
       {"d.txt:5:18: the maximum temperature NA cannot be read: \"A\" cannot be part of a number; hgrvet stops "
        "here"}},
  };
  for (const Case& c : cases) EXPECT_EQ(findings(c.text), c.expected) << c.name;
}

// A week or more of temperatures on one straight line (within the file's
// 0.01) looks filled: a warning naming the dates and the fields, status 1 as
// for every warning. A gap of n days filled by interpolation puts n + 2 days on
// the line, its two neighbours included.
TEST(Check, AWeekOnAStraightLineLooksFilled) {
  // 1991 with days from..to of the maximum (and, with both, the minimum)
  // interpolated between the days around them and written with two decimals;
  // `nudge` moves the middle filled day's maximum by that much.
  auto filled = [](int from, int to, bool both, double nudge) {
    auto value = [](int doy, bool max) { return max ? (doy % 2 ? 70.0 : 72.0) : (doy % 2 ? 40.0 : 42.0); };
    return daily_text("403512", 1991, 1991, [=](int, int doy, std::string rec) {
      if (doy < from || doy > to) return rec;
      auto line = [&](bool max) {
        const double a = value(from - 1, max), b = value(to + 1, max);
        return a + (b - a) * (doy - from + 1) / (to - from + 2);
      };
      const double tmx = line(true) + (doy == (from + to) / 2 ? nudge : 0.0);
      const double tmn = both ? line(false) : value(doy, false);
      char tail[64];
      std::snprintf(tail, sizeof tail, " 0.00 %.2f %.2f %.2f", tmx, tmn, (tmx + tmn) / 2);
      return rec.substr(0, rec.find(" 0.00 ")) + tail;
    });
  };
  const std::string tail =
      ": that looks filled, not measured, and hgrvet takes it as the weather; give those days measured values, or "
      "leave their years out of the file";
  // Columns: the maximum is the sixth field of "1991 2 28 59 0.00 72.0 ...".
  const std::vector<Case> cases = {
      // March filled from 28 February to 1 April: 33 days on the line.
      {"a month", filled(60, 90, true, 0),
       {"d.txt:62:19: warning: the maximum, minimum and average temperatures lie on a straight line for 33 days, "
        "1991-02-28 to 1991-04-01 (lines 62 to 94)" + tail}},
      // Five days filled: seven on the line, the fewest warned of; the
      // maximum alone, the minimum measured (the average follows it).
      {"five days", filled(100, 104, false, 0),
       {"d.txt:102:18: warning: the maximum temperature lies on a straight line for 7 days, 1991-04-09 to "
        "1991-04-15 (lines 102 to 108)" + tail}},
      {"four days", filled(100, 103, false, 0), {}},
      // Thirds rounded to 0.01 stay on the line; 0.02 off it is weather.
      {"thirds", filled(200, 207, true, 0),
       {"d.txt:202:20: warning: the maximum, minimum and average temperatures lie on a straight line for 10 days, "
        "1991-07-18 to 1991-07-27 (lines 202 to 211)" + tail}},
      {"0.02 off the line", filled(100, 104, false, 0.02), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(findings(c.text), c.expected) << c.name;
  const fs::path dir = test::scratch();
  test::spit(dir / "d.txt", cases[0].text);
  const RunResult r = run({(dir / "d.txt").string()});
  EXPECT_EQ(r.status, kBadData);
  EXPECT_EQ(lines_of(r.out).back(), "1 problem: 0 errors, 1 warning");
}

TEST(Check, RecordsAfterTheStudyPeriodAreAWarning) {
  std::string text = daily_text("403512", 1991, 1992);
  text.replace(text.find("1991 1992"), 9, "1991 1991");
  EXPECT_EQ(findings(text), std::vector<std::string>{"d.txt:369:1: warning: 366 records after the last day of the "
                                                     "study period (1991) are never read: is the header's last year "
                                                     "right?"});
}

TEST(Check, CoefficientFile) {
  const std::string ex = std::string(HGRVET_SOURCE_DIR) + "/examples/COEFHGRV.DAT";
  const std::string good = test::slurp(ex);
  EXPECT_TRUE(check_coefficients("c.dat", good, 1).empty());
  // Fourteen blocks only: the file ends in block 15.
  const std::vector<std::string> lines = lines_of(good);
  std::string short_file;
  for (int i = 0; i < 42; ++i) short_file += lines[static_cast<std::size_t>(i)] + "\r\n";
  const std::vector<Finding> eof = check_coefficients("c.dat", short_file, 0);
  ASSERT_EQ(eof.size(), 1u);
  EXPECT_EQ(finding_line(eof[0]),
            "c.dat:42:1: the file ends in station block 15: hgrvet needs 15 blocks of a description line and two rows "
            "of 12 coefficients, and stops at the end of the file");
  // A row that ends with a slash after three values leaves the other nine at
  // 0; the warning stands at the slash.
  std::string slashed = good;
  const std::size_t row = slashed.find("\n", slashed.find("\n") + 1) + 1;  // start of line 3: station 1's ETos row
  slashed.replace(row, slashed.find("\n", row) - row, "0.800 0.814 0.873 /\r");
  const std::vector<Finding> zero = check_coefficients("c.dat", slashed, 1);
  ASSERT_EQ(zero.size(), 9u);
  EXPECT_EQ(finding_line(zero[0]),
            "c.dat:3:19: warning: ETos coefficient of station 1 for April is 0.0: every April day gets ETos 0.000 or "
            "no number");
  // Saved as UTF-16, with a byte-order mark or without, it is not judged:
  // hgrvet would read the NULs between the characters.
  std::string wide = "\xFF\xFE", unmarked;
  for (const char c : good) {
    wide += {c, '\0'};
    unmarked += {'\0', c};
  }
  for (const std::string& w : {wide, unmarked}) {
    const std::vector<Finding> utf16 = check_coefficients("c.dat", w, 1);
    ASSERT_EQ(utf16.size(), 1u);
    EXPECT_EQ(finding_line(utf16[0]), "c.dat:1:1: the file is UTF-16: save it as ANSI or UTF-8 (hgrvet reads bytes)");
  }
  // A value hgrvet cannot read.
  std::string bad = good;
  bad.replace(bad.find("0.974"), 5, "0,9x4");
  const std::vector<Finding> unread = check_coefficients("c.dat", bad, 0);
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_EQ(finding_line(unread[0]),
            "c.dat:2:10: station block 1: \"x\" cannot be part of a number: hgrvet stops here");
}

TEST(Check, CommandLineAndMissingFiles) {
  const fs::path dir = test::scratch();
  const std::string missing = (dir / "mistyped.txt").string();
  const RunResult r = run({missing});
  EXPECT_EQ(r.status, kBadData);
  EXPECT_EQ(r.err, "hgrvet-check: " + missing + ": no such daily input file: correct the name\n");
  EXPECT_FALSE(fs::exists(missing));  // hgrvet would have created it; the check does not
  EXPECT_TRUE(fs::is_empty(dir));

  const std::vector<std::pair<std::vector<std::string>, std::string>> usage = {
      {{}, "hgrvet-check: no daily input file named: hgrvet-check DAILY [--coef COEFHGRV.DAT --station N] (see --help)\n"},
      {{"a", "b"}, "hgrvet-check: one daily input file at a time: a and b: hgrvet-check DAILY [--coef COEFHGRV.DAT --station N] "
       "(see --help)\n"},
      {{"a", "--station", "3"}, "hgrvet-check: --station needs --coef FILE (see --help)\n"},
      {{"a", "--coef", "c", "--station", "16"}, "hgrvet-check: --station 16: give a whole number 1..15 (see --help)\n"},
      {{"a", "--frob"}, "hgrvet-check: unknown option --frob: leave it out or correct it (see --help)\n"},
      {{"a", "--coef"}, "hgrvet-check: option --coef needs a value (see --help)\n"},
  };
  for (const auto& [args, err] : usage) {
    const RunResult u = run(args);
    EXPECT_EQ(u.status, kUsage);
    EXPECT_EQ(u.err, err);
  }
  EXPECT_EQ(run({"--version"}).out, "hgrvet-check " HGRVET_VERSION "\n");
  EXPECT_NE(run({"--help"}).out.find("Usage: hgrvet-check DAILY"), std::string::npos);
}

}  // namespace
}  // namespace hgrvet::tools::check
