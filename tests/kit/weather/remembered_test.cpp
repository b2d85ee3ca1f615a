// A remembered result is the function's own for every value met, whatever
// shares its place: values that land in one place take it from each other
// and are worked out again, and a value met again in its place is not.
#include "kit/weather/remembered.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>

namespace hgrvet::kit {
namespace {

TEST(RememberedByValue, CollidingValuesEvictEachOtherAndStayRight) {
  // Two hundredths that share a place of the 2^14, found by looking.
  constexpr int kShift = 64 - 14;
  std::map<std::size_t, double> first_in;
  double a = 0, b = 0;
  for (int i = 1; b == 0; ++i) {
    const double v = i / 100.0;
    const auto [it, fresh] = first_in.emplace(hashed_place(value_key(std::bit_cast<std::uint64_t>(v)), kShift), v);
    if (!fresh) a = it->second, b = v;
  }
  int made = 0;
  auto square = [&made](double v) {
    ++made;
    return v * v;
  };
  RememberedByValue<double> remembered;
  EXPECT_EQ(remembered(a, square), a * a);
  EXPECT_EQ(remembered(a, square), a * a);
  EXPECT_EQ(made, 1);  // met again in its place: remembered
  EXPECT_EQ(remembered(b, square), b * b);
  EXPECT_EQ(remembered(a, square), a * a);
  EXPECT_EQ(made, 3);  // each took the place from the other
  // -0.0 and 0.0 are two values by their bits, each with its own result.
  auto sign = [](double v) { return std::signbit(v) ? -1.0 : 1.0; };
  RememberedByValue<double> signs;
  EXPECT_EQ(signs(0.0, sign), 1.0);
  EXPECT_EQ(signs(-0.0, sign), -1.0);
}

}  // namespace
}  // namespace hgrvet::kit
