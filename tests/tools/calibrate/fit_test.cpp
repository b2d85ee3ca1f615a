// The ratio-of-sums fit and its statistics.
#include "tools/calibrate/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kit/base/failure.h"

namespace hgrvet::calibrate {
namespace {

// Every month gets `n` days of base value 0.1 inch (2.54 mm) with ASCE at
// `factor` times it, unless a test changes a month.
std::vector<FitDay> uniform_year(int n, double etos_factor, double etrs_factor) {
  std::vector<FitDay> days;
  for (int m = 1; m <= 12; ++m)
    for (int i = 0; i < n; ++i) days.push_back(FitDay{2019, m, 0.1f, {etos_factor * 0.1f * 25.4, etrs_factor * 0.1f * 25.4}});
  return days;
}

TEST(FitTest, ExactMultiplesGiveTheirFactor) {
  const Fit f = fit_coefficients(uniform_year(20, 0.85, 1.175), 20);
  for (int m = 0; m < 12; ++m) {
    EXPECT_EQ(f.month[0][m].coef, 0.85f);
    EXPECT_EQ(f.month[1][m].coef, 1.175f);
    EXPECT_NEAR(f.month[0][m].bias_mm, 0.0, 1e-6);
    EXPECT_NEAR(f.month[1][m].rmse_mm, 0.0, 1e-6);
    EXPECT_EQ(f.month[0][m].days_used, 20);
  }
}

// January by hand: base values 0.1, 0.2, 0.1 inch (2.54, 5.08, 2.54 mm), ASCE
// 3, 5, 3 mm. Ratio 11 / 10.16 = 1.0827, written 1.083. Calibrated values
// 2.7508, 5.5016, 2.7508: residuals -0.2492, 0.5016, -0.2492, bias 0.00109,
// squares 0.06209, 0.25164, 0.06209, RMSE 0.3539; ASCE mean 3.667, total sum
// of squares 2.667, R2 1 - 0.37583 / 2.66667 = 0.8591.
TEST(FitTest, HandComputedMonth) {
  std::vector<FitDay> days = uniform_year(3, 1, 1);
  days[0].etohgrv = 0.1f;
  days[1].etohgrv = 0.2f;
  days[2].etohgrv = 0.1f;
  for (int i = 0; i < 3; ++i) days[static_cast<std::size_t>(i)].asce_mm[0] = i == 1 ? 5 : 3;
  const MonthFit& jan = fit_coefficients(days, 3).month[0][0];
  EXPECT_NEAR(jan.ratio, 1.08268, 0.000005);
  EXPECT_EQ(jan.coef, 1.083f);
  EXPECT_NEAR(jan.bias_mm, 0.00109, 0.000005);
  EXPECT_NEAR(jan.rmse_mm, 0.3539, 0.00005);
  EXPECT_NEAR(jan.r2, 0.8591, 0.00005);
  EXPECT_NEAR(jan.mean_asce_mm, 3.6667, 0.00005);
  EXPECT_NEAR(jan.mean_raw_mm, 3.3867, 0.00005);
}

// Days whose base value is not positive (hgrvet writes 0 for them) take no
// part in the fit and add nothing to the calibrated totals.
TEST(FitTest, NonPositiveBaseValuesLeftOut) {
  std::vector<FitDay> days = uniform_year(20, 1.0, 1.2);
  days.push_back(FitDay{2019, 1, 0.0f, {4.0, 4.0}});
  days.push_back(FitDay{2019, 1, -0.01f, {4.0, 4.0}});
  const Fit f = fit_coefficients(days, 20);
  EXPECT_EQ(f.month[0][0].days, 22);
  EXPECT_EQ(f.month[0][0].days_used, 20);
  EXPECT_EQ(f.month[0][0].coef, 1.0f);
  ASSERT_EQ(f.years.size(), 1u);
  const YearTotals& y = f.years[0];
  EXPECT_EQ(y.days, 242);
  EXPECT_NEAR(y.asce_mm[0], 240 * 2.54 + 8.0, 1e-4);
  EXPECT_NEAR(y.cal_mm[0], 240 * 2.54, 1e-4);
  EXPECT_NEAR(y.raw_mm, 240 * 2.54, 1e-4);
}

// A month's ratio at the layout's edges: a coefficient F6.3 writes with a
// blank before it is fitted, as the REAL of its text; 10.000, 99.999 and a
// negative one are not, and the refusal names the month, the value and what
// most likely made it. --missing-months nearest takes such a month from the
// one beside it.
TEST(FitTest, CoefficientsAtTheLayoutsEdges) {
  struct Case {
    double ratio;
    float coef;  // as hgrvet reads the F6.3 text, or 0 when it cannot be written
    const char* cause;
  } const cases[] = {
      {0.0, 0.0f, nullptr},      {9.9994, 9.999f, nullptr},  {9.9995, 0, "ten or more times"},
      {10.0, 0, "ten or more times"}, {99.999, 0, "ten or more times"}, {-0.001, 0, "below zero"},
  };
  for (const Case& c : cases) {
    std::vector<FitDay> days = uniform_year(20, 1, 1);
    for (FitDay& d : days)
      if (d.month == 3) d.asce_mm[0] = c.ratio * 0.1f * 25.4;
    if (!c.cause) {
      EXPECT_EQ(fit_coefficients(days, 20).month[0][2].coef, c.coef) << c.ratio;
      continue;
    }
    try {
      fit_coefficients(days, 20);
      ADD_FAILURE() << "no failure for " << c.ratio;
    } catch (const Failure& f) {
      const std::string m = f.what();
      EXPECT_EQ(m.rfind("month 3 (March): the ETos coefficient ", 0), 0u) << m;
      EXPECT_NE(m.find("is not one the (12F6.3) layout holds (0 to 9.999)"), std::string::npos) << m;
      EXPECT_NE(m.find(c.cause), std::string::npos) << m;
      EXPECT_NE(m.find("give --missing-months keep, nearest or a value for it"), std::string::npos) << m;
    }
    MissingMonths nearest;
    nearest.rule = MissingMonths::Rule::Nearest;
    const Fit f = fit_coefficients(days, 20, nearest);
    EXPECT_EQ(f.month[0][2].coef, 1.0f) << c.ratio;
    EXPECT_STREQ(f.month[0][2].filled, "nearest");
  }
  // A kept value the layout cannot hold again (10.0 read from a free-form row)
  // is refused; one it rounds (1.2345) is kept as its F6.3 text reads.
  std::vector<FitDay> short_march = uniform_year(20, 1, 1);
  short_march.erase(short_march.begin() + 40, short_march.begin() + 45);
  MissingMonths keep;
  keep.rule = MissingMonths::Rule::Keep;
  for (int r = 0; r < kReferences; ++r) std::fill(keep.kept[r], keep.kept[r] + 12, 1.2345f);
  // 1.2345f is 1.23450005..., above the tie: written 1.235.
  EXPECT_EQ(fit_coefficients(short_march, 20, keep).month[0][2].coef, 1.235f);
  keep.kept[0][2] = 10.0f;
  try {
    fit_coefficients(short_march, 20, keep);
    ADD_FAILURE() << "no failure for a kept 10.0";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "month 3 (March): the ETos value 10.0 of the --into block cannot be written back in the "
                           "(12F6.3) layout (0 to 9.999); give --missing-months nearest or a value for it");
  }
}

TEST(FitTest, Refusals) {
  std::vector<FitDay> short_march = uniform_year(20, 1, 1);
  short_march.erase(short_march.begin() + 40, short_march.begin() + 45);  // 5 March days
  std::vector<FitDay> huge = uniform_year(20, 1, 1);
  for (FitDay& d : huge)
    if (d.month == 7) d.asce_mm[1] = 300;
  struct Case {
    std::vector<FitDay> days;
    int min_days;
    const char* message;
  } const cases[] = {
      {short_march, 20, "month 3 (March) has 15 usable days with a positive Hargreaves value, fewer than the 20 needed (--min-days); "
                        "give --missing-months keep, nearest or a value for it"},
      {uniform_year(1, 1, 1), 2, "month 1 (January) has 1 usable day with a positive Hargreaves value, fewer than the 2 needed (--min-days); "
                                  "months 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 12 cannot be fitted either; give "
                                  "--missing-months keep, nearest or a value for them"},
      {huge, 20, "month 7 (July): the ETrs coefficient 118.1 is not one the (12F6.3) layout holds (0 to 9.999): a month's "
                "ASCE total ten or more times hgrvet's Hargreaves total: most likely an input in another unit (an "
                "average temperature in degrees C under a tavg_f header, humidity as a fraction under a % header, "
                "reference ET in inches under an _mm header); check those columns' units; give "
                "--missing-months keep, nearest or a value for it"},
  };
  for (const Case& c : cases) {
    try {
      fit_coefficients(c.days, c.min_days);
      ADD_FAILURE() << "no failure: " << c.message;
    } catch (const Failure& f) {
      EXPECT_STREQ(f.what(), c.message);
    }
  }
  EXPECT_NO_THROW(fit_coefficients(short_march, 15));
}

// A station that records April to October only: the five other months have
// no day. Each --missing-months rule gives them their coefficient, and the
// fitted months stay as fitted. Nearest takes October for January (three
// months either way: the earlier) and December and November, April for
// February and March.
TEST(FitTest, MonthsThatCannotBeFitted) {
  std::vector<FitDay> days;
  for (int m = 4; m <= 10; ++m)
    for (int i = 0; i < 20; ++i)
      days.push_back(FitDay{2019, m, 0.1f, {(0.8 + 0.01 * m) * 0.1f * 25.4, (1.1 + 0.01 * m) * 0.1f * 25.4}});
  try {
    fit_coefficients(days, 20);
    ADD_FAILURE() << "a fit without five months was accepted";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(),
                 "month 1 (January) has 0 usable days with a positive Hargreaves value, fewer than the 20 needed "
                 "(--min-days); months 2, 3, 11 and 12 cannot be fitted either; give --missing-months keep, nearest "
                 "or a value for them");
  }
  MissingMonths nearest;
  nearest.rule = MissingMonths::Rule::Nearest;
  MissingMonths given;
  given.rule = MissingMonths::Rule::Value;
  given.value = 1.0f;
  MissingMonths kept;
  kept.rule = MissingMonths::Rule::Keep;
  for (int m = 0; m < 12; ++m) {
    kept.kept[0][m] = 0.5f + 0.001f * static_cast<float>(m);
    kept.kept[1][m] = 0.7f;
  }
  const int from[12] = {10, 4, 4, 0, 0, 0, 0, 0, 0, 0, 10, 10};  // the month Nearest takes, 0: fitted
  const Fit fn = fit_coefficients(days, 20, nearest), fg = fit_coefficients(days, 20, given),
            fk = fit_coefficients(days, 20, kept);
  for (int m = 0; m < 12; ++m) {
    const bool fitted = m >= 3 && m <= 9;
    for (int r = 0; r < kReferences; ++r) {
      const float own = fitted ? fn.month[r][m].coef : 0.0f;
      EXPECT_EQ(fn.month[r][m].filled == nullptr, fitted) << m;
      EXPECT_EQ(fn.month[r][m].coef, fitted ? own : fn.month[r][from[m] - 1].coef) << m;
      EXPECT_EQ(fn.month[r][m].from_month, from[m]) << m;
      EXPECT_EQ(fg.month[r][m].coef, fitted ? own : 1.0f) << m;
      EXPECT_EQ(fk.month[r][m].coef, fitted ? own : kept.kept[r][m]) << m;
      if (!fitted) {
        EXPECT_STREQ(fn.month[r][m].filled, "nearest");
        EXPECT_STREQ(fg.month[r][m].filled, "given");
        EXPECT_STREQ(fk.month[r][m].filled, "kept");
        EXPECT_EQ(fg.month[r][m].days_used, 0);
      }
    }
  }
  EXPECT_EQ(fn.month[0][9].coef, 0.9f);  // October's ETos: 0.8 + 0.10
  EXPECT_EQ(fn.month[1][3].coef, 1.14f);  // April's ETrs: 1.1 + 0.04
  // --min-days 0 with nearest: the same, since a month without a day cannot be fitted.
  EXPECT_EQ(fit_coefficients(days, 0, nearest).month[0][0].coef, 0.9f);
}

// Leave-one-year-out by hand: three years of one base value, 0.1 inch
// (2.54 mm), with ASCE at 1.0, 1.2 and 1.4 times it. Without 2019 the
// coefficient is (1.2 + 1.4) / 2 = 1.3, so 2019's calibrated value is
// 1.3 x 2.54 = 3.302 mm against 2.54: bias = RMSE = 0.762 mm; without 2020 it
// is 1.2, a perfect fit; without 2021, 1.1: bias -0.762. Every day of a year
// has the same ASCE value, so where there is an error R2 is 0 (no variation
// to explain), not the noise of a sum of squares that cancels.
TEST(FitTest, LeaveOneYearOut) {
  std::vector<FitDay> days;
  const double factor[3] = {1.0, 1.2, 1.4};
  for (int y = 0; y < 3; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int i = 0; i < 20; ++i)
        days.push_back(FitDay{2019 + y, m, 0.1f, {factor[y] * 0.1f * 25.4, 2 * factor[y] * 0.1f * 25.4}});
  // A day that cannot be used counts nowhere.
  days.push_back(FitDay{2020, 5, 0.1f, {99, 99}, false});
  const std::vector<YearCheck> v = leave_one_year_out(days, 20);
  ASSERT_EQ(v.size(), 3u);
  const double base = static_cast<double>(0.1f) * 25.4;
  const double bias[3] = {0.3 * base, 0.0, -0.3 * base};
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(v[static_cast<std::size_t>(y)].year, 2019 + y);
    EXPECT_EQ(v[static_cast<std::size_t>(y)].days, 240);
    EXPECT_NEAR(v[static_cast<std::size_t>(y)].bias_mm[0], bias[y], 1e-5) << y;
    EXPECT_NEAR(v[static_cast<std::size_t>(y)].rmse_mm[0], std::fabs(bias[y]), 1e-5) << y;
    EXPECT_NEAR(v[static_cast<std::size_t>(y)].bias_mm[1], 2 * bias[y], 1e-5) << y;
    if (y != 1) {
      EXPECT_EQ(v[static_cast<std::size_t>(y)].r2[0], 0.0) << y;
    }
  }
  // One year alone, or a month without data once a year is left out.
  std::vector<FitDay> one(days.begin(), days.begin() + 240);
  EXPECT_THROW(leave_one_year_out(one, 20), Failure);
  std::vector<FitDay> thin = days;
  thin.erase(std::remove_if(thin.begin(), thin.end(), [](const FitDay& d) { return d.year == 2021 && d.month == 3; }),
             thin.end());
  thin.erase(std::remove_if(thin.begin(), thin.end(), [](const FitDay& d) { return d.year == 2020 && d.month == 3 && d.usable; }),
             thin.end());
  try {
    leave_one_year_out(thin, 20);
    ADD_FAILURE() << "a fit without March was accepted";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(),
                 "--validate: without the year 2019, month 3 (March) has 0 usable days with a positive Hargreaves value, fewer "
                 "than the 20 needed (--min-days); give --missing-months keep, nearest or a value for it");
  }
}

}  // namespace
}  // namespace hgrvet::calibrate
