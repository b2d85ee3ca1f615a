// The station's records of the daily input file.
#include "kit/hgrvet/station.h"

#include <gtest/gtest.h>

namespace hgrvet::kit {
namespace {

TEST(Station, LatitudeRecordKeepsEachFieldInItsColumns) {
  struct Case {
    int lat[3];
    const char* text;
  } const cases[] = {
      {{40, 35, 12}, "403512"}, {{40, 5, 0}, "400500"}, {{-5, 30, 0}, "-53000"}, {{0, 0, 9}, "000009"}};
  for (const Case& c : cases) EXPECT_EQ(latitude_record(c.lat), c.text);
}

}  // namespace
}  // namespace hgrvet::kit
