// The one way a companion program names a place in a file, FILE:LINE:COL:
// an ordinary name as it stands (a Windows folder's backslashes and quotation
// marks kept, so that an editor finds the file), a control byte of a name
// escaped so that the message stays one line, and the column's name after
// the column when there is one.
#include "kit/base/failure.h"

#include <gtest/gtest.h>

#include <string>

namespace hgrvet::kit {
namespace {

TEST(Place, NamesFileLineAndColumn) {
  struct Case {
    std::string file;
    int line, column;
    std::string column_name, text;
  } const cases[] = {
      {"station.csv", 12, 0, "", "station.csv:12"},
      {"station.csv", 12, 4, "", "station.csv:12:4"},
      {"station.csv", 1, 3, "tmax_f", "station.csv:1:3: tmax_f"},
      {"station.csv", 1, 0, "tmax_f", "station.csv:1"},  // no column, no column name
      {"C:\\data\\my \"best\" site.csv", 2, 1, "", "C:\\data\\my \"best\" site.csv:2:1"},
      {std::string("odd\nname\t\x01.csv"), 5, 2, "", "odd\\nname\\t\\x01.csv:5:2"},
      {"in.csv", 1, 7, std::string("t\rmax"), "in.csv:1:7: t\\rmax"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(place(c.file, c.line, c.column, c.column_name), c.text);
  }
}

}  // namespace
}  // namespace hgrvet::kit
