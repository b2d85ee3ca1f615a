// The build evaluates REAL expressions as the program defines them: each
// operation in double, no fused multiply-add, no extended intermediates. A
// fused or extended build changes the last bit of RA on the days below.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

#include "et/daylit.h"
#include "et/elemental.h"
#include "et/real.h"

namespace hgrvet::et {
namespace {

constexpr rt::Site kSite{rt::ProgUnit::Main, 1};

// RA of one day, from the day geometry as DAYLIT defines it, with its last
// statements B = ((ω sin φ) sin δ) + ((cos φ cos δ) sin ω) and RA = 37.586 dr B
// evaluated four ways. volatile holds each product at double precision, so the
// reference is right whatever this file's own build does.
struct RaEvaluations {
  float plain, fused_first, fused_second, extended;
};

RaEvaluations evaluate_ra(float XLTD, std::int32_t NDYR, std::int32_t I) {
  const float PHI = sgl((dbl(XLTD) * dbl(kPi)) / dbl(kHalfTurn));
  const float DR = sgl(dbl(COS(sgl(I * dbl(kDistanceStep)), kSite)) * dbl(kDistanceAmplitude) + 1.0);
  const float DELTA =
      sgl(dbl(SIN(sgl(((I + kDeclinationOffset) * dbl(kTwoPi)) / NDYR), kSite)) * dbl(kDeclinationAmplitude));
  const float A = sgl(-((dbl(SIN(PHI, kSite)) / dbl(COS(PHI, kSite))) *
                        (dbl(SIN(DELTA, kSite)) / dbl(COS(DELTA, kSite)))));
  const float root = SQRT(sgl(1.0 - dbl(A) * dbl(A)), kSite);
  const float OMEGA = sgl(dbl(kHalfPi) - dbl(ATAN(sgl(dbl(A) / dbl(root)))));

  const double x = dbl(OMEGA) * dbl(SIN(PHI, kSite));         // exact: 24 × 24 bits
  const double y = dbl(COS(PHI, kSite)) * dbl(COS(DELTA, kSite));  // exact
  const double sd = SIN(DELTA, kSite), sw = SIN(OMEGA, kSite);
  volatile double xs = x * sd;
  volatile double ys = y * sw;
  const float b_plain = sgl(xs + ys);
  const float b_fused_first = sgl(std::fma(x, sd, y * sw));
  const float b_fused_second = sgl(std::fma(y, sw, x * sd));
  const float b_extended =
      static_cast<float>(static_cast<long double>(x) * sd + static_cast<long double>(y) * sw);

  auto ra = [&](float B) { return sgl((dbl(kRadiationFactor) * dbl(DR)) * dbl(B)); };
  return {ra(b_plain), ra(b_fused_first), ra(b_fused_second), ra(b_extended)};
}

struct TellingDay {
  float XLTD;
  std::int32_t NDYR, I;
  bool fused_first, fused_second, extended;  // which evaluations this day tells apart
};

// Days in polar night's edge, where the two terms of B nearly cancel.
constexpr TellingDay kTellingDays[] = {
    {65.1395721f, 365, 344, true, false, true},
    {66.5205307f, 366, 354, false, true, true},
};

// Whether long double arithmetic carries more than 53 bits in this process
// (not where the x87 precision control is set to double, as on Windows).
bool extended_in_force() {
  volatile long double one = 1.0L;
  volatile long double tiny = std::ldexp(1.0L, -60);
  return one + tiny != one;
}

TEST(Arithmetic, NoFusedOrExtendedEvaluation) {
  const bool extended_available = extended_in_force();
  bool seen_first = false, seen_second = false, seen_extended = !extended_available;
  for (const TellingDay& d : kTellingDays) {
    SCOPED_TRACE(testing::Message() << d.XLTD << " day " << d.I << " of " << d.NDYR);
    const RaEvaluations e = evaluate_ra(d.XLTD, d.NDYR, d.I);
    // The day tells the evaluations apart...
    EXPECT_EQ(e.fused_first != e.plain, d.fused_first);
    EXPECT_EQ(e.fused_second != e.plain, d.fused_second);
    if (extended_available) {
      EXPECT_EQ(e.extended != e.plain, d.extended);
    }
    seen_first |= d.fused_first;
    seen_second |= d.fused_second;
    seen_extended |= extended_available && d.extended;
    // ...and the program gives the plain one.
    auto st = std::make_unique<DaylitState>();
    auto solar = std::make_unique<Solar>();
    rt::Var<std::int32_t> NDYR{"NDYR"};
    rt::Var<float> XLTD{"XLTD"};
    NDYR = d.NDYR;
    XLTD = d.XLTD;
    call_daylit(*st, kSite, NDYR, XLTD, *solar);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(solar->RA.raw(d.I)), std::bit_cast<std::uint32_t>(e.plain));
  }
  EXPECT_TRUE(seen_first && seen_second && seen_extended);
}

}  // namespace
}  // namespace hgrvet::et
