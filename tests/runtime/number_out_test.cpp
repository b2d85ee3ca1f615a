// Number output: Iw, Aw and Fw.d fields character by character, the exponent
// form of diagnostic values, and the Fw.d conversion held against the plain
// step-by-step transcription over millions of values around its hard places.
#include "runtime/number_out.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/fixed_reference.h"

namespace hgrvet::rt {
namespace {

using test::reference_exponent;
using test::reference_fixed;

std::string integer_field(std::int32_t v, std::uint32_t w) {
  std::string s(w, '?');
  format_integer(v, w, s.data());
  return s;
}

std::string fixed_field(float x, std::uint32_t w, std::uint32_t d) {
  std::string s(w, '?');
  format_fixed(x, w, d, s.data());
  return s;
}

std::string character_field(const std::string& v, std::uint32_t w) {
  std::string s(w, '?');
  format_character(v.data(), static_cast<std::uint32_t>(v.size()), w, s.data());
  return s;
}

std::string exponent_field(float x) {
  char out[16];
  format_exponent(x, out);
  return std::string(out, 16);
}

float from_bits(std::uint32_t b) { return std::bit_cast<float>(b); }
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(IntegerField, RightJustifiedWithSignOrAsterisks) {
  struct Case {
    std::int32_t v;
    std::uint32_t w;
    const char* want;
  };
  const Case cases[] = {
      {7, 4, "   7"},
      {-12, 4, " -12"},
      {1997, 4, "1997"},
      {12345, 4, "****"},
      {-1000, 4, "****"},
      {-999, 4, "-999"},
      {0, 2, " 0"},
      {10000, 4, "****"},  // a year wider than I4
      {-2147483647 - 1, 11, "-2147483648"},
      {-2147483647 - 1, 12, " -2147483648"},
      {-2147483647 - 1, 10, "**********"},
      {2147483647, 10, "2147483647"},
      {2147483647, 9, "*********"},
      {-1, 1, "*"},
      {5, 1, "5"},
      {123, 20, "                 123"},
      {-45, 9, "      -45"},
  };
  for (const Case& c : cases) EXPECT_EQ(integer_field(c.v, c.w), c.want) << c.v << " in I" << c.w;
}

// Every value from -10500 to 10500 (the fields of four characters and their
// edges) and random ones, in widths 1 to 12, against the rule written out:
// the decimal digits with "-" for a negative, right-justified, or w
// asterisks when they do not fit.
TEST(IntegerField, EveryShortValueAsTheRuleLaysItOut) {
  const auto rule = [](std::int32_t v, std::uint32_t w) {
    const std::string text = std::to_string(v);
    return text.size() > w ? std::string(w, '*') : std::string(w - text.size(), ' ') + text;
  };
  std::mt19937 rng(4);
  std::vector<std::int32_t> values;
  for (std::int32_t v = -10500; v <= 10500; ++v) values.push_back(v);
  for (int i = 0; i < 20000; ++i) values.push_back(static_cast<std::int32_t>(rng()));
  for (std::uint32_t w = 1; w <= 12; ++w)
    for (const std::int32_t v : values) ASSERT_EQ(integer_field(v, w), rule(v, w)) << v << " in I" << w;
}

TEST(CharacterField, CutOrRightJustified) {
  EXPECT_EQ(character_field("abc", 5), "  abc");
  EXPECT_EQ(character_field("abc", 3), "abc");
  EXPECT_EQ(character_field("abc", 2), "ab");
  EXPECT_EQ(character_field("name   ", 7), "name   ");  // trailing blanks are written
}

struct FixedCase {
  float x;
  std::uint32_t w, d;
  const char* want;
};

void expect_fixed(const std::vector<FixedCase>& cases) {
  for (const FixedCase& c : cases) {
    EXPECT_EQ(fixed_field(c.x, c.w, c.d), c.want) << c.x << " in F" << c.w << "." << c.d;
    EXPECT_EQ(reference_fixed(c.x, static_cast<int>(c.w), static_cast<int>(c.d)), c.want)
        << "step by step: " << c.x << " in F" << c.w << "." << c.d;
  }
}

TEST(FixedField, RoundingExamples) {
  expect_fixed({
      {0.2519f, 7, 3, "  0.252"},
      {-0.0004f, 7, 3, "  0.000"},  // rounds to zero: no sign
      {-0.0006f, 7, 3, " -0.001"},
      {0.0625f, 7, 3, "  0.062"},  // exact tie, even digit kept
      {0.0025f, 7, 3, "  0.002"},  // stored 0.00249999994
      {0.125f, 6, 2, "  0.12"},    // exact tie
      {0.375f, 6, 2, "  0.38"},    // exact tie, odd digit rounded up
      {0.625f, 6, 2, "  0.62"},
      {0.875f, 6, 2, "  0.88"},
      {0.015f, 6, 2, "  0.02"},  // 0.0149999997 lifted by the last-digit test
      {47.625f, 6, 2, " 47.63"},  // q carries a last 1 in its 16 digits: no tie
      {2.5f, 3, 0, " 2."},
      {12.5f, 3, 0, "12."},
      {0.5f, 3, 0, " 0."},  // tie at n = 0 with k = 0: kept
      {99.9999f, 7, 3, "100.000"},
      {123.456f, 6, 3, "******"},
      {4400.0f, 7, 1, " 4400.0"},
      {0.5f, 4, 3, ".500"},
      {-0.5f, 5, 3, "-.500"},
      {-0.5f, 6, 3, "-0.500"},
      {1.0f, 6, 3, " 1.000"},
      {0.9995f, 6, 3, " 0.999"},  // stored 0.99949998
      {0.262163f, 7, 3, "  0.262"},
      {0.314595f, 7, 3, "  0.315"},
      {999.9995f, 7, 3, "*******"},  // stored 999.999512: rounds to 1000.000
      {999.999f, 7, 3, "999.999"},
      {-99.999f, 7, 3, "-99.999"},
      {-99.9996f, 7, 3, "*******"},
      {-9.9995f, 6, 3, "******"},
      {0.0009f, 7, 3, "  0.001"},  // n = 0 rounded up into a first digit
      {0.0004f, 7, 3, "  0.000"},
      {0.00004f, 7, 3, "  0.000"},  // n < 0: no rounding at all
      {1e10f, 7, 3, "*******"},
      {1e10f, 20, 3, "     10000000000.000"},  // 9 digits, then zeros
      {-123456792.0f, 14, 1, "  -123456792.0"},
  });
}

TEST(FixedField, ZeroInfinityAndNaN) {
  expect_fixed({
      {0.0f, 6, 3, " 0.000"},
      {0.0f, 4, 3, ".000"},
      {-0.0f, 6, 3, " 0.000"},  // no sign for zero
      {0.0f, 3, 3, "***"},
      {0.0f, 2, 0, "0."},
      {0.0f, 1, 0, "."},
      {kNaN, 7, 3, "NaN    "},
      {-kNaN, 7, 3, "-NaN   "},  // the NaN of an invalid operation has its sign bit set
      {kInf, 7, 3, "Inf    "},
      {-kInf, 7, 3, "-Inf   "},
      {-kInf, 3, 1, "***"},
      {kInf, 3, 0, "Inf"},
      {from_bits(1), 7, 3, "  0.000"},            // the smallest subnormal
      {from_bits(0x80000001u), 7, 3, "  0.000"},  // and its negative
  });
}

TEST(ExponentForm, NineDigitsInSixteenColumns) {
  struct Case {
    float x;
    const char* want;
  };
  const Case cases[] = {
      {-5.5f, "-0.550000000E+01"},
      {1e6f, " 0.100000000E+07"},
      {-5.55555630f, "-0.555555630E+01"},
      {15.5555563f - 21.1111126f, "-0.555555630E+01"},
      {0.0f, " 0.000000000E+00"},
      {-0.0f, " 0.000000000E+00"},
      {kInf, "Inf             "},
      {-kInf, "-Inf            "},
      {kNaN, "NaN             "},
      {-kNaN, "-NaN            "},
      {from_bits(1), " 0.140129846E-44"},
      {std::numeric_limits<float>::max(), " 0.340282347E+39"},
      {823000.0f, " 0.823000000E+06"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exponent_field(c.x), c.want) << c.x;
    EXPECT_EQ(reference_exponent(c.x), c.want) << "step by step: " << c.x;
  }
}

// ------------------------------------------------- against the transcription

// The full sweep in an optimised build; a sixteenth of it where the tests run
// slowly (no NDEBUG, or sanitizers). HGRVET_FIXED_FULL=1 asks for all of it.
int sweep_stride() {
  const char* full = std::getenv("HGRVET_FIXED_FULL");
  if (full != nullptr && full[0] == '1') return 1;
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
  return 1;
#else
  return 16;
#endif
}

double pow10(int n) {
  double p = 1.0;
  for (int i = 0; i < n; ++i) p *= 10.0;
  return p;
}

class Sweep {
 public:
  Sweep(int w, int d) : w_(w), d_(d) {}

  void check(float x) {
    ++count_;
    const std::string got = fixed_field(x, static_cast<std::uint32_t>(w_), static_cast<std::uint32_t>(d_));
    const std::string want = reference_fixed(x, w_, d_);
    if (got != want && ++mismatches_ <= 10) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "%.9g (bits 0x%08X) in F%d.%d: \"%s\", step by step \"%s\"",
                    static_cast<double>(x), std::bit_cast<std::uint32_t>(x), w_, d_, got.c_str(), want.c_str());
      ADD_FAILURE() << buf;
    }
  }
  // x and the k floats on either side of it, both signs when asked.
  void around(float x, int k, bool both_signs) {
    float lo = x, hi = x;
    check(x);
    for (int i = 0; i < k; ++i) {
      lo = std::nextafter(lo, -kInf);
      hi = std::nextafter(hi, kInf);
      check(lo);
      check(hi);
    }
    if (both_signs) around(-x, k, false);
  }

  long count() const { return count_; }
  long mismatches() const { return mismatches_; }

 private:
  int w_, d_;
  long count_ = 0;
  long mismatches_ = 0;
};

struct SweepWidth {
  int w, d;
  int ulps;       // floats checked on either side of each decimal tie
  int neg_every;  // every how many ties also negative
};

class FixedAgainstTranscription : public ::testing::TestWithParam<SweepWidth> {};

TEST_P(FixedAgainstTranscription, SameFieldsAroundTheHardPlaces) {
  const SweepWidth p = GetParam();
  const int stride = sweep_stride();
  Sweep s(p.w, p.d);
  std::mt19937 rng(20260101u + static_cast<unsigned>(p.w * 16 + p.d));
  const double unit = 1.0 / pow10(p.d);
  // The largest value that still fits with and without a sign.
  const double fits = pow10(p.w - p.d - 1);
  const double fits_negative = pow10(p.w - p.d - 2);

  // Every decimal tie x.xx5 in range, the float nearest it and its neighbours
  // (those just below are where the single-precision tests lift a value).
  const long ties = static_cast<long>(fits / unit);
  for (long m = 0; m < ties; m += stride) {
    const double tie = (2.0 * static_cast<double>(m) + 1.0) / (2.0 * pow10(p.d));
    s.around(static_cast<float>(tie), p.ulps, m % p.neg_every == 0);
  }
  // Exact binary ties, odd multiples of 2^-(d+1): 0.125, 0.0625, 47.625, ...
  const double step = std::ldexp(1.0, -(p.d + 1));
  for (double t = step; t < fits; t += 2 * step * stride) s.around(static_cast<float>(t), 1, true);
  // Negatives that round to zero, and the edge where they stop doing so.
  std::uniform_real_distribution<float> tiny(static_cast<float>(-0.5005 * unit), 0.0f);
  for (int i = 0; i < 100000 / stride; ++i) s.check(tiny(rng));
  s.around(static_cast<float>(-0.5 * unit), 64, false);
  // The overflow boundaries: the largest positive and negative values that fit.
  s.around(static_cast<float>(fits - 0.5 * unit), 2000 / stride, false);
  s.around(static_cast<float>(-(fits_negative - 0.5 * unit)), 2000 / stride, false);
  // Subnormals, any bit pattern at all (large magnitudes, Inf, NaN), and
  // plain values in the field's range.
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int i = 0; i < 50000 / stride; ++i) s.check(from_bits(bits(rng) & 0x807FFFFFu));
  for (int i = 0; i < 200000 / stride; ++i) s.check(from_bits(bits(rng)));
  std::uniform_real_distribution<float> plain(static_cast<float>(-fits_negative), static_cast<float>(fits));
  for (int i = 0; i < 500000 / stride; ++i) s.check(plain(rng));

  EXPECT_EQ(s.mismatches(), 0) << "of " << s.count() << " values";
  if (stride == 1) {
    EXPECT_GT(s.count(), 1000000);
  }
}

// The widths of the program's records, then some that take the general path
// (more than 8 digits, more than 7 decimals, wide fields, no decimals).
INSTANTIATE_TEST_SUITE_P(ProgramWidths, FixedAgainstTranscription,
                         ::testing::Values(SweepWidth{7, 3, 1, 4}, SweepWidth{6, 3, 2, 1}, SweepWidth{6, 2, 2, 1},
                                           SweepWidth{7, 1, 1, 4}),
                         [](const auto& info) {
                           char name[16];
                           std::snprintf(name, sizeof name, "F%d_%d", info.param.w, info.param.d);
                           return std::string(name);
                         });

TEST(FixedAgainstTranscription, OtherWidthsAndTheExponentForm) {
  const int stride = sweep_stride();
  std::mt19937 rng(7u);
  std::uniform_int_distribution<std::uint32_t> bits;
  std::uniform_real_distribution<float> moderate(-2000.0f, 2000.0f);
  // Powers of ten and their neighbours: q lands on either side of 0.1 and 1,
  // where a rounded half carries into a new digit.
  std::vector<float> powers;
  for (int e = -45; e <= 38; ++e) {
    float x = std::strtof(("1e" + std::to_string(e)).c_str(), nullptr);
    for (int i = 0; i < 4; ++i) x = std::nextafter(x, 0.0f);
    for (int i = 0; i < 9; ++i, x = std::nextafter(x, kInf)) powers.push_back(x);
  }
  const int widths[][2] = {{16, 9}, {20, 12}, {12, 8}, {18, 2}, {3, 0}, {1, 0}, {10, 0}, {9, 7}, {40, 30}};
  for (const auto& wd : widths) {
    Sweep s(wd[0], wd[1]);
    for (int i = 0; i < 60000 / stride; ++i) s.check(from_bits(bits(rng)));
    for (int i = 0; i < 60000 / stride; ++i) s.check(moderate(rng));
    for (float x : powers) s.around(x, 0, true);
    EXPECT_EQ(s.mismatches(), 0) << "F" << wd[0] << "." << wd[1] << ", of " << s.count() << " values";
  }
  long bad = 0;
  auto check_exponent = [&](float x) {
    const std::string got = exponent_field(x), want = reference_exponent(x);
    if (got != want && ++bad <= 10) ADD_FAILURE() << x << ": \"" << got << "\", step by step \"" << want << "\"";
  };
  for (int i = 0; i < 300000 / stride; ++i) check_exponent(i % 2 == 0 ? from_bits(bits(rng)) : moderate(rng));
  for (float x : powers) check_exponent(x);
  EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace hgrvet::rt
