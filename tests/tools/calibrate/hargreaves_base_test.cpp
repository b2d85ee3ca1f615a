// The Hargreaves base value the calibration divides by must be hgrvet's own,
// digit for digit: the worked latitude, year and day of hgrvet's reference-ET
// computation, through the calibration's adapter.
#include "tools/calibrate/hargreaves_base.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/base/failure.h"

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

// 66.5 degrees, inside the polar circles, keeps every day of both year
// lengths computable.
TEST(HargreavesBaseTest, PolarLimitComputesEveryDay) {
  for (float lat : {66.5f, -66.5f})
    for (int n : {365, 366}) {
      const auto ra = hgrvet_ra_table(lat, n);
      for (int i = 0; i < n; ++i) ASSERT_GE(ra[static_cast<std::size_t>(i)], 0.0f) << lat << " day " << i + 1;
    }
}

// A report of hgrvet's own square-root check inside these calls is this
// tool's error (status 1), worded with what was computed and hgrvet's message;
// it never reaches hgrvet's ending, which would end the test binary.
TEST(HargreavesBaseTest, AReportInsideTheCallIsTheToolsError) {
  struct Case {
    const char* what;
    std::string (*call)();
    const char* prefix;
  } const cases[] = {
      // TMX 35 F, TMN 42.1 F: the range TMAX - TMIN is -3.9444 C, below zero.
      {"maximum below the minimum",
       [] { return std::to_string(hgrvet_etohgrv(30.0f, 35.0f, 42.1f, 38.0f)); },
       "hgrvet's Hargreaves value for maximum 35.0 F and minimum 42.1 F stops: hgrvet reports \"In SQRT(x), "
       "x.lt.0.0 (x=-0.39444"},
      // 70 N: the sunset angle's root in DAYLIT has a negative argument in June.
      {"polar latitude", [] { return std::to_string(hgrvet_ra_table(70.0f, 365)[0]); },
       "hgrvet's day length (DAYLIT) at latitude 70.0 stops: hgrvet reports \"In SQRT(x), x.lt.0.0 (x="},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no failure for " << c.what;
    } catch (const Failure& f) {
      EXPECT_EQ(f.status, kBadData) << c.what;
      const std::string m = f.what();
      EXPECT_EQ(m.rfind(c.prefix, 0), 0u) << c.what << ": " << m;
      EXPECT_EQ(m.back(), '"') << m;
      EXPECT_EQ(m.find('\n'), std::string::npos) << m;
    }
  }
  // The road is left as it was: the next call computes again.
  EXPECT_GT(hgrvet_etohgrv(hgrvet_ra_table(40.0f, 365)[171], 90, 60, 75), 0.0f);
}

}  // namespace
}  // namespace hgrvet::calibrate
