// The Hargreaves base value the calibration divides by must be hgrvet's own,
// digit for digit: the worked latitude, year and day of hgrvet's reference-ET
// computation, through the calibration's adapter.
#include "calibrate/hargreaves_base.h"

#include <gtest/gtest.h>

namespace hgrvet::calibrate {
namespace {

TEST(HargreavesBaseTest, LatitudeFieldsAddedAsTheyStand) {
  struct Case {
    int d, m, s;
    float xltd;
  } const cases[] = {
      {39, 45, 30, 39.7583351f},
      {40, 30, 0, 40.5f},
      {-5, 30, 0, -4.5f},  // the sign of the degrees is not carried to the minutes
      {0, 0, 0, 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(hgrvet_latitude(c.d, c.m, c.s), c.xltd) << c.d << " " << c.m << " " << c.s;
}

TEST(HargreavesBaseTest, WorkedYearRadiation) {
  const auto ra = hgrvet_ra_table(hgrvet_latitude(39, 45, 30), 365);
  EXPECT_NEAR(ra[0], 13.9574f, 0.00005f);
  EXPECT_NEAR(ra[171], 41.8750f, 0.00005f);
  EXPECT_NEAR(ra[181], 41.6734f, 0.00005f);
  const auto eq = hgrvet_ra_table(0.0f, 365);
  EXPECT_NEAR(eq[0], 35.7363f, 0.00005f);
  EXPECT_NEAR(eq[171], 33.3621f, 0.00005f);
}

// A leap year divides the declination circle by 366: same day, other value;
// element 366 exists only then.
TEST(HargreavesBaseTest, LeapYearTable) {
  const float lat = hgrvet_latitude(40, 35, 12);
  const auto common = hgrvet_ra_table(lat, 365);
  const auto leap = hgrvet_ra_table(lat, 366);
  EXPECT_NE(common[99], leap[99]);
  EXPECT_EQ(common[365], 0.0f);
  EXPECT_GT(leap[365], 0.0f);
}

TEST(HargreavesBaseTest, WorkedDayAndItsEdges) {
  const auto ra = hgrvet_ra_table(hgrvet_latitude(39, 45, 30), 365);
  EXPECT_NEAR(hgrvet_etohgrv(ra[181], 90, 60, 75), 0.262163f, 0.0000005f);
  EXPECT_EQ(hgrvet_etohgrv(ra[181], 70, 70, 70), 0.0f);      // equal extremes
  EXPECT_LE(hgrvet_etohgrv(ra[181], 80, 20, -0.04f), 0.0f);  // 17.8 + TAVG not positive
  EXPECT_GT(hgrvet_etohgrv(ra[181], 80, 20, 0.0f), 0.0f);
}

// The polar limit the tool enforces (|latitude| <= 66.5) keeps every day of
// both year lengths computable.
TEST(HargreavesBaseTest, PolarLimitComputesEveryDay) {
  for (float lat : {66.5f, -66.5f})
    for (int n : {365, 366}) {
      const auto ra = hgrvet_ra_table(lat, n);
      for (int i = 0; i < n; ++i) ASSERT_GE(ra[static_cast<std::size_t>(i)], 0.0f) << lat << " day " << i + 1;
    }
}

}  // namespace
}  // namespace hgrvet::calibrate
