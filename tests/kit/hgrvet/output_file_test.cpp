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

}  // namespace
}  // namespace hgrvet::kit
