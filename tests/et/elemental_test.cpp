// SIN, COS, ATAN and SQRT: single-precision results and the domain diagnostics.
#include "et/elemental.h"

#include <gtest/gtest.h>

#include <ostream>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "report_lines.h"
#include "support/capture.h"
#include "runtime/diagnostics.h"

namespace hgrvet::et {
namespace {

constexpr rt::Site kSite{rt::ProgUnit::Main, 88};
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Elemental, ResultsAreTheNearestFloats) {
  // Arguments the day geometry meets, and the last one below the SIN/COS bound.
  for (float x : {0.0172140002f, 0.693910599f, -0.40898f, 6.1f, 11.9f, 822999.9375f, -822999.9375f}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(SIN(x, kSite), static_cast<float>(std::sin(static_cast<long double>(x))));
    EXPECT_EQ(COS(x, kSite), static_cast<float>(std::cos(static_cast<long double>(x))));
    EXPECT_EQ(ATAN(x), static_cast<float>(std::atan(static_cast<long double>(x))));
  }
  EXPECT_EQ(SQRT(4.0f, kSite), 2.0f);
  EXPECT_EQ(SQRT(2.0f, kSite), 1.41421354f);
  EXPECT_EQ(SQRT(kInf, kSite), kInf);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(ATAN(kInf)), 0x3FC90FDBu);  // 1.57079637
  EXPECT_EQ(ATAN(-kInf), -1.57079637f);
}

TEST(Elemental, ZeroAndNaNPassWithoutReport) {
  test::Capture cap;
  EXPECT_EQ(cap.run([] {
              EXPECT_EQ(std::bit_cast<std::uint32_t>(SQRT(0.0f, kSite)), 0u);
              EXPECT_EQ(std::bit_cast<std::uint32_t>(SQRT(-0.0f, kSite)), 0u);
              EXPECT_TRUE(std::isnan(SQRT(kNaN, kSite)));
              EXPECT_TRUE(std::isnan(SQRT(-kNaN, kSite)));
              EXPECT_TRUE(std::isnan(SIN(kNaN, kSite)));
              EXPECT_TRUE(std::isnan(COS(kNaN, kSite)));
              EXPECT_TRUE(std::isnan(ATAN(kNaN)));
            }),
            -1);
  EXPECT_EQ(cap.err, "");
}

struct Refusal {
  const char* what;
  std::function<void()> call;
  std::string line;  // the message line; empty: only its start is checked
  std::string start;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }

class DomainCheck : public ::testing::TestWithParam<Refusal> {};

TEST_P(DomainCheck, ReportsAndEndsTheRun) {
  const Refusal& r = GetParam();
  test::Capture cap;
  EXPECT_EQ(cap.run(r.call), rt::kError);
  if (!r.line.empty())
    EXPECT_EQ(test::line_of(cap.err, 0), r.line);
  else
    EXPECT_EQ(test::line_of(cap.err, 0).substr(0, r.start.size()), r.start);
  EXPECT_EQ(test::line_of(cap.err, 1), " Error occurs at or near line 88 of _MAIN__   ");
}

const std::string kTrig = "In SIN(x) or COS(x), ABS(x).ge.8.23e+05 (x=";
const std::string kRoot = "In SQRT(x), x.lt.0.0 (x=";

INSTANTIATE_TEST_SUITE_P(
    Elemental, DomainCheck,
    ::testing::Values(
        Refusal{"sin_bound", [] { SIN(823000.0f, kSite); }, kTrig + " 0.823000000e+06).", ""},
        Refusal{"cos_negative_bound", [] { COS(-823000.0f, kSite); }, kTrig + "-0.823000000e+06).", ""},
        Refusal{"sin_infinity", [] { SIN(kInf, kSite); }, "", kTrig},
        Refusal{"cos_minus_infinity", [] { COS(-kInf, kSite); }, "", kTrig},
        Refusal{"sqrt_negative", [] { SQRT(-5.5f, kSite); }, kRoot + "-0.550000000e+01).", ""},
        // the negative float closest to zero
        Refusal{"sqrt_tiniest_negative", [] { SQRT(-1.40129846e-45f, kSite); },
                kRoot + "-0.140129846e-44).", ""},
        Refusal{"sqrt_minus_infinity", [] { SQRT(-kInf, kSite); }, "", kRoot}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace hgrvet::et
