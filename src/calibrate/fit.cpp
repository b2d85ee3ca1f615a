#include "calibrate/fit.h"

#include <cmath>
#include <cstdio>

#include "calibrate/calendar.h"
#include "calibrate/failure.h"
#include "calibrate/number_text.h"
#include "calibrate/units.h"

namespace hgrvet::calibrate {

double calibrated_mm(float coef, float etohgrv) {
  // Statements 6 to 9 of hgrvet's daily computation: a REAL product, 0 when the
  // base value is not positive.
  const float et = static_cast<float>(static_cast<double>(coef) * etohgrv);
  return etohgrv <= 0 ? 0.0 : et * kMmPerInch;
}

Fit fit_coefficients(const std::vector<FitDay>& days, int min_days) {
  Fit f;
  double sum_asce[kReferences][12] = {}, sum_base[12] = {};
  int used[12] = {}, all[12] = {};
  for (const FitDay& d : days) {
    const int m = d.month - 1;
    ++all[m];
    if (!(d.etohgrv > 0)) continue;
    ++used[m];
    sum_base[m] += d.etohgrv * kMmPerInch;
    for (int r = 0; r < kReferences; ++r) sum_asce[r][m] += d.asce_mm[r];
  }
  for (int m = 0; m < 12; ++m) {
    if (used[m] < min_days) {
      char buf[200];
      std::snprintf(buf, sizeof buf,
                    "month %d (%s) has %d day%s with a positive Hargreaves value, fewer than the %d needed "
                    "(--min-days)",
                    m + 1, month_name(m + 1), used[m], used[m] == 1 ? "" : "s", min_days);
      throw Failure(buf);
    }
  }
  for (int r = 0; r < kReferences; ++r) {
    for (int m = 0; m < 12; ++m) {
      MonthFit& mf = f.month[r][m];
      mf.days = all[m];
      mf.days_used = used[m];
      mf.ratio = sum_asce[r][m] / sum_base[m];
      const std::string text = hgrvet_fixed(static_cast<float>(mf.ratio), 6, 3);
      if (text.find('*') != std::string::npos || mf.ratio < 0) {
        char buf[200];
        std::snprintf(buf, sizeof buf,
                      "month %d (%s): the %s coefficient %.4g is not one the (12F6.3) layout holds (0 to 99.999)",
                      m + 1, month_name(m + 1), reference_name(static_cast<Reference>(r)), mf.ratio);
        throw Failure(buf);
      }
      mf.coef = hgrvet_read_real(text);
    }
  }
  // Daily statistics of the calibrated values.
  double se[kReferences][12] = {}, sr[kReferences][12] = {}, sraw[12] = {}, scal[kReferences][12] = {};
  for (const FitDay& d : days) {
    if (!(d.etohgrv > 0)) continue;
    const int m = d.month - 1;
    sraw[m] += d.etohgrv * kMmPerInch;
    for (int r = 0; r < kReferences; ++r) {
      const double cal = calibrated_mm(f.month[r][m].coef, d.etohgrv);
      se[r][m] += cal - d.asce_mm[r];
      sr[r][m] += (cal - d.asce_mm[r]) * (cal - d.asce_mm[r]);
      scal[r][m] += cal;
    }
  }
  for (int r = 0; r < kReferences; ++r) {
    for (int m = 0; m < 12; ++m) {
      MonthFit& mf = f.month[r][m];
      const double n = mf.days_used;
      mf.mean_asce_mm = sum_asce[r][m] / n;
      mf.mean_raw_mm = sraw[m] / n;
      mf.mean_cal_mm = scal[r][m] / n;
      mf.bias_mm = se[r][m] / n;
      mf.rmse_mm = std::sqrt(sr[r][m] / n);
      double tot = 0;
      for (const FitDay& d : days)
        if (d.month - 1 == m && d.etohgrv > 0) tot += (d.asce_mm[r] - mf.mean_asce_mm) * (d.asce_mm[r] - mf.mean_asce_mm);
      mf.r2 = tot > 0 ? 1.0 - sr[r][m] / tot : (sr[r][m] == 0 ? 1.0 : 0.0);
    }
  }
  for (const FitDay& d : days) {
    if (f.years.empty() || f.years.back().year != d.year) f.years.push_back(YearTotals{d.year, 0, {0, 0}, 0, {0, 0}});
    YearTotals& y = f.years.back();
    ++y.days;
    y.raw_mm += d.etohgrv > 0 ? d.etohgrv * kMmPerInch : 0.0;
    for (int r = 0; r < kReferences; ++r) {
      y.asce_mm[r] += d.asce_mm[r];
      y.cal_mm[r] += calibrated_mm(f.month[r][d.month - 1].coef, d.etohgrv);
    }
  }
  return f;
}

}  // namespace hgrvet::calibrate
