// The remembered results held against working each value out afresh: values
// told apart by their bits (so 0 and -0, and NaNs of different payloads, are
// different values), and two values that take one place evicting each other
// without either ever getting the other's result.
#include "kit/weather/remembered.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace hgrvet::kit {
namespace {

// A result that names the value's bits exactly, so a result given for the
// wrong value can never pass for the right one.
std::uint64_t bits_of(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(RememberedByValueTest, EveryResultIsTheValuesOwnOnRandomRepeatingValues) {
  auto table = std::make_unique<RememberedByValue<std::uint64_t>>();
  std::mt19937_64 rng(1414);
  // Two decimals as real exports write them (values repeat), and raw random
  // bits (they almost never repeat and keep taking places of others).
  std::vector<double> pool;
  for (int k = 0; k < 3000; ++k) pool.push_back(static_cast<double>(static_cast<int>(rng() % 8000) - 4000) / 100.0);
  for (int k = 0; k < 3000; ++k) pool.push_back(std::bit_cast<double>(rng()));
  long made = 0;
  for (int n = 0; n < 200000; ++n) {
    const double v = pool[rng() % pool.size()];
    const std::uint64_t got = (*table)(v, [&](double x) {
      ++made;
      return bits_of(x);
    });
    ASSERT_EQ(got, bits_of(v)) << "value " << v;
  }
  // Remembering must spare work: 6,000 values over 200,000 calls.
  EXPECT_LT(made, 100000);
}

TEST(RememberedByValueTest, ZeroAndMinusZeroAndNaNPayloadsAreDifferentValues) {
  auto table = std::make_unique<RememberedByValue<std::uint64_t>>();
  const auto make = [](double x) { return bits_of(x); };
  const double quiet = std::numeric_limits<double>::quiet_NaN();
  const double other = std::bit_cast<double>(bits_of(quiet) | 1);
  const std::vector<double> values = {0.0, -0.0, quiet, -quiet, other, 0.0, -0.0, other, quiet};
  for (const double v : values) EXPECT_EQ((*table)(v, make), bits_of(v)) << std::signbit(v);
}

TEST(RememberedByValueTest, TwoValuesOfOnePlaceEvictEachOtherAndKeepTheirOwnResults) {
  auto table = std::make_unique<RememberedByValue<std::uint64_t>>();
  long made = 0;
  const auto make = [&](double x) {
    ++made;
    return bits_of(x);
  };
  // Find a value that takes 1.25's place: after it, 1.25 is worked out again.
  const double a = 1.25;
  double b = 0;
  bool found = false;
  for (int k = 1; k < 10000000 && !found; ++k) {
    b = a + k * 0.01;
    (*table)(a, make);
    (*table)(b, make);
    const long before = made;
    (*table)(a, make);
    found = made != before;
  }
  ASSERT_TRUE(found) << "no value shares a place with 1.25";
  // 1.25 holds the place now; each call of the other takes it.
  for (int round = 0; round < 4; ++round) {
    const long before = made;
    EXPECT_EQ((*table)(b, make), bits_of(b));
    EXPECT_EQ((*table)(a, make), bits_of(a));
    EXPECT_EQ(made, before + 2) << "an evicted value must be worked out again";
  }
}

}  // namespace
}  // namespace hgrvet::kit
