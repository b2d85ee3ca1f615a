// The latitude conversion and the daily Hargreaves computation.
#include "et/hargreaves.h"

#include <gtest/gtest.h>

#include <ostream>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "report_lines.h"
#include "support/capture.h"
#include "et/daylit.h"
#include "runtime/diagnostics.h"

namespace hgrvet::et {
namespace {

constexpr rt::Site kSqrtSite{rt::ProgUnit::Main, 131};

struct LatitudeCase {
  std::int32_t d, m, s;
  float DECM, XLTD;  // nine significant digits name the float exactly
};

void PrintTo(const LatitudeCase& c, std::ostream* os) { *os << c.d << "," << c.m << "," << c.s; }

class Latitude : public ::testing::TestWithParam<LatitudeCase> {};

TEST_P(Latitude, FieldsAddedAsTheyStand) {
  const LatitudeCase& c = GetParam();
  const float XLAT2 = real_of(c.m);
  const float XLAT3 = real_of(c.s);
  const float DECM = degree_fraction(XLAT3, XLAT2);
  EXPECT_EQ(DECM, c.DECM);
  EXPECT_EQ(decimal_latitude(c.d, DECM), c.XLTD);
  EXPECT_EQ(latitude_of(c.d, c.m, c.s), c.XLTD);
}

INSTANTIATE_TEST_SUITE_P(Hargreaves, Latitude,
                         ::testing::Values(LatitudeCase{40, 30, 0, 0.5f, 40.5f},
                                           LatitudeCase{39, 45, 30, 0.758333325f, 39.7583351f},
                                           // the sign of the degrees is not carried over
                                           LatitudeCase{-5, 30, 0, 0.5f, -4.5f},
                                           LatitudeCase{-9, 99, 99, 1.67750001f, -7.32250023f},
                                           LatitudeCase{0, 0, 0, 0.0f, 0.0f}));

// RA(182) of the worked year, 39°45'30" and 365 days.
float worked_ra182() {
  DaylitState st;
  Solar solar;
  rt::Var<std::int32_t> NDYR{"NDYR"};
  rt::Var<float> XLTD{"XLTD"};
  NDYR = 365;
  XLTD = latitude_of(39, 45, 30);
  call_daylit(st, {rt::ProgUnit::Main, 95}, NDYR, XLTD, solar);
  return solar.RA.raw(182);
}

TEST(DailyEt, WorkedDay) {
  const float RA = worked_ra182();
  EXPECT_NEAR(RA, 41.6734f, 0.00005f);
  const HargreavesDay d = hargreaves_day(RA, 90.0f, 60.0f, 75.0f, kSqrtSite);
  EXPECT_NEAR(d.TMAX, 32.2222f, 0.00005f);
  EXPECT_NEAR(d.TMIN, 15.5556f, 0.00005f);
  EXPECT_NEAR(d.TAVG, 23.8889f, 0.00005f);
  EXPECT_NEAR(d.ETOHGRV, 0.262163f, 0.0000005f);
  const float ETR = zero_unless_positive(d.ETOHGRV, times_coefficient(1.2f, d.ETOHGRV));
  const float ETO = zero_unless_positive(d.ETOHGRV, times_coefficient(1.0f, d.ETOHGRV));
  EXPECT_NEAR(ETR, 0.314595f, 0.0000005f);
  EXPECT_EQ(ETO, d.ETOHGRV);
}

// Every value of the day, bit for bit, from an independent reading of the
// statements (tests/et/daily_reference.py): doubles throughout, single
// precision where a REAL is stored and where SQRT takes its argument. Each row
// fails when one rounding is misplaced; the script names which.
TEST(DailyEt, EveryStatementRoundsWhereTheRuleSays) {
  struct Want {
    std::uint32_t TMAX, TMIN, TAVG, megajoules, ETOHGRV, ETR;  // ETR with a coefficient of 1.2
  };
  struct DayCase {
    float RA, TMX, TMN, TAV;
    Want want;
  };
  const DayCase cases[] = {
      // 32.2222214 15.5555563 23.8888893 16.312912 0.262162626 0.314595163: the worked day
      {41.6734f, 90.0f, 60.0f, 75.0f, {0x4200E38Eu, 0x4178E38Fu, 0x41BF1C72u, 0x418280D8u, 0x3E863A2Eu, 0x3EA1129Eu}},
      // 31.3888893 10.5555563 20.9444427 12.3038778 0.197733983 0.237280786
      {30.25f, 88.5f, 51.0f, 69.7f, {0x41FB1C72u, 0x4128E38Fu, 0x41A78E38u, 0x4144DCAFu, 0x3E4A7AC7u, 0x3E72F9BCu}},
      // 9.49999905 -4.11111116 2.72222304 3.12581658 0.0502345823 0.0602815002
      {17.95f, 49.1f, 24.6f, 36.9f, {0x4117FFFFu, 0xC0838E39u, 0x402E38E7u, 0x40480D61u, 0x3D4DC2C7u, 0x3D76E9BCu}},
      // 21.333334 17.9444466 19.6111126 1.15949297 0.0186340567 0.0223608688
      {7.32f, 70.4f, 64.3f, 67.3f, {0x41AAAAABu, 0x418F8E3Au, 0x419CE38Fu, 0x3F946A44u, 0x3C98A673u, 0x3CB72E24u}},
      // 32 27.1666679 29.5555553 5.26319838 0.0845841616 0.101500995
      {21.98f, 89.6f, 80.9f, 85.2f, {0x42000000u, 0x41D95556u, 0x41EC71C7u, 0x40A86C1Fu, 0x3DAD3A76u, 0x3DCFDFC1u}},
  };
  const auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
  for (const DayCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "RA " << c.RA << ", TMX " << c.TMX << ", TMN " << c.TMN << ", TAV " << c.TAV);
    // Statement by statement, as the main program calls them.
    const float TMAX = celsius(c.TMX), TMIN = celsius(c.TMN), TAVG = celsius(c.TAV);
    EXPECT_EQ(bits(TMAX), c.want.TMAX);
    EXPECT_EQ(bits(TMIN), c.want.TMIN);
    EXPECT_EQ(bits(TAVG), c.want.TAVG);
    const float mj = hargreaves_radiation(c.RA, std::bit_cast<float>(c.want.TMAX), std::bit_cast<float>(c.want.TMIN),
                                          std::bit_cast<float>(c.want.TAVG), kSqrtSite);
    EXPECT_EQ(bits(mj), c.want.megajoules);
    EXPECT_EQ(bits(radiation_to_inches(std::bit_cast<float>(c.want.megajoules))), c.want.ETOHGRV);
    EXPECT_EQ(bits(times_coefficient(1.2f, std::bit_cast<float>(c.want.ETOHGRV))), c.want.ETR);
    // Statements 1 to 5 at once, as the calibration tool calls them.
    const HargreavesDay d = hargreaves_day(c.RA, c.TMX, c.TMN, c.TAV, kSqrtSite);
    EXPECT_EQ(bits(d.TMAX), c.want.TMAX);
    EXPECT_EQ(bits(d.TMIN), c.want.TMIN);
    EXPECT_EQ(bits(d.TAVG), c.want.TAVG);
    EXPECT_EQ(bits(d.ETOHGRV), c.want.ETOHGRV);
  }
}

struct NonPositiveCase {
  float TMX, TMN, TAV;
};

void PrintTo(const NonPositiveCase& c, std::ostream* os) { *os << c.TMX << "/" << c.TMN << "/" << c.TAV; }

class NotPositive : public ::testing::TestWithParam<NonPositiveCase> {};

TEST_P(NotPositive, BothResultsAreZero) {
  const NonPositiveCase& c = GetParam();
  const HargreavesDay d = hargreaves_day(35.0f, c.TMX, c.TMN, c.TAV, kSqrtSite);
  EXPECT_LE(d.ETOHGRV, 0.0f);
  const float ETR = zero_unless_positive(d.ETOHGRV, times_coefficient(1.2f, d.ETOHGRV));
  const float ETO = zero_unless_positive(d.ETOHGRV, times_coefficient(0.9f, d.ETOHGRV));
  EXPECT_EQ(ETR, 0.0f);
  EXPECT_EQ(ETO, 0.0f);
  EXPECT_FALSE(std::signbit(ETR) || std::signbit(ETO));
}

INSTANTIATE_TEST_SUITE_P(Hargreaves, NotPositive,
                         ::testing::Values(NonPositiveCase{70.0f, 70.0f, 70.0f},  // SQRT(0)
                                           NonPositiveCase{120.0f, 0.0f, -0.04f},
                                           NonPositiveCase{120.0f, 0.0f, -0.05f},
                                           NonPositiveCase{50.0f, -60.0f, -40.0f}));

TEST(DailyEt, AverageJustAboveTheOffsetStaysPositive) {
  const HargreavesDay d = hargreaves_day(35.0f, 120.0f, 0.0f, -0.03f, kSqrtSite);
  EXPECT_GT(d.ETOHGRV, 0.0f);
}

TEST(DailyEt, OrdinaryComparisonsAtTheEnd) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(std::isnan(zero_unless_positive(nan, times_coefficient(1.2f, nan))));
  EXPECT_EQ(zero_unless_positive(inf, times_coefficient(1.2f, inf)), inf);
  EXPECT_EQ(zero_unless_positive(-inf, times_coefficient(1.2f, -inf)), 0.0f);
  // A readable but extreme range overflows to +infinity when rounded for SQRT.
  const HargreavesDay d = hargreaves_day(35.0f, 3.4e38f, -3.4e38f, 70.0f, kSqrtSite);
  EXPECT_EQ(d.ETOHGRV, inf);
}

TEST(DailyEt, MaximumBelowMinimumReportsTheDifference) {
  test::Capture cap;
  const float TMAX = celsius(60.0f), TMIN = celsius(70.0f), TAVG = celsius(65.0f);
  EXPECT_EQ(TMAX, 15.5555563f);
  EXPECT_EQ(TMIN, 21.1111126f);
  EXPECT_EQ(cap.run([&] { hargreaves_radiation(20.0f, TMAX, TMIN, TAVG, kSqrtSite); }), rt::kError);
  EXPECT_EQ(test::line_of(cap.err, 0), "In SQRT(x), x.lt.0.0 (x=-0.555555630e+01).");
  EXPECT_EQ(test::line_of(cap.err, 1), " Error occurs at or near line 131 of _MAIN__   ");
}


// Where both operands of an operation of the day are NaN, the left one's NaN
// is kept, in the order the statement writes them: the sign of the result is
// the sign of that operand, on every compiler.
struct TwoNaNCase {
  float a, b;  // the NaNs of the two operands
};
class TwoNaNs : public ::testing::TestWithParam<TwoNaNCase> {};

bool negative(float x) { return std::signbit(x); }

TEST_P(TwoNaNs, TheLeftOperandsNaNIsKept) {
  const auto [a, b] = GetParam();
  // TMAX − TMIN.
  const float diff = hargreaves_radiation(20.0f, a, b, 10.0f, kSqrtSite);
  EXPECT_TRUE(std::isnan(diff));
  EXPECT_EQ(negative(diff), negative(a));
  // (RA × 0.0023 × SQRT(TMAX − TMIN)) × (17.8 + TAVG): the root's NaN against TAVG's.
  const float product = hargreaves_radiation(20.0f, a, 10.0f, b, kSqrtSite);
  EXPECT_TRUE(std::isnan(product));
  EXPECT_EQ(negative(product), negative(a));
  // COEF × ETOHGRV.
  const float et = times_coefficient(a, b);
  EXPECT_TRUE(std::isnan(et));
  EXPECT_EQ(negative(et), negative(a));
}

INSTANTIATE_TEST_SUITE_P(DailyEt, TwoNaNs,
                         ::testing::Values(TwoNaNCase{std::numeric_limits<float>::quiet_NaN(),
                                                      -std::numeric_limits<float>::quiet_NaN()},
                                           TwoNaNCase{-std::numeric_limits<float>::quiet_NaN(),
                                                      std::numeric_limits<float>::quiet_NaN()},
                                           TwoNaNCase{std::numeric_limits<float>::quiet_NaN(),
                                                      std::numeric_limits<float>::quiet_NaN()},
                                           TwoNaNCase{-std::numeric_limits<float>::quiet_NaN(),
                                                      -std::numeric_limits<float>::quiet_NaN()}));

}  // namespace
}  // namespace hgrvet::et
