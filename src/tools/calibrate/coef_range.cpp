/*
 * Screens the monthly coefficients against a plausible range and, for each reference with months
 * outside it, builds one finding that says where to look. The month's ratio of sums is taken from
 * the days already computed; for the month farthest out, those days are summed again with one
 * input nudged at a time, and the change in the ratio ranks the inputs. The input with the largest
 * effect supplies the column the finding points at and the advice it ends with. Nothing is thrown
 * or altered here: the caller gets the findings, an empty list when every fitted month lies in
 * range.
 */
#include "tools/calibrate/coef_range.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "kit/base/failure.h"
#include "kit/weather/calendar.h"
#include "kit/base/text_out.h"
#include "tools/calibrate/day_values.h"
#include "tools/calibrate/hargreaves_base.h"

namespace hgrvet::calibrate {

namespace {

enum class Input : int { Wind, Humidity, Radiation, Reference, Tavg };

// The inputs moved, each with its step in words.
struct Move {
  Input input;
  // Only the wording of the step; the amount itself is in the switch of moved_ratio, so the two
  // must be changed together.
  const char* step;
};
constexpr Move kMoves[] = {{Input::Wind, "+10 %"},
                           {Input::Humidity, "+10 % in ea"},
                           {Input::Radiation, "+10 %"},
                           {Input::Reference, "+10 %"},
                           {Input::Tavg, "+1 C"}};

// The month's ratio of sums for reference `ref` with one input moved.
double moved_ratio(const WeatherSeries& series, const Station& st, double rs_factor, const std::vector<FitDay>& days,
                   int month, int ref, Input input) {
  // The result is compared with the ratio from `days`, so the station and rs_factor must be those
  // `days` was computed with, or the difference would show more than the move.
  DayValues values(st, rs_factor);
  std::vector<FitDay> moved;
  for (std::size_t i = 0; i < days.size(); ++i) {
    if (days[i].month != month || !days[i].usable) continue;
    // `days` and `series.days` run in parallel: index i is the same day in both. The day is
    // copied, so each move starts from the unmoved values.
    WeatherDay d = series.days[i];
    FitDay f = days[i];
    switch (input) {
      case Input::Wind: d.uz_ms *= 1.1; break;
      case Input::Humidity: d.ea_kpa *= 1.1; break;
      case Input::Radiation: d.rs_mj *= 1.1; break;
      case Input::Reference: f.asce_mm[ref] *= 1.1; break;
      // 1.8 degrees F is the 1 C named in kMoves.
      case Input::Tavg: d.tavg_f += 1.8; break;
    }
    // The average temperature acts on the Hargreaves value alone and the ASCE value stays as it
    // was; wind, humidity and radiation do the reverse. A moved reference ET was already scaled in
    // place and needs no recomputing.
    if (input == Input::Tavg) {
      const DailyRecord r = values.record(d);
      f.etohgrv = hgrvet_etohgrv(values.ra(d), r.TMX, r.TMN, r.TAV);
    } else if (input != Input::Reference) {
      f.asce_mm[ref] = asce_et(values.terms(d), static_cast<Reference>(ref));
    }
    moved.push_back(f);
  }
  // Only days of this month were collected, so its slot is the only one of the twelve with
  // anything in it.
  return month_sums(moved)[static_cast<std::size_t>(month - 1)].ratio(ref);
}

// The column an input comes from; for the average temperature without its
// own column, the maximum's (the daily file carries their mean).
const ColumnUse& column_of(const WeatherSeries& series, const Columns& cols, Input input, int ref) {
  switch (input) {
    case Input::Wind: return cols[Quantity::Wind];
    // A position needs a single column, so the first humidity column stands for the input;
    // input_name gives the wording of the whole source.
    case Input::Humidity: return cols[series.humidity[0]];
    case Input::Radiation: return cols[Quantity::Rs];
    case Input::Reference: return cols[ref == 0 ? Quantity::Etos : Quantity::Etrs];
    case Input::Tavg: break;
  }
  return cols[series.has_tavg ? Quantity::Tavg : Quantity::Tmax];
}

std::string input_name(const WeatherSeries& series, const Columns& cols, Input input, int ref) {
  if (input == Input::Humidity) return series.humidity_source;
  if (input == Input::Tavg && !series.has_tavg)
    return "(max+min)/2 of " + cols[Quantity::Tmax].name + " and " + cols[Quantity::Tmin].name;
  return column_of(series, cols, input, ref).name;
}

// The likely mend when an input moves the coefficient most.
std::string mend_for(const WeatherSeries& series, const Columns& cols, Input input, int ref) {
  const std::string name = input_name(series, cols, input, ref);
  switch (input) {
    case Input::Wind:
      return "check the unit of " + name + " (m/s or mph) and the height it is measured at (--wind-height)";
    case Input::Humidity:
      return "check the unit of " + name +
             " (relative humidity as a fraction under a % header, a dew point in degrees C under a _f header)";
    case Input::Radiation: return "check the unit of " + name + " (MJ/m2, langleys, W/m2 or J/cm2)";
    case Input::Reference: return "check the unit of " + name + " (inches under an _mm header, or the reverse)";
    case Input::Tavg: break;
  }
  if (!series.has_tavg)
    return "check the unit of the temperature columns " + cols[Quantity::Tmax].name + " and " + cols[Quantity::Tmin].name;
  return "check the unit of " + name + " (an average temperature in degrees C under a _f header, or the reverse)";
}

// How far outside the range a ratio lies, as a factor (infinite when it is
// not positive).
double outside_by(double ratio, const double range[2]) {
  // Written as a negation so that a NaN ratio also counts as infinitely far out. Otherwise the
  // factor is the same in both directions: with a range of 0.5 to 2, ratios of 4 and 0.25 both
  // give 2, and any ratio in range gives exactly 1.0, which the caller tests for.
  if (!(ratio > 0)) return std::numeric_limits<double>::infinity();
  return ratio > range[1] ? ratio / range[1] : ratio < range[0] ? range[0] / ratio : 1.0;
}

}  // namespace

std::vector<Implausible> implausible_coefficients(const WeatherSeries& series, const Columns& cols, const Station& st,
                                                  double rs_factor, const std::vector<FitDay>& days, int min_days) {
  std::vector<Implausible> found;
  const std::array<MonthSums, 12> sums = month_sums(days);
  for (int ref = kReferences - 1; ref >= 0; --ref) {  // ETrs first, as the block's rows
    const double* range = kPlausibleCoefficient[ref];
    std::vector<int> months;
    int worst = 0;
    for (int m = 1; m <= 12; ++m) {
      const MonthSums& s = sums[static_cast<std::size_t>(m - 1)];
      // The test for zero days is separate because a min_days of 0 would let an empty month
      // through to the ratio.
      if (s.used == 0 || s.used < min_days) continue;  // not fitted: --missing-months decides
      const double by = outside_by(s.ratio(ref), range);
      if (by == 1.0) continue;
      months.push_back(m);
      // The comparison is strict, so of months equally far out the earliest is kept.
      if (worst == 0 || by > outside_by(sums[static_cast<std::size_t>(worst - 1)].ratio(ref), range)) worst = m;
    }
    if (months.empty()) continue;
    const char* name = reference_name(static_cast<Reference>(ref));
    std::string what = std::string("the ") + name + " coefficient" + (months.size() > 1 ? "s" : "") + " of ";
    for (std::size_t i = 0; i < months.size(); ++i) {
      what += (i == 0 ? "" : i + 1 == months.size() ? " and " : ", ") +
              fmt("%s (%.3f)", month_name(months[i]), sums[static_cast<std::size_t>(months[i] - 1)].ratio(ref));
    }
    what += fmt(" %s outside %.1f to %.1f, the range of calibrated stations", months.size() > 1 ? "lie" : "lies",
                range[0], range[1]);
    // The inputs that move the month farthest outside, by their effect.
    const double ratio = sums[static_cast<std::size_t>(worst - 1)].ratio(ref);
    struct Effect {
      Input input;
      const char* step;
      double percent;
    };
    std::vector<Effect> effects;
    for (const Move& mv : kMoves) {
      const bool given = series.given[ref];
      // A reference ET read from the file is moved itself, and the weather inputs are left out
      // because they did not produce it; a computed one is the reverse. The average temperature is
      // never skipped, so `effects` has at least one entry and front() below is valid.
      if (mv.input == Input::Reference ? !given
                                       : mv.input != Input::Tavg && (given || !series.weather))
        continue;
      // Change relative to the unmoved ratio: from 2.0 to 2.2 is +10.0 %.
      effects.push_back({mv.input, mv.step, (moved_ratio(series, st, rs_factor, days, worst, ref, mv.input) / ratio - 1) * 100});
    }
    // Sorted by size whatever the sign, so -12 % comes before +10 %; equal effects keep the order
    // of kMoves.
    std::stable_sort(effects.begin(), effects.end(),
                     [](const Effect& a, const Effect& b) { return std::fabs(a.percent) > std::fabs(b.percent); });
    what += std::string("; in ") + month_name(worst) + ", the inputs that move it most: ";
    for (std::size_t i = 0; i < effects.size(); ++i) {
      what += (i == 0 ? "" : ", ") + input_name(series, cols, effects[i].input, ref) +
              fmt(" (%s: %+.1f %%)", effects[i].step, effects[i].percent);
    }
    const ColumnUse& top = column_of(series, cols, effects.front().input, ref);
    found.push_back({place(series.file, series.header_line, top.index + 1, top.name), what,
                     mend_for(series, cols, effects.front().input, ref)});
  }
  return found;
}

}  // namespace hgrvet::calibrate
