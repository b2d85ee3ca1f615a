// hgrvet's output file read back: a file that ends before its two header
// lines is refused at its end, a place the file has (the line after its last
// line end, or just past the last character of a last line without one).
#include "kit/hgrvet/output_file.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/cli/failure.h"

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

}  // namespace
}  // namespace hgrvet::kit
