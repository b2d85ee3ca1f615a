// hgrvet's Fw.d output and REAL input through the calibration's adapter: the
// coefficient rows must carry hgrvet's digits, not the C library's.
#include "kit/hgrvet/number_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace hgrvet::kit {
namespace {

TEST(NumberTextTest, FixedFields) {
  struct Case {
    float x;
    int w, d;
    const char* text;
  } const cases[] = {
      {1.0f, 6, 3, " 1.000"},    {0.9995f, 6, 3, " 0.999"},  // stored as 0.99949998
      {123.456f, 6, 3, "******"}, {0.0f, 6, 3, " 0.000"},    {1.25f, 6, 3, " 1.250"},
      {0.8125f, 6, 3, " 0.812"},  // exact tie: the even digit stays
      {0.2519f, 7, 3, "  0.252"}, {-0.0004f, 7, 3, "  0.000"}, {-0.0006f, 7, 3, " -0.001"},
      {0.0625f, 7, 3, "  0.062"}, {0.0025f, 7, 3, "  0.002"},  {0.125f, 6, 2, "  0.12"},
      {0.375f, 6, 2, "  0.38"},   {0.015f, 6, 2, "  0.02"},    {2.5f, 3, 0, " 2."},
      {12.5f, 3, 0, "12."},       {99.9999f, 7, 3, "100.000"}, {4400.0f, 7, 1, " 4400.0"},
      {0.5f, 4, 3, ".500"},       {-0.5f, 5, 3, "-.500"},      {99.999f, 6, 3, "99.999"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hgrvet_fixed(c.x, c.w, c.d), c.text) << c.x << " F" << c.w << "." << c.d;
}

TEST(NumberTextTest, RealReadBack) {
  struct Case {
    const char* text;
    std::uint32_t bits;
  } const cases[] = {
      {"0.999", 0x3F7FBE77u},  // 0.999000013
      {"1.000", 0x3F800000u},
      {"45.60", 0x42366666u},  // 45.5999985
      {"0.00", 0x00000000u},
  };
  for (const Case& c : cases) {
    const float v = hgrvet_read_real(c.text);
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    EXPECT_EQ(b, c.bits) << c.text;
  }
}

}  // namespace
}  // namespace hgrvet::kit
