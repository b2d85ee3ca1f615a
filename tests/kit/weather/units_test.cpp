// Whole numbers of the command line: the same results on every platform, and
// no text long enough to overflow the value it is read into.
#include "kit/weather/units.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace hgrvet::kit {
namespace {

TEST(ParseInteger, SixtyFourBitsEverywhere) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> want;
  } const cases[] = {
      {"15", 15},
      {"+7", 7},
      {"-9", -9},
      {"2147483648", std::int64_t{2147483648}},  // beyond a 32-bit long
      {"-2147483649", -std::int64_t{2147483649}},
      {"999999999999999999", std::int64_t{999999999999999999}},  // 18 digits: the most it takes
      {"9999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1.5", std::nullopt},
      {"12a", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_integer(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace hgrvet::kit
