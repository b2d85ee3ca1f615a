// The latitude conversion and the daily Hargreaves computation.
#include "et/hargreaves.h"

#include <gtest/gtest.h>

#include <ostream>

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

TEST(DailyEt, StatementsInOrderMatchTheDay) {
  // The per-statement functions, called as the main program calls them.
  const float TMAX = celsius(88.5f), TMIN = celsius(51.0f), TAVG = celsius(69.7f);
  const float mj = hargreaves_radiation(30.25f, TMAX, TMIN, TAVG, kSqrtSite);
  const HargreavesDay d = hargreaves_day(30.25f, 88.5f, 51.0f, 69.7f, kSqrtSite);
  EXPECT_EQ(d.ETOHGRV, radiation_to_inches(mj));
  // Statement 4 is in MJ per square metre: 0.0023 Ra (T + 17.8) √ΔT with ΔT in °C.
  EXPECT_NEAR(mj, 0.0023 * 30.25 * (TAVG + 17.8) * std::sqrt(TMAX - TMIN), 1e-4);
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

}  // namespace
}  // namespace hgrvet::et
