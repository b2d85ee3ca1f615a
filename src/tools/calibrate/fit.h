// The fit of the monthly coefficients. For each month and reference the
// coefficient is the ratio of sums: ASCE reference ET over the Hargreaves base
// value, both over the month's days whose base value is positive (hgrvet sets
// ET to 0 on the others), so that each month's total over the calibration years
// is kept. Statistics compare the calibrated daily values, computed with the
// coefficient as hgrvet reads it back from the (12F6.3) row, with ASCE.
#pragma once
#include <vector>

#include "kit/weather/asce.h"

namespace hgrvet::calibrate {

// The tool is written in the kit's terms: its failures, options, files and weather.
using namespace kit;

struct FitDay {
  int year = 0, month = 0;
  float etohgrv = 0;                      // hgrvet's base value, inches per day
  double asce_mm[kReferences] = {0, 0};   // reference ET, mm per day
  bool usable = true;                     // false: a value is missing or the day was flagged
};

struct MonthFit {
  int days = 0;           // days in the data
  int days_used = 0;      // usable days with a positive base value
  double ratio = 0;       // the exact ratio of sums
  float coef = 0;         // the coefficient as hgrvet holds it after reading its (F6.3) text
  double bias_mm = 0;     // mean of calibrated minus ASCE, mm per day
  double rmse_mm = 0;
  double r2 = 0;          // 1 - residual sum of squares / total sum of squares
  double mean_asce_mm = 0, mean_raw_mm = 0, mean_cal_mm = 0;  // over the days used
};

struct YearTotals {
  int year = 0;
  int days = 0;                           // usable days
  double asce_mm[kReferences] = {0, 0};
  double raw_mm = 0;                      // Hargreaves base value
  double cal_mm[kReferences] = {0, 0};    // calibrated, 0 on days whose base value is not positive
};

struct Fit {
  MonthFit month[kReferences][12];
  std::vector<YearTotals> years;
};

// The ETR or ETO hgrvet computes for a day from a coefficient, in mm.
double calibrated_mm(float coef, float etohgrv);

// Fit both references. Throws Failure naming the first month with fewer than
// `min_days` usable days, or a coefficient that the (12F6.3) layout cannot hold.
Fit fit_coefficients(const std::vector<FitDay>& days, int min_days);

// Leave-one-year-out: for each year, the coefficients fitted on the other
// years, applied to that year's usable days, against ASCE.
struct YearCheck {
  int year = 0;
  int days = 0;
  double bias_mm[kReferences] = {0, 0}, rmse_mm[kReferences] = {0, 0}, r2[kReferences] = {0, 0};
};
// Throws Failure when the series holds fewer than two years or a fit without
// one of them fails (naming the year left out).
std::vector<YearCheck> leave_one_year_out(const std::vector<FitDay>& days, int min_days);

}  // namespace hgrvet::calibrate
