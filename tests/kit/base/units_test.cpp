// Whole numbers of the command line: the same results on every platform, and
// no text long enough to overflow the value it is read into. Decimal numbers
// of the weather files: the double strtod reads, whichever way they are read.
#include "kit/base/units.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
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


// strtod's reading of a whole text of decimal notation (no leading blank), or
// none when it stops early or calls the value out of range.
std::optional<double> strtod_of(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE) return std::nullopt;
  return v;
}

void expect_strtod(const std::string& text) {
  const std::optional<double> got = parse_number(text);
  const std::optional<double> want = strtod_of(text);
  ASSERT_EQ(got.has_value(), want.has_value()) << text;
  if (got) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*got), std::bit_cast<std::uint64_t>(*want)) << text;
  }
}

// Short plain decimals (read by an exact division) and everything beside them
// (exponents, 16 and more digits, signs, points) give strtod's double, the
// sign of a zero included.
TEST(ParseNumber, StrtodsDoubleForEveryForm) {
  for (const char* text :
       {"0", "-0", "+0", "0.0", "-0.00", "1", "-1", "12.5", ".5", "-.5", "5.", "-5.", "0.1", "0.3", "-99.9",
        "123456789012345", "999999999999999", "9999999999999999", "1234567890123456789", "0.000000000000001",
        "0.1234567890123456", "1.7976931348623157", "9007199254740993", "4503599627370497.5", "1e3", "1E-3",
        "-2.5e+2", "+12.25", "00000000000000000012.5", "1.2.3", ".", "-", "+", "+-1", "--1", "1-", "1e", "e5",
        "", "1 ", "1e400", "1e-400", "2.2250738585072014e-308", "1e-310"})
    expect_strtod(text);
  // Random texts of every shape up to 17 digits each side of the point.
  std::mt19937_64 rng(20261220);
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    const auto r = rng();
    if (r & 1) text += (r & 2) ? "-" : "+";
    const int whole = static_cast<int>((r >> 2) % 18), frac = static_cast<int>((r >> 8) % 18);
    for (int k = 0; k < whole; ++k) text += static_cast<char>('0' + rng() % 10);
    if ((r >> 14) % 4 != 0) text += '.';
    for (int k = 0; k < frac; ++k) text += static_cast<char>('0' + rng() % 10);
    expect_strtod(text);
  }
}

}  // namespace
}  // namespace hgrvet::kit
