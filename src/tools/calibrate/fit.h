// The fit of the monthly coefficients. For each month and reference the
// coefficient is the ratio of sums: ASCE reference ET over the Hargreaves base
// value, both over the month's days whose base value is positive (hgrvet sets
// ET to 0 on the others), so that each month's total over the calibration years
// is kept. Statistics compare the calibrated daily values, computed with the
// coefficient as hgrvet reads it back from the (12F6.3) row, with ASCE.
#pragma once
#include <array>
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
  bool computable = true;                 // every value there (tmax >= tmin): usable but for quality control
};

// What a month that cannot be fitted gets: fewer usable days than --min-days
// (a station that records only part of the year), or a ratio the (12F6.3)
// layout cannot hold (a month whose ASCE total is tiny or negative). By
// default the run refuses, naming every such month and the option; otherwise
// the coefficient already in the --into block, that of the nearest fitted
// month (the earlier one on a tie), or a given value.
struct MissingMonths {
  enum class Rule : int { Refuse, Keep, Nearest, Value };
  Rule rule = Rule::Refuse;
  float value = 0;                      // Rule::Value, as hgrvet reads it back
  float kept[kReferences][12] = {};     // Rule::Keep: the block's ETos and ETrs rows
};

struct MonthFit {
  const char* filled = nullptr;  // not fitted: "kept", "nearest" or "given"; nullptr when fitted
  int from_month = 0;            // Rule::Nearest: the month (1..12) the coefficient came from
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

// A month over every computable day, the days quality control left out
// included: what hgrvet run with the coefficients gives against ASCE, and the
// ratio of sums those days would fit.
struct MonthAllDays {
  int days = 0;                            // computable days
  double asce_mm[kReferences] = {0, 0};
  double cal_mm[kReferences] = {0, 0};     // with the coefficients fitted, 0 where the base value is not positive
  double ratio[kReferences] = {0, 0};      // 0 when no day has a positive base value
};

struct Fit {
  MonthFit month[kReferences][12];
  MonthAllDays all[12];
  std::vector<YearTotals> years;
};

// The sums a month's coefficients are the ratios of: over the usable days
// with a positive base value, the reference ET of each reference and hgrvet's
// base value (both mm), and how many days that is.
struct MonthSums {
  double asce_mm[kReferences] = {0, 0};
  double base_mm = 0;
  int used = 0;
  double ratio(int reference) const { return asce_mm[reference] / base_mm; }
};
std::array<MonthSums, 12> month_sums(const std::vector<FitDay>& days);

// The ETR or ETO hgrvet computes for a day from a coefficient, in mm.
double calibrated_mm(float coef, float etohgrv);

// How far the days left out move a fitted month's coefficient: the ratio of
// sums over every computable day against that over the days used, in % (0
// for a month not fitted or without a computable day).
double dropped_shift_pct(const Fit& f, int reference, int month_index);

// Fit both references. A month with fewer than `min_days` usable days, or
// whose coefficient the (12F6.3) layout cannot hold, gets what `missing`
// says; by default, and when no month can be fitted for Rule::Nearest, this
// throws Failure naming those months and --missing-months.
Fit fit_coefficients(const std::vector<FitDay>& days, int min_days, const MissingMonths& missing = {});

// Leave-one-year-out: for each year, the coefficients fitted on the other
// years, applied to that year's usable days, against ASCE.
struct YearCheck {
  int year = 0;
  int days = 0;
  double bias_mm[kReferences] = {0, 0}, rmse_mm[kReferences] = {0, 0}, r2[kReferences] = {0, 0};
};
// Throws Failure when the series holds fewer than two years or a fit without
// one of them fails (naming the year left out).
std::vector<YearCheck> leave_one_year_out(const std::vector<FitDay>& days, int min_days,
                                          const MissingMonths& missing = {});

}  // namespace hgrvet::calibrate
