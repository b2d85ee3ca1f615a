// Input conversions: the Iw rules for INTEGER fields and list-directed INTEGER
// values, and the list-directed REAL conversion with its kept digits, power
// split, exponent forms, INF/NAN and range limits.
#include "runtime/number_in.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace hgrvet::rt {
namespace {

std::uint32_t bits(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

struct IntCase {
  const char* text;
  std::int32_t value;
};

TEST(ConvertInteger, AcceptedFields) {
  const IntCase cases[] = {
      {"12", 12},
      {"+0012", 12},
      {"-", 0},
      {"+", 0},
      {"", 0},
      {"    ", 0},
      {"000", 0},
      {"-0", 0},
      {"00-0+", 0},
      {" 5", 5},
      {"5 ", 5},
      {"1 2", 12},          // blanks inside are ignored
      {"  -  4 0 ", -40},   // blanks between sign and digits too
      {"0-5", -5},          // a minus after leading zeros still negates
      {"-+7", -7},
      {"1995", 1995},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"00000000002147483647", 2147483647},
      {"-0000000000000000002147483648", std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& c : cases) {
    std::int32_t v = -999;
    const ConvResult r = convert_integer(c.text, &v);
    EXPECT_EQ(r.status, ConvStatus::Ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
  }
}

struct BadCase {
  const char* text;
  ConvStatus status;
  int bad_index;
};

TEST(ConvertInteger, RejectedFieldsLeaveTheValue) {
  const BadCase cases[] = {
      {"12.5", ConvStatus::InvalidCharacter, 2},
      {"1E3", ConvStatus::InvalidCharacter, 1},
      {"5.", ConvStatus::InvalidCharacter, 1},
      {"4a", ConvStatus::InvalidCharacter, 1},
      {"12A", ConvStatus::InvalidCharacter, 2},
      {"1-", ConvStatus::InvalidCharacter, 1},   // a sign after the first significant digit
      {"1 +", ConvStatus::InvalidCharacter, 2},
      {"x", ConvStatus::InvalidCharacter, 0},
      {"  .5", ConvStatus::InvalidCharacter, 2},
      {"\t5", ConvStatus::InvalidCharacter, 0},  // a tab is not a blank inside a field
      {"99999999999a", ConvStatus::InvalidCharacter, 11},  // the bad character wins over the range
      {"2147483648", ConvStatus::IntegerRange, -1},
      {"-2147483649", ConvStatus::IntegerRange, -1},
      {"4294967296", ConvStatus::IntegerRange, -1},
      {"99999999999999999999999999999999", ConvStatus::IntegerRange, -1},
      {"-18446744073709551617", ConvStatus::IntegerRange, -1},  // wraps a 64-bit accumulator
  };
  for (const auto& c : cases) {
    std::int32_t v = 77;
    const ConvResult r = convert_integer(c.text, &v);
    EXPECT_EQ(r.status, c.status) << '"' << c.text << '"';
    if (c.status == ConvStatus::InvalidCharacter) {
      EXPECT_EQ(r.bad_index, c.bad_index) << '"' << c.text << '"';
    }
    EXPECT_EQ(v, 77) << '"' << c.text << '"';
  }
}

struct RealCase {
  const char* text;
  float value;
};

TEST(ConvertReal, ValueForms) {
  const RealCase cases[] = {
      {"12", 12.0f},
      {"12.0", 12.0f},
      {"1.2E1", 12.0f},
      {".5", 0.5f},
      {"-3", -3.0f},
      {"+3.", 3.0f},
      {"1.5D-2", 0.015f},
      {"1.5d-2", 0.015f},
      {"1.5q-2", 0.015f},
      {"1.5Q-2", 0.015f},
      {"4400", 4400.0f},
      {"0.9995", 0.9995f},
      {"45.0", 45.0f},
      {"0.00", 0.0f},
      {"1.5+3", 1500.0f},   // a bare sign starts the exponent
      {"1.5-3", 0.0015f},
      {"15-1", 1.5f},
      {"1E", 1.0f},         // exponent letter without digits: exponent 0
      {"1E+", 1.0f},
      {"2.5e-", 2.5f},
      {"7+", 7.0f},
      {"1E+03", 1000.0f},
      {"0000.0001", 0.0001f},
      {"-.25e1", -2.5f},
      {"3.4028235E38", std::numeric_limits<float>::max()},
      {"1.17549435E-38", std::numeric_limits<float>::min()},
      {"1.5E-45", std::numeric_limits<float>::denorm_min()},
      {"1.40129846E-45", std::numeric_limits<float>::denorm_min()},
  };
  for (const auto& c : cases) {
    float v = -999.0f;
    const ConvResult r = convert_real(c.text, &v);
    EXPECT_EQ(r.status, ConvStatus::Ok) << '"' << c.text << '"';
    EXPECT_EQ(bits(v), bits(c.value)) << '"' << c.text << "\" gave " << v;
  }
}

TEST(ConvertReal, NoSignificantDigitIsPositiveZero) {
  for (const char* t : {"0", "0.000", ".", "-0.0", "-0", "E5", "-E5", "+", "-", "", "0E-99", "-.0D+12"}) {
    float v = 5.0f;
    const ConvResult r = convert_real(t, &v);
    EXPECT_EQ(r.status, ConvStatus::Ok) << '"' << t << '"';
    EXPECT_EQ(bits(v), 0u) << '"' << t << '"';
  }
}

// Digits past the tenth significant one are dropped, not rounded: 16777217 lies
// half-way between two floats and goes to the even one, whereas the full text
// 16777217.00001 is nearer 16777218.
TEST(ConvertReal, KeepsTenSignificantDigits) {
  const RealCase cases[] = {
      {"16777217", 16777216.0f},
      {"16777217.00001", 16777216.0f},
      {"16777217000001E-6", 16777216.0f},
      {"0.0000000016777217000001E16", 16777216.0f},
      {"16777217.01", 16777218.0f},                  // the tenth digit still counts
      {"123456789012345678901234567890", 1.23456789e29f},  // dropped integer digits move the exponent
  };
  for (const auto& c : cases) {
    float v = 0.0f;
    ASSERT_EQ(convert_real(c.text, &v).status, ConvStatus::Ok) << c.text;
    EXPECT_EQ(bits(v), bits(c.value)) << '"' << c.text << "\" gave " << v;
  }
}

// N x P1 x P2 in double, then one rounding to single precision: where the two
// double products land just off an exact single-precision tie, the result is
// not the correctly rounded one.
TEST(ConvertReal, PowerSplitDecidesNearTies) {
  const RealCase cases[] = {
      {"13144827.5", 13144827.0f},  // exact tie; the product lands just below it
      {"8282466.25", 8282466.5f},   // exact tie; the product lands just above it
      {"131448275E-1", 13144827.0f},
  };
  for (const auto& c : cases) {
    float v = 0.0f;
    ASSERT_EQ(convert_real(c.text, &v).status, ConvStatus::Ok) << c.text;
    EXPECT_EQ(bits(v), bits(c.value)) << '"' << c.text << "\" gave " << v;
  }
}

TEST(ConvertReal, InfinityAndNan) {
  float v = 0.0f;
  for (const char* t : {"INF", "inf", "iNf", "+INF", "0INF"}) {
    ASSERT_EQ(convert_real(t, &v).status, ConvStatus::Ok) << t;
    EXPECT_EQ(bits(v), 0x7F800000u) << t;
  }
  ASSERT_EQ(convert_real("-Inf", &v).status, ConvStatus::Ok);
  EXPECT_EQ(bits(v), 0xFF800000u);
  for (const char* t : {"NAN", "nan", "NaN"}) {
    ASSERT_EQ(convert_real(t, &v).status, ConvStatus::Ok) << t;
    EXPECT_TRUE(std::isnan(v)) << t;
    EXPECT_FALSE(std::signbit(v)) << t;
  }
  ASSERT_EQ(convert_real("-nan", &v).status, ConvStatus::Ok);
  EXPECT_TRUE(std::isnan(v));
  EXPECT_TRUE(std::signbit(v));
}

TEST(ConvertReal, RejectedTextLeavesTheValue) {
  const BadCase cases[] = {
      {"12a", ConvStatus::InvalidCharacter, 2},
      {"1.2.3", ConvStatus::InvalidCharacter, 3},
      {"..5", ConvStatus::InvalidCharacter, 1},
      {"x", ConvStatus::InvalidCharacter, 0},
      {"1E5.0", ConvStatus::InvalidCharacter, 3},
      {"1E+-3", ConvStatus::InvalidCharacter, 3},
      {"1E3+2", ConvStatus::InvalidCharacter, 3},
      {"1.5+-3", ConvStatus::InvalidCharacter, 4},
      {"1EE3", ConvStatus::InvalidCharacter, 2},
      {"(1.0", ConvStatus::InvalidCharacter, 0},
      {"1'", ConvStatus::InvalidCharacter, 1},
      {".INF", ConvStatus::InvalidCharacter, 1},
      {"1INF", ConvStatus::InvalidCharacter, 1},
      {"INFINITY", ConvStatus::InvalidCharacter, 3},
      {"NAX", ConvStatus::InvalidCharacter, 2},
      {"IN", ConvStatus::InvalidCharacter, 1},
      {"1E39", ConvStatus::RealRange, -1},
      {"-1E39", ConvStatus::RealRange, -1},
      {"1000000000000000000000000000000000000000", ConvStatus::RealRange, -1},
      {"9.99999999E38", ConvStatus::RealRange, -1},  // below 1E39 but above the single maximum
      {"3.4028236E38", ConvStatus::RealRange, -1},
      {"1E4968", ConvStatus::RealRange, -1},
      {"1E4969", ConvStatus::RealRange, -1},
      {"1E-4969", ConvStatus::RealRange, -1},        // the exponent limit holds for either sign
      {"0E5000", ConvStatus::RealRange, -1},
      {"1E99999999999999999999", ConvStatus::RealRange, -1},
      {"1E-50", ConvStatus::TooSmall, -1},
      {"-1E-50", ConvStatus::TooSmall, -1},
      {"1E-46", ConvStatus::TooSmall, -1},
      {"1E-45", ConvStatus::TooSmall, -1},  // not above 1.4012984591045735E-45
      {"1E-4968", ConvStatus::TooSmall, -1},
  };
  for (const auto& c : cases) {
    float v = 7.5f;
    const ConvResult r = convert_real(c.text, &v);
    EXPECT_EQ(r.status, c.status) << '"' << c.text << '"';
    if (c.status == ConvStatus::InvalidCharacter) {
      EXPECT_EQ(r.bad_index, c.bad_index) << '"' << c.text << '"';
    }
    EXPECT_EQ(v, 7.5f) << '"' << c.text << '"';
  }
}

// Long mantissas: digits far past the kept ten shift the exponent without
// overflowing any counter, and the limits still hold.
TEST(ConvertReal, LongMantissas) {
  float v = 0.0f;
  const std::string big = "1" + std::string(38, '0');  // 1E38
  ASSERT_EQ(convert_real(big, &v).status, ConvStatus::Ok);
  EXPECT_EQ(v, 1e38f);
  EXPECT_EQ(convert_real(big + "0", &v).status, ConvStatus::RealRange);
  const std::string tiny = "0." + std::string(4000, '0') + "1E4000";  // 1E-1
  ASSERT_EQ(convert_real(tiny, &v).status, ConvStatus::Ok);
  EXPECT_EQ(v, 0.1f);
  const std::string many = "2." + std::string(100000, '9');
  ASSERT_EQ(convert_real(many, &v).status, ConvStatus::Ok);
  EXPECT_EQ(v, 3.0f);  // 2.999999999 rounds to 3 in single precision
}

// Plain decimal texts (sign, at most 10 digits, one point) take a short road;
// the same text with an exponent E0 takes the full scan. Both must give the
// same bits, over random digits, lengths and point positions.
TEST(ConvertReal, PlainTextsAgreeWithTheFullScan) {
  std::mt19937 rng(20240611);
  for (int n = 0; n < 300000; ++n) {
    const int len = 1 + static_cast<int>(rng() % 10);
    std::string t;
    const unsigned sign = rng() % 3;
    if (sign == 1) t += '-';
    if (sign == 2) t += '+';
    const int point = static_cast<int>(rng() % static_cast<unsigned>(len + 2)) - 1;  // -1: no point
    for (int i = 0; i < len; ++i) {
      if (i == point) t += '.';
      // Zeros are frequent so that trailing and leading zeros are exercised.
      t += (rng() % 3 == 0) ? '0' : static_cast<char>('0' + rng() % 10);
    }
    if (point == len) t += '.';
    float plain = -1.0f, full = -2.0f;
    ASSERT_EQ(convert_real(t, &plain).status, ConvStatus::Ok) << t;
    ASSERT_EQ(convert_real(t + "E0", &full).status, ConvStatus::Ok) << t;
    ASSERT_EQ(bits(plain), bits(full)) << t;
  }
}

TEST(ConvertInteger, PlainTextsAgreeWithTheFullScan) {
  std::mt19937 rng(7);
  for (int n = 0; n < 100000; ++n) {
    std::string t = (rng() % 2) ? "-" : "";
    const int len = static_cast<int>(rng() % 10);
    for (int i = 0; i < len; ++i) t += static_cast<char>('0' + rng() % 10);
    std::int32_t plain = 1, full = 2;
    ASSERT_EQ(convert_integer(t, &plain).status, ConvStatus::Ok) << t;
    ASSERT_EQ(convert_integer(" " + t, &full).status, ConvStatus::Ok) << t;
    ASSERT_EQ(plain, full) << t;
  }
}

}  // namespace
}  // namespace hgrvet::rt
