// hgrvet-summary across stations: the table of a row per output file and year,
// held against sums of the output lines that hgrvet wrote, the chart of annual
// ETos, and the runs it refuses.
#include "tools/summary/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "tools/support.h"
#include "tools/batch/batch.h"

namespace hgrvet::tools::summary {
namespace {

namespace fs = std::filesystem;
using test::lines_of;
using test::output_day;

// The cells of a CSV line without quotes.
std::vector<std::string> cells(const std::string& line) {
  // Starting with one empty cell makes the count the number of commas plus one, so an empty last
  // field is kept.
  std::vector<std::string> out(1);
  for (const char c : line) {
    if (c == ',')
      out.emplace_back();
    else
      out.back() += c;
  }
  // A quoted field with a comma in it would be split here, so the paths and names passed in must
  // hold none.
  return out;
}

TEST(StationTable, RowsPerOutputAndYear) {
  const fs::path dir = test::scratch();
  const std::string a = (dir / "a.txt").string(), b = (dir / "b, 2.txt").string();
  test::spit(a, test::output_header("NORTH VALLEY (SAMPLE)") +
                    test::output_years(1991, 1992,
                                       {{{1991, 1}, {"0.042", "0.058", "0.10"}},
                                        {{1991, 365}, {"0.008", "0.012", "0.00"}},
                                        {{1992, 60}, {"0.100", "0.125", "1.05"}}}));
  test::spit(b, test::output_header("SOUTH MESA") + test::output_years(1992, 1992, {{{1992, 366}, {"0.001", "0.000", "0.01"}}}));
  const RunResult r = run({a, b});
  ASSERT_EQ(r.status, kOk) << r.err;
  EXPECT_EQ(r.out,
            "station,output,year,days,etos_in,etrs_in,precip_in\n"
            "NORTH VALLEY (SAMPLE)," + a + ",1991,365,0.050,0.070,0.10\n" +
            "NORTH VALLEY (SAMPLE)," + a + ",1992,366,0.100,0.125,1.05\n" +
            "SOUTH MESA,\"" + b + "\",1992,366,0.001,0.000,0.01\n");
  // In mm, 25.4 times the inch sums, exactly: 0.050 in = 1.2700 mm, 0.10 in = 2.540 mm.
  const RunResult mm = run({a, b, "--units", "mm"});
  EXPECT_EQ(lines_of(mm.out)[0], "station,output,year,days,etos_mm,etrs_mm,precip_mm");
  EXPECT_EQ(lines_of(mm.out)[1], "NORTH VALLEY (SAMPLE)," + a + ",1991,365,1.2700,1.7780,2.540");
}

// hgrvet's own outputs, two stations' coefficients over two years, through a
// batch and its manifest; each annual row against sums of the lines' columns
// 18-24, 25-31 and 32-37 read here on their own.
TEST(StationTable, HeldAgainstSumsOfTheOutputLines) {
  const fs::path dir = test::scratch();
  const std::string examples = std::string(HGRVET_SOURCE_DIR) + "/examples/";
  fs::copy_file(examples + "COEFHGRV.DAT", dir / "COEFHGRV.DAT");
  fs::copy_file(examples + "daily.txt", dir / "daily.txt");
  test::spit(dir / "m.csv", "station,input,output\n1,daily.txt,st1.txt\n7,daily.txt,st7.txt\n");
  const std::string m = (dir / "m.csv").string();
  ASSERT_EQ(batch::run({m, "--hgrvet", HGRVET_EXE}).status, kOk);
  const std::string csv = (dir / "table.csv").string(), svg = (dir / "table.svg").string();
  const RunResult r = run({"--manifest", m, "--csv", csv, "--chart", svg});
  ASSERT_EQ(r.status, kOk) << r.err;
  // Row 2 gives North Valley's file block 7, whose description shares no
  // word with it: a note, and its label carries the block.
  EXPECT_EQ(r.out, "warning: " + (dir / "st7.txt").string() +
                       ": block 7 is \"HIGH PLAINS (SAMPLE)\", which shares no word with the daily file's station "
                       "\"NORTH VALLEY (SAMPLE)\": hgrvet would give it that block's coefficients; block 1 (\"NORTH "
                       "VALLEY (SAMPLE)\") shares one: set the row's station to 1\n"
                       "Table of 2 output files, 4 station-years written to " + csv +
                       "\nChart of 2 output files, 4 station-years written to " + svg + "\n");
  // year -> days, ETos, ETrs (thousandths), precipitation (hundredths), per file
  std::map<std::pair<std::string, int>, std::array<long, 4>> sums;
  for (const char* name : {"st1.txt", "st7.txt"}) {
    const std::vector<std::string> lines = lines_of(test::slurp(dir / name));
    for (std::size_t i = 2; i < lines.size(); ++i) {
      std::array<long, 4>& s = sums[{(dir / name).string(), std::stoi(lines[i].substr(0, 4))}];
      s[0] += 1;
      s[1] += std::lround(std::stod(lines[i].substr(17, 7)) * 1000);
      s[2] += std::lround(std::stod(lines[i].substr(24, 7)) * 1000);
      s[3] += std::lround(std::stod(lines[i].substr(31, 6)) * 100);
    }
  }
  const std::vector<std::string> table = lines_of(test::slurp(csv));
  ASSERT_EQ(table.size(), 1 + sums.size());
  for (std::size_t i = 1; i < table.size(); ++i) {
    const std::vector<std::string> c = cells(table[i]);
    ASSERT_EQ(c.size(), 7u) << table[i];
    const auto it = sums.find({c[1], std::stoi(c[2])});
    ASSERT_NE(it, sums.end()) << table[i];
    EXPECT_EQ(std::stol(c[3]), it->second[0]) << table[i];
    EXPECT_EQ(std::lround(std::stod(c[4]) * 1000), it->second[1]) << table[i];
    EXPECT_EQ(std::lround(std::stod(c[5]) * 1000), it->second[2]) << table[i];
    EXPECT_EQ(std::lround(std::stod(c[6]) * 100), it->second[3]) << table[i];
  }
  EXPECT_EQ(cells(table[1])[3], "365");
  EXPECT_EQ(cells(table[2])[3], "366");
  // Different coefficients, different annual ETos; the same precipitation.
  EXPECT_NE(cells(table[1])[4], cells(table[3])[4]);
  EXPECT_EQ(cells(table[1])[6], cells(table[3])[6]);
  // The chart: a line of two years per output file, each named.
  const std::string chart = test::slurp(svg);
  std::size_t lines = 0;
  for (std::size_t p = 0; (p = chart.find("<polyline", p)) != std::string::npos; ++p) {
    ++lines;
    const std::size_t q = chart.find("points=\"", p) + 8;
    const std::string points = chart.substr(q, chart.find('"', q) - q);
    EXPECT_EQ(std::count(points.begin(), points.end(), ','), 2) << points;
  }
  EXPECT_EQ(lines, 2u);
  std::size_t dots = 0;
  for (std::size_t p = 0; (p = chart.find("<circle", p)) != std::string::npos; ++p) ++dots;
  EXPECT_EQ(dots, 4u);  // one per station-year
  EXPECT_NE(chart.find(">st1.txt: NORTH VALLEY (SAMPLE)</text>"), std::string::npos);
  EXPECT_NE(chart.find(">st7.txt: NORTH VALLEY (SAMPLE) [block 7: HIGH PLAINS (SAMPLE)]</text>"), std::string::npos);
  EXPECT_NE(chart.find("<title>NORTH VALLEY (SAMPLE) [block 7: HIGH PLAINS (SAMPLE)] (" + (dir / "st7.txt").string() +
                       ")</title>"),
            std::string::npos);
  EXPECT_EQ(cells(table[3])[0], "NORTH VALLEY (SAMPLE) [block 7: HIGH PLAINS (SAMPLE)]");
  EXPECT_EQ(cells(table[1])[0], "NORTH VALLEY (SAMPLE)");
}

// A batch's row whose input was corrected after the batch ran, or whose
// station changed in the manifest, is refused as a missing output is, with the
// row, why, and the batch's mend; nothing is written. Run again, the table is
// written.
TEST(StationTable, StaleRowsAreRefused) {
  const fs::path dir = test::scratch();
  const std::string examples = std::string(HGRVET_SOURCE_DIR) + "/examples/";
  fs::copy_file(examples + "COEFHGRV.DAT", dir / "COEFHGRV.DAT");
  const std::string daily = test::slurp(examples + "daily.txt");
  test::spit(dir / "a.txt", daily);
  test::spit(dir / "b.txt", daily);
  test::spit(dir / "m.csv", "station,input,output\n1,a.txt,st1.txt\n1,b.txt,st2.txt\n");
  const std::string m = (dir / "m.csv").string(), csv = (dir / "t.csv").string();
  ASSERT_EQ(batch::run({m, "--hgrvet", HGRVET_EXE}).status, kOk);
  ASSERT_EQ(run({"--manifest", m, "--csv", csv}).status, kOk);
  fs::remove(csv);
  // Row 2's input corrected over the same years: one day's maximum temperature.
  std::string corrected = daily;
  const std::size_t day = corrected.find("1991 1 2 2 0.00 30.6");
  ASSERT_NE(day, std::string::npos);
  corrected.replace(day, 20, "1991 1 2 2 0.00 31.6");
  test::spit(dir / "b.txt", corrected);
  const std::string mend = "; hgrvet-batch " + m + " --only-missing makes them again, --status lists each\n";
  const RunResult one = run({"--manifest", m, "--csv", csv});
  EXPECT_EQ(one.status, kBadData);
  EXPECT_EQ(one.err, "hgrvet-summary: 1 of the 2 rows of " + m +
                         " are stale, their outputs made from what the rows no longer name (row 2: the input " +
                         (dir / "b.txt").string() + " changed since the output was made)" + mend);
  EXPECT_FALSE(fs::exists(csv));
  // Row 1's station changed as well: both rows, the first named.
  test::spit(dir / "m.csv", "station,input,output\n2,a.txt,st1.txt\n1,b.txt,st2.txt\n");
  const RunResult two = run({"--manifest", m, "--csv", csv});
  EXPECT_EQ(two.status, kBadData);
  EXPECT_EQ(two.err, "hgrvet-summary: 2 of the 2 rows of " + m +
                         " are stale, their outputs made from what the rows no longer name (row 1: made for station "
                         "1; the row names station 2; ...)" + mend);
  EXPECT_FALSE(fs::exists(csv));
  // The mend named: the stale rows made again, and the table is written.
  ASSERT_EQ(batch::run({m, "--hgrvet", HGRVET_EXE, "--only-missing"}).status, kOk);
  const RunResult mended = run({"--manifest", m, "--csv", csv});
  EXPECT_EQ(mended.status, kOk) << mended.err;
  EXPECT_TRUE(fs::exists(csv));
}

TEST(StationTable, RefusedRuns) {
  const fs::path dir = test::scratch();
  const std::string a = (dir / "a.txt").string(), m = (dir / "m.csv").string(), csv = (dir / "t.csv").string();
  test::spit(a, test::output_header("A") + test::output_years(1991, 1991));
  test::spit(dir / "bad.txt", test::output_header("B") + "1991    1   1   1  0.04\r\n");
  test::spit(m, "station,input,output\n1,x.txt,a.txt\n1,y.txt,gone1.txt\n1,z.txt,gone2.txt\n");
  test::spit(dir / "twice.csv", "station,input,output\n1,x.txt,a.txt\n2,x.txt,./a.txt\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"--manifest", m, "--csv", csv}, kBadData,
       "2 of the 3 output files are not there (" + (dir / "gone1.txt").string() + ", ...); hgrvet-batch " + m +
           " --status shows each row's state, --only-missing runs the rest"},
      {{a, (dir / "bad.txt").string(), "--csv", csv}, kBadData,
       (dir / "bad.txt").string() + ":3:1: not a daily line of hgrvet's output file (23 characters; hgrvet writes 37); run hgrvet "
                                         "again for this output"},
      {{"-", a, "-", "--csv", csv}, kUsage, "standard input (-) can be read only once: name the other output files by their names (see --help)"},
      // One output named twice, as two manifest rows or a name and its ./ form.
      {{"--manifest", (dir / "twice.csv").string(), "--csv", csv}, kBadData,
       (dir / "./a.txt").string() + ": the same output file as " + a +
           ", named twice; its years would be counted twice (name each output once)"},
      {{a, a, "--chart", "-"}, kUsage,
       "only one of the table and --chart may go to standard output (give --csv FILE) (see --help)"},
      {{a, (dir / "bad.txt").string(), "--csv", a}, kUsage,
       "--csv " + a + " names the same file as the output file " + a +
           ", which the run reads; nothing was written: name another file for --csv (see --help)"},
  };
  for (const Case& c : cases) {
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_EQ(r.err, "hgrvet-summary: " + c.err + "\n");
    EXPECT_FALSE(fs::exists(csv));  // nothing written
  }
}

}  // namespace
}  // namespace hgrvet::tools::summary
