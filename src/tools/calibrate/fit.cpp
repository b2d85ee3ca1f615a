#include "tools/calibrate/fit.h"

#include <cmath>
#include <optional>

#include "et/hargreaves.h"
#include "kit/weather/calendar.h"
#include "kit/base/failure.h"
#include "kit/base/text_out.h"
#include "kit/hgrvet/number_text.h"
#include "kit/base/units.h"
#include "tools/calibrate/coef_file.h"

namespace hgrvet::calibrate {

// The base value is in inches and the result in millimetres; the product is formed before the
// conversion so that its REAL rounding is kept.
double calibrated_mm(float coef, float etohgrv) {
  // Statements 6 to 9 of hgrvet's daily computation: the REAL product of the
  // coefficient and the base value, 0 when the base value is not positive.
  return et::zero_unless_positive(etohgrv, et::times_coefficient(coef, etohgrv)) * kMmPerInch;
}

double dropped_shift_pct(const Fit& f, int reference, int month_index) {
  const MonthFit& mf = f.month[reference][month_index];
  const double all = f.all[month_index].ratio[reference];
  if (mf.filled != nullptr || !(mf.ratio > 0) || !(all > 0)) return 0.0;
  return (all / mf.ratio - 1.0) * 100.0;
}

namespace {
// R2 = 1 - residual / total sum of squares. Where the values do not vary (a
// total that is rounding noise against the values' own size), there is
// nothing to explain: 1 for no error, else 0.
double r_squared(double residual, double total, double sum_of_squares) {
  // The threshold scales with the data: a sum of squares of 100 gives 1e-10. A single day has a
  // total of 0 and so takes the fallback instead of dividing by zero. The ordinary result can be
  // negative: residual 6 against total 4 gives -0.5.
  const double noise = 1e-12 * sum_of_squares;
  if (total > noise) return 1.0 - residual / total;
  return residual <= noise ? 1.0 : 0.0;
}
}  // namespace

namespace {

constexpr const char* kMissingMonthsHint = "give --missing-months keep, nearest or a value for ";

std::string month_list(const std::vector<int>& months) {
  std::string s;
  // Months 1, 2 and 12 come out as "1, 2 and 12".
  for (std::size_t i = 0; i < months.size(); ++i)
    s += (i == 0 ? "" : i + 1 == months.size() ? " and " : ", ") + std::to_string(months[i]);
  return s;
}

// Why the months of one reference could not be fitted: the reason of the
// first month named, a coefficient the layout cannot hold before too few days
// (it says more about the data), and the month it is about.
struct FirstReason {
  std::string text;
  int month = 0;
  bool layout = false;
};

// The coefficients of the months that could not be fitted, by the rule; a
// refusal names the first reason and every such month, a reference with a
// coefficient the layout cannot hold first.
void fill_missing_months(Fit& f, const bool unfitted[kReferences][12], const FirstReason first[kReferences],
                         const MissingMonths& missing) {
  const bool etrs_first = first[1].layout && !first[0].layout;
  for (int r : {etrs_first ? 1 : 0, etrs_first ? 0 : 1}) {
    std::vector<int> months, fitted;
    for (int m = 0; m < 12; ++m) (unfitted[r][m] ? months : fitted).push_back(m + 1);
    if (months.empty()) continue;
    const std::string which = months.size() == 1 ? "it" : "months " + month_list(months);
    const std::string& first_reason_r = first[r].text;
    if (missing.rule == MissingMonths::Rule::Refuse) {
      std::vector<int> others;
      for (int m : months)
        if (m != first[r].month) others.push_back(m);
      throw Failure(first_reason_r +
                    (others.empty() ? std::string()
                                    : "; month" + std::string(others.size() > 1 ? "s " : " ") + month_list(others) +
                                          " cannot be fitted either") +
                    "; " + kMissingMonthsHint + (others.empty() ? "it" : "them"));
    }
    if (missing.rule == MissingMonths::Rule::Nearest && fitted.empty())
      throw Failure(first_reason_r + ": no month of the " + reference_name(static_cast<Reference>(r)) +
                    " fit can be used, so --missing-months nearest has none to take " + which +
                    " from: give --missing-months a coefficient, or add the rows of a whole month to the CSV file");
    for (int m : months) {
      MonthFit& mf = f.month[r][m - 1];
      switch (missing.rule) {
        case MissingMonths::Rule::Keep: {
          // The --into block's value as its row will hold it again: a value
          // read from a free-form row ("10.0", "1.2345") is written in F6.3.
          const float kept = missing.kept[r][m - 1];
          const std::optional<float> c = coefficient_in_layout(kept);
          if (!c)
            throw Failure("month " + std::to_string(m) + " (" + month_name(m) + "): the " +
                          reference_name(static_cast<Reference>(r)) + " value " + number(kept) +
                          " of the --into block cannot be written back in the (12F6.3) layout (" + kLayoutRange +
                          "); give --missing-months nearest or a value for it");
          mf.filled = "kept";
          mf.coef = *c;
          break;
        }
        case MissingMonths::Rule::Value:
          mf.filled = "given";
          mf.coef = missing.value;
          break;
        default: {
          // The nearest fitted month around the year; on a tie the earlier one.
          int best = 0, best_distance = 13;
          for (int c : fitted) {
            const int ahead = (c - m + 12) % 12, behind = (m - c + 12) % 12;
            const int distance = ahead < behind ? ahead : behind;
            if (distance < best_distance || (distance == best_distance && behind < ahead)) {
              best = c;
              best_distance = distance;
            }
          }
          mf.filled = "nearest";
          mf.from_month = best;
          mf.coef = f.month[r][best - 1].coef;
          break;
        }
      }
    }
  }
}

// Why a month has no coefficient, made only for such a month (out of the
// way of the fit's loops).
[[gnu::cold]] [[gnu::noinline]] std::string too_few_days(int month, int used, int min_days) {
  return fmt(
      "month %d (%s) has %d usable day%s with a positive Hargreaves value, fewer than the %d needed (--min-days)",
      month, month_name(month), used, used == 1 ? "" : "s", min_days > 0 ? min_days : 1);
}
[[gnu::cold]] [[gnu::noinline]] std::string outside_layout(int month, Reference r, double ratio) {
  return fmt("month %d (%s): the %s coefficient %.4g is not one the (12F6.3) layout holds (%s): ", month,
             month_name(month), reference_name(r), ratio, kLayoutRange) +
         coefficient_cause(ratio);
}

}  // namespace

std::array<MonthSums, 12> month_sums(const std::vector<FitDay>& days) {
  std::array<MonthSums, 12> sums{};
  for (const FitDay& d : days) {
    MonthSums& s = sums[static_cast<std::size_t>(d.month - 1)];
    ++s.days;
    if (!d.usable || !(d.etohgrv > 0)) continue;
    ++s.used;
    s.base_mm += d.etohgrv * kMmPerInch;
    for (int r = 0; r < kReferences; ++r) s.asce_mm[r] += d.asce_mm[r];
  }
  return sums;
}

namespace {
// R2 of each month's calibrated values about the month's mean ASCE value, in
// a second pass over the days used; `sr` holds each month's sum of squared
// residuals.
void month_r_squared(Fit& f, const std::vector<FitDay>& days, const double (&sr)[kReferences][12]) {
  double tot[kReferences][12] = {}, squares[kReferences][12] = {};
  for (const FitDay& d : days) {
    if (!d.usable || !(d.etohgrv > 0)) continue;
    const int m = d.month - 1;
    for (int r = 0; r < kReferences; ++r) {
      const double mean = f.month[r][m].mean_asce_mm;
      tot[r][m] += (d.asce_mm[r] - mean) * (d.asce_mm[r] - mean);
      squares[r][m] += d.asce_mm[r] * d.asce_mm[r];
    }
  }
  for (int r = 0; r < kReferences; ++r)
    for (int m = 0; m < 12; ++m)
      if (f.month[r][m].days_used != 0) f.month[r][m].r2 = r_squared(sr[r][m], tot[r][m], squares[r][m]);
}
}  // namespace

Fit fit_coefficients(const std::vector<FitDay>& days, int min_days, const MissingMonths& missing) {
  Fit f;
  const std::array<MonthSums, 12> sums = month_sums(days);
  bool unfitted[kReferences][12] = {};
  FirstReason first_reason[kReferences];
  for (int r = 0; r < kReferences; ++r) {
    for (int m = 0; m < 12; ++m) {
      MonthFit& mf = f.month[r][m];
      const MonthSums& ms = sums[static_cast<std::size_t>(m)];
      const int used = ms.used;
      mf.days = ms.days;
      mf.days_used = used;
      std::string reason;
      if (used < min_days || used == 0) {
        reason = too_few_days(m + 1, used, min_days);
      } else {
        mf.ratio = ms.ratio(r);
        if (const std::optional<float> c = coefficient_in_layout(mf.ratio)) {
          mf.coef = *c;
          continue;
        }
        reason = outside_layout(m + 1, static_cast<Reference>(r), mf.ratio);
      }
      unfitted[r][m] = true;
      const bool layout = used >= min_days && used > 0;
      FirstReason& first = first_reason[r];
      if (first.text.empty() || (layout && !first.layout)) first = {reason, m + 1, layout};
    }
  }
  fill_missing_months(f, unfitted, first_reason, missing);
  // One pass over the days: the daily statistics of the calibrated values
  // over the days used, every computable day against the coefficients
  // fitted, and the totals of each year; each day's calibrated values
  // computed once.
  double se[kReferences][12] = {}, sr[kReferences][12] = {}, scal[kReferences][12] = {};
  double all_base[12] = {}, all_asce[kReferences][12] = {};
  for (const FitDay& d : days) {
    if (!d.usable && !d.computable) continue;
    const int m = d.month - 1;
    double cal[kReferences];
    for (int r = 0; r < kReferences; ++r) cal[r] = calibrated_mm(f.month[r][m].coef, d.etohgrv);
    if (d.usable && d.etohgrv > 0) {
      for (int r = 0; r < kReferences; ++r) {
        se[r][m] += cal[r] - d.asce_mm[r];
        sr[r][m] += (cal[r] - d.asce_mm[r]) * (cal[r] - d.asce_mm[r]);
        scal[r][m] += cal[r];
      }
    }
    if (d.computable) {
      MonthAllDays& a = f.all[m];
      ++a.days;
      for (int r = 0; r < kReferences; ++r) {
        a.asce_mm[r] += d.asce_mm[r];
        a.cal_mm[r] += cal[r];
      }
      if (d.etohgrv > 0) {
        all_base[m] += d.etohgrv * kMmPerInch;
        for (int r = 0; r < kReferences; ++r) all_asce[r][m] += d.asce_mm[r];
      }
    }
    if (d.usable) {
      if (f.years.empty() || f.years.back().year != d.year) f.years.push_back(YearTotals{d.year, 0, {0, 0}, 0, {0, 0}});
      YearTotals& y = f.years.back();
      ++y.days;
      y.raw_mm += d.etohgrv > 0 ? d.etohgrv * kMmPerInch : 0.0;
      for (int r = 0; r < kReferences; ++r) {
        y.asce_mm[r] += d.asce_mm[r];
        y.cal_mm[r] += cal[r];
      }
    }
  }
  for (int r = 0; r < kReferences; ++r) {
    for (int m = 0; m < 12; ++m) {
      MonthFit& mf = f.month[r][m];
      const double n = mf.days_used;
      if (n == 0) continue;  // no day to compare with: the statistics stay 0
      const MonthSums& ms = sums[static_cast<std::size_t>(m)];
      mf.mean_asce_mm = ms.asce_mm[r] / n;
      mf.mean_raw_mm = ms.base_mm / n;
      mf.mean_cal_mm = scal[r][m] / n;
      mf.bias_mm = se[r][m] / n;
      mf.rmse_mm = std::sqrt(sr[r][m] / n);
    }
  }
  month_r_squared(f, days, sr);
  for (int m = 0; m < 12; ++m)
    for (int r = 0; r < kReferences; ++r)
      f.all[m].ratio[r] = all_base[m] > 0 ? all_asce[r][m] / all_base[m] : 0.0;
  return f;
}

std::vector<YearCheck> leave_one_year_out(const std::vector<FitDay>& days, int min_days, const MissingMonths& missing) {
  std::vector<int> years;
  for (const FitDay& d : days)
    if (d.usable && (years.empty() || years.back() != d.year)) years.push_back(d.year);
  if (years.size() < 2) throw Failure(
        "--validate leave-one-year-out needs usable days in at least two years: leave out --validate, or add the "
        "rows of another year to the CSV file");
  std::vector<YearCheck> out;
  for (int y : years) {
    std::vector<FitDay> others;
    for (const FitDay& d : days)
      if (d.year != y) others.push_back(d);
    Fit f;
    try {
      f = fit_coefficients(others, min_days, missing);
    } catch (const Failure& e) {
      throw Failure("--validate: without the year " + std::to_string(y) + ", " + e.what());
    }
    YearCheck c;
    c.year = y;
    double se[kReferences] = {}, sr[kReferences] = {}, sa[kReferences] = {};
    for (const FitDay& d : days) {
      if (d.year != y || !d.usable) continue;
      ++c.days;
      const int m = d.month - 1;
      ++c.month_days[m];
      for (int r = 0; r < kReferences; ++r) {
        const double e = calibrated_mm(f.month[r][m].coef, d.etohgrv) - d.asce_mm[r];
        se[r] += e;
        sr[r] += e * e;
        sa[r] += d.asce_mm[r];
        c.month_bias_mm[r][m] += e;
        c.month_rmse_mm[r][m] += e * e;
      }
    }
    for (int m = 0; m < 12; ++m)
      for (int r = 0; r < kReferences && c.month_days[m] > 0; ++r) {
        c.month_bias_mm[r][m] /= c.month_days[m];
        c.month_rmse_mm[r][m] = std::sqrt(c.month_rmse_mm[r][m] / c.month_days[m]);
      }
    for (int r = 0; r < kReferences; ++r) {
      const double n = c.days, mean = sa[r] / n;
      double tot = 0, squares = 0;  // about the mean, in a second pass
      for (const FitDay& d : days)
        if (d.year == y && d.usable) {
          tot += (d.asce_mm[r] - mean) * (d.asce_mm[r] - mean);
          squares += d.asce_mm[r] * d.asce_mm[r];
        }
      c.bias_mm[r] = se[r] / n;
      c.rmse_mm[r] = std::sqrt(sr[r] / n);
      c.r2[r] = r_squared(sr[r], tot, squares);
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace hgrvet::calibrate
