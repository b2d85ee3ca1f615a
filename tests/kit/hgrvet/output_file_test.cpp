// hgrvet's output file read back: a file that ends before its two header
// lines is refused at its end, a place the file has (the line after its last
// line end, or just past the last character of a last line without one); read
// as a whole output, every year has the length of hgrvet's leap-year rule.
#include "kit/hgrvet/output_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kit/base/failure.h"
#include "support/file_text.h"

namespace hgrvet::kit {
namespace {

TEST(OutputFileTest, EndsBeforeTheHeaderLinesAtItsEnd) {
  struct Case {
    const char* text;
    const char* place;
  } const cases[] = {
      {"", "out.txt:1:1"},              // nothing: the start is the end
      {"NAME\r\n", "out.txt:2:1"},      // after the line end
      {"NAME\n", "out.txt:2:1"},
      {"NAME", "out.txt:1:5"},          // no line end: past the last character
      {"NAME\r", "out.txt:1:6"},        // a CR alone does not end the line
      {"(", "out.txt:1:2"},
  };
  for (const Case& c : cases) {
    try {
      read_output_file(LineFile(c.text), "out.txt");
      ADD_FAILURE() << "read: " << c.text;
    } catch (const Failure& f) {
      EXPECT_EQ(std::string(f.what()), std::string(c.place) + ": ends before the two header lines of hgrvet's output file")
          << c.text;
      EXPECT_EQ(f.status, kBadData);
    }
  }
}

// The station name is line 1's A28 with its trailing blanks trimmed, in
// UTF-8 whatever hgrvet copied it from: UTF-8 as it is, a code page's bytes
// (1252's Ü DC, ÿ FF on POSIX, the ANSI code page's on Windows, 1252 where the
// suite runs) converted, a character the 28 bytes cut in two U+FFFD.
TEST(OutputFileTest, StationNameInUtf8) {
  const std::string coefficients = " 0.922 0.974 1.069 1.117 1.178 1.162 1.211 1.217 1.152 1.148 1.094 1.069\r\n";
  const std::string tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC";  // 東京, three bytes each
  struct Case {
    std::string line1, name;
  } const cases[] = {
      {"M\xC3\x9CLLER HOF", "M\xC3\x9CLLER HOF"},
      {"M\xDCLLER HOF                  ", "M\xC3\x9CLLER HOF"},
      {"NOR\xA0 12TH\xFF\xFF", "NOR\xC2\xA0 12TH\xC3\xBF\xC3\xBF"},
      // 8 + 18 bytes, then 東 (E6 9D B1): the 28th byte is its second.
      {"STATION " + tokyo + tokyo + tokyo + tokyo.substr(0, 3) + "XYZ",
       "STATION " + tokyo + tokyo + tokyo + "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    const OutputFile f = read_output_file(LineFile(c.line1 + "\r\n" + coefficients), "out.txt");
    EXPECT_EQ(f.name, c.name) << c.line1;
  }
}

// hgrvet's rule, as its year loop gives it to a period of consecutive years:
// every year from 0 down has 366 days, and from 1 on a year has 366 when it
// is divisible by 4 (centuries too), else 365.
bool leap(int year) { return year <= 0 || year % 4 == 0; }

// Daily lines of the years given, each with the count of days given: day of
// the year 1..days, the month and day of hgrvet's calendar for that year (a
// day past 31 December as December 32 on).
std::string output_of(const std::vector<std::pair<int, int>>& years) {
  std::string out = std::string(28, 'N') + "\r\n" + std::string(72, ' ') + "\r\n";
  for (const auto& [year, days] : years) {
    const int lengths[12] = {31, leap(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 1, d = 0;
    for (int doy = 1; doy <= days; ++doy) {
      if (++d > lengths[m - 1] && m < 12) {
        ++m;
        d = 1;
      }
      char line[64];
      std::snprintf(line, sizeof line, "%4d%5d%4d%4d%7s%7s%6s\r\n", year, doy, m, d, "0.010", "0.020", "0.00");
      out += line;
    }
  }
  return out;
}

TEST(OutputFileTest, AWholeOutputsYearsHaveHgrvetsLengths) {
  struct Case {
    std::vector<std::pair<int, int>> years;
    const char* err;  // nullptr: whole
  } const cases[] = {
      {{{1899, 365}, {1900, 366}, {1901, 365}}, nullptr},
      {{{2100, 366}}, nullptr},
      {{{2002, 365}, {2003, 365}, {2004, 366}, {2005, 365}}, nullptr},
      {{{-2, 366}, {-1, 366}, {0, 366}, {1, 365}}, nullptr},
      {{{1900, 365}, {1901, 365}},
       "out.txt:368:1: 1900 day 366 missing: 1900 has 366 days (the line before is 1900 day 365); mend"},
      {{{-1, 365}, {0, 366}}, "out.txt:368:1: -1 day 366 missing: -1 has 366 days (the line before is -1 day 365); mend"},
      {{{1901, 366}}, "out.txt:368:5: day 366 of 1901, a year of 365 days (the line before is 1901 day 365); mend"},
  };
  for (const Case& c : cases) {
    const std::string text = output_of(c.years);
    SCOPED_TRACE(c.years.front().first);
    try {
      const OutputFile f = read_whole_output(LineFile(text), "out.txt", "mend");
      EXPECT_EQ(c.err, nullptr) << "accepted: " << c.years.front().first;
      std::size_t days = 0;
      for (const auto& y : c.years) days += static_cast<std::size_t>(y.second);
      EXPECT_EQ(f.days.size(), days);
    } catch (const Failure& f) {
      ASSERT_NE(c.err, nullptr) << f.what();
      EXPECT_EQ(std::string(f.what()), c.err);
      EXPECT_EQ(f.status, kBadData);
    }
  }
}

// An output file saved again as UTF-16 (Notepad's "Unicode") is read whole
// as its text: its size on disk is held against the bytes read, not against
// the text they make.
TEST(OutputFileTest, AnUnchangingFileInUtf16IsReadAsItsText) {
  const char* base = std::getenv("HGRVET_TEST_TMP");
  const std::filesystem::path dir =
      std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) / "kit_unchanging_utf16";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string text = std::string(28, 'N') + "\r\n" + std::string(72, ' ') + "\r\n";
  std::string bytes = "\xFF\xFE";
  for (const char c : text) bytes += {c, '\0'};
  const std::string file = (dir / "out.txt").string();
  hgrvet::test::spit(file, bytes);
  EXPECT_EQ(read_unchanging_file(file, "output file", "mend"), text);
}

}  // namespace
}  // namespace hgrvet::kit
