// hgrvet-summary: totals from a small hand-made output file, the daily CSV in
// both units, the chart, and lines that are not hgrvet's.
#include "tools/summary/summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tools/support.h"

namespace hgrvet::tools::summary {
namespace {

namespace fs = std::filesystem;
using test::lines_of;

using test::output_day;
// The arguments run year, day of year, month, day of month, so day(1991, 32, 2, 1, ...) is 1
// February 1991.
auto& day = output_day;

// The fixture pads the name with blanks to 28 characters, while the reports expected below print
// it without that padding.
const std::string kHeader = test::output_header("NORTH VALLEY (SAMPLE)");

// The whole years 1991 and 1992, every value zero but two days of January
// 1991, one of February, and one day of 1992.
std::string small_output() {
  return kHeader + test::output_years(1991, 1992,
                                      {{{1991, 1}, {"0.042", "0.058", "0.10"}},
                                       {{1991, 2}, {"0.008", "0.012", "0.00"}},
                                       {{1991, 32}, {"0.100", "0.125", "1.05"}},
                                       {{1992, 1}, {"0.001", "0.000", "0.01"}}});
}

// A row of the table in inches: year, month, days and the three sums.
std::string row(const char* year, const char* month, int days, const char* eto, const char* etr, const char* pcp) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%-4s  %-5s %5d %9s %9s %9s\n", year, month, days, eto, etr, pcp);
  return buf;
}

TEST(Summary, TotalsAreSumsOfThePrintedValues) {
  const fs::path dir = test::scratch();
  const std::string out = (dir / "out.txt").string();
  test::spit(out, small_output());
  const RunResult r = run({out});
  ASSERT_EQ(r.status, kOk) << r.err;
  // Month lengths of 1991 (common) and 1992 (leap); the months without a
  // given day sum to zero.
  const char* const names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::string want = "NORTH VALLEY (SAMPLE) (" + out +
                     "): 731 days, 1991-01-01 to 1992-12-31, totals in inches\n"
                     "Year  Month  Days   ETos_in   ETrs_in Precip_in\n";
  want += row("1991", "Jan", 31, "0.050", "0.070", "0.10");
  want += row("1991", "Feb", 28, "0.100", "0.125", "1.05");
  for (int m = 2; m < 12; ++m) want += row("1991", names[m], lengths[m], "0.000", "0.000", "0.00");
  want += row("1991", "Year", 365, "0.150", "0.195", "1.15");
  want += row("1992", "Jan", 31, "0.001", "0.000", "0.01");
  for (int m = 1; m < 12; ++m) want += row("1992", names[m], m == 1 ? 29 : lengths[m], "0.000", "0.000", "0.00");
  want += row("1992", "Year", 366, "0.001", "0.000", "0.01");
  want += row("All", "", 731, "0.151", "0.195", "1.16");
  EXPECT_EQ(r.out, want);
  // In mm: exactly 25.4 times the inch sums (0.150 in = 3.8100 mm, 1.15 in = 29.210 mm).
  const std::vector<std::string> mm = lines_of(run({out, "--units", "mm"}).out);
  ASSERT_EQ(mm.size(), 29u);
  EXPECT_EQ(mm[14], "1991  Year    365       3.8100       4.9530       29.210");
  EXPECT_EQ(mm[28], "All           731       3.8354       4.9530       29.464");
}

TEST(Summary, DailyCsvAndChart) {
  const fs::path dir = test::scratch();
  const std::string out = (dir / "out.txt").string(), csv = (dir / "d.csv").string(), svg = (dir / "c.svg").string();
  test::spit(out, small_output());
  const RunResult r = run({out, "--units", "mm", "--csv", csv, "--chart", svg});
  ASSERT_EQ(r.status, kOk) << r.err;
  EXPECT_NE(r.out.find("Daily series written to " + csv + "\nChart written to " + svg + "\n"), std::string::npos);
  const std::vector<std::string> daily = lines_of(test::slurp(csv));
  ASSERT_EQ(daily.size(), 1u + 731u);
  EXPECT_EQ(daily[0], "date,doy,etos_mm,etrs_mm,precip_mm");
  EXPECT_EQ(daily[1], "1991-01-01,1,1.0668,1.4732,2.540");
  EXPECT_EQ(daily[2], "1991-01-02,2,0.2032,0.3048,0.000");
  EXPECT_EQ(daily[3], "1991-01-03,3,0.0000,0.0000,0.000");
  EXPECT_EQ(daily[32], "1991-02-01,32,2.5400,3.1750,26.670");
  EXPECT_EQ(daily[365], "1991-12-31,365,0.0000,0.0000,0.000");
  EXPECT_EQ(daily[366], "1992-01-01,1,0.0254,0.0000,0.254");
  EXPECT_EQ(daily[731], "1992-12-31,366,0.0000,0.0000,0.000");
  const std::string chart = test::slurp(svg);
  EXPECT_EQ(chart.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_EQ(chart.substr(chart.size() - 7), "</svg>\n");
  // Two daily lines (ETos, ETrs) and one pair of bars per month of the file.
  std::size_t lines = 0, bars = 0;
  for (std::size_t p = 0; (p = chart.find("<polyline", p)) != std::string::npos; ++p) ++lines;
  for (std::size_t p = 0; (p = chart.find("<title>", p)) != std::string::npos; ++p) ++bars;
  EXPECT_EQ(lines, 2u);
  EXPECT_EQ(bars, 48u);
  EXPECT_NE(chart.find("<title>Feb 1991 ETrs: 3.1750</title>"), std::string::npos);
  // Each daily line holds one point per day, whole (a cut element would not parse).
  for (std::size_t p = 0; (p = chart.find("points=\"", p)) != std::string::npos;) {
    p += 8;
    const std::string points = chart.substr(p, chart.find('"', p) - p);
    EXPECT_EQ(std::count(points.begin(), points.end(), ','), 731) << points;
    EXPECT_EQ(chart.compare(p + points.size(), 4, "\"/>\n"), 0);
  }
  // A long series is written whole too.
  OutputFile f;
  f.name = "LONG";
  for (int d = 1; d <= 365; ++d) f.days.push_back(OutputLine{d + 2, 1991, d, 1 + (d - 1) / 31 % 12, 1, 100, 200, 0});
  const std::string long_chart = chart_svg(f, false);
  const std::size_t p = long_chart.find("points=\"") + 8;
  const std::string points = long_chart.substr(p, long_chart.find('"', p) - p);
  EXPECT_EQ(std::count(points.begin(), points.end(), ','), 365);
}

// A month field of a line that passes the reader but is no month (I4 holds
// -999 to 9999) is named by its number in the table and in the chart, never
// taken for another month's name.
TEST(Summary, MonthsThatAreNoMonthNamedByTheirNumber) {
  // Besides the two ends of the valid range, the cases hold its nearest neighbours 0 and 13,
  // negatives that a remainder by 12 could turn into a real month, and the extremes of the field.
  struct Case {
    int month;
    const char* label;
  } const cases[] = {{1, "Jan"}, {12, "Dec"}, {0, "0"}, {13, "13"}, {-1, "-1"}, {-12, "-12"}, {-999, "-999"}, {9999, "9999"}};
  for (const Case& c : cases) {
    // Built in memory, so the table and the chart are tested without the reader.
    OutputFile f;
    f.name = "ODD";
    f.days.push_back(OutputLine{3, 1991, 1, c.month, 1, 42, 58, 0});
    const std::string label = c.label;
    // The line break, the year and the closing blank pin down the whole label, so "1" could not
    // pass for "13".
    EXPECT_NE(table(f, "out.txt", false).find("\n1991  " + label + " "), std::string::npos) << c.month;
    const std::string chart = chart_svg(f, false);
    EXPECT_NE(chart.find("<title>" + label + " 1991 ETos: 0.042</title>"), std::string::npos) << c.month;
    EXPECT_NE(chart.find(">" + label + " 1991</text>"), std::string::npos) << c.month;
  }
}

TEST(Summary, FilesThatAreNotHgrvetsOutput) {
  const fs::path dir = test::scratch();
  const std::string out = (dir / "out.txt").string(), csv = (dir / "d.csv").string();
  struct Case {
    const char* name;
    std::string text;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"asterisks", kHeader + day(1991, 1, 1, 1, "0.042", "0.058", "******"),
       out + ":3:32: hgrvet printed asterisks for the precipitation: the value was too large for its field, so it "
             "cannot be summed; correct the day in the daily input file and run hgrvet again"},
      {"short line", kHeader + "1991    1   1   1  0.042  0.058\r\n",
       out + ":3:1: not a daily line of hgrvet's output file (31 characters; hgrvet writes 37); run hgrvet again for "
             "this output"},
      {"two decimals for ET", kHeader + day(1991, 1, 1, 1, "0.04", "0.058", "0.00"),
       out + ":3:18: the ETos field \"   0.04\" is not one hgrvet writes (columns 18-24); run hgrvet again for this "
             "output"},
      {"a letter in the year", kHeader + "199x    1   1   1  0.042  0.058  0.00\r\n",
       out + ":3:1: the year field \"199x\" is not one hgrvet writes (columns 1-4); run hgrvet again for this output"},
      {"header only", kHeader,
       out + ": holds no daily line (only the header lines of a run that wrote no day); run hgrvet again for this "
             "output"},
      {"no header", "NAME\r\n",
       out + ":2:1: ends before the two header lines of hgrvet's output file; run hgrvet again for this output"},
  };
  for (const Case& c : cases) {
    test::spit(out, c.text);
    const RunResult r = run({out, "--csv", csv});
    EXPECT_EQ(r.status, kBadData) << c.name;
    EXPECT_EQ(r.err, "hgrvet-summary: " + c.err + "\n") << c.name;
    EXPECT_FALSE(fs::exists(csv)) << c.name;  // nothing written on a failure
  }
  const RunResult u = run({out, "--units", "cm"});
  EXPECT_EQ(u.status, kUsage);
  EXPECT_EQ(u.err, "hgrvet-summary: --units cm: give in or mm (see --help)\n");
  EXPECT_EQ(run({out, "--csv", out}).status, kUsage);
}

}  // namespace
}  // namespace hgrvet::tools::summary
