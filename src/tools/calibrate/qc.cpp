#include "tools/calibrate/qc.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "kit/weather/asce.h"
#include "kit/base/units.h"
#include "kit/base/text_out.h"

namespace hgrvet::calibrate {

namespace {
struct CheckDef {
  const char* name;
  std::string corrected;  // the rule when the day is kept with the value corrected
  std::string dropped;    // the rule when the day is left out
};
// The checks in the order of Check, their rules written with the limits they
// apply; made once.
const CheckDef& check_def(int c) {
  static const std::string rh = fixed_text(kRhOvershoot, 0);
  static const CheckDef defs[kChecks] = {
      {"rs_above_rso", "", "Rs/Rso > " + fixed_text(kRsSpike, 2) + " x the clear-day envelope"},
      {"rs_reads_high", "clear-day Rs/Rso envelope > " + fixed_text(kRsEnvelopeHigh, 2) + ": Rs x 1/envelope", ""},
      {"tdew_above_tmax", "", "dew point > tmax"},
      {"ea_above_es", "", "ea > es(tmax)"},
      {"rh_above_100", "100 % < RH <= " + rh + " %: taken as 100 %", "RH > " + rh + " %"},
      {"tmax_below_tmin", "", "tmax < tmin"},
      {"flat_rs", "", "Rs stuck at one value"},
      {"flat_wind", "", "wind stuck at one value"},
      {"flat_humidity", "", "humidity stuck at one value"},
      {"humidity_above_saturation", "ea > es of the day: deficit taken as 0", ""},
  };
  return defs[c];
}

// The day's actual vapour pressure is known: every humidity column it is
// made from has a value.
bool has_ea(const WeatherSeries& s, const WeatherDay& d) {
  if (s.humidity[0] == Quantity::kCount || d.lacks(s.humidity[0])) return false;
  return s.humidity[1] == Quantity::kCount || !d.lacks(s.humidity[1]);
}

// A humidity value that is saturation: RH at 100 %, or a dew point at the
// day's minimum temperature. Runs of it are humid nights, not a stuck sensor.
bool relative_humidity(Quantity q) { return q == Quantity::RhMax || q == Quantity::RhMin || q == Quantity::RhMean; }

bool saturated(Quantity q, const WeatherDay& d, double value) {
  if (relative_humidity(q)) return value >= 100.0;
  if (q == Quantity::Tdew) return !d.lacks(Quantity::Tmin) && value >= d.tmin_c;
  return false;
}

// The median of the values (the mean of the middle two for an even count).
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}
}  // namespace

const char* action_name(Action a) { return a == Action::Corrected ? "corrected" : "dropped"; }
const char* check_name(Check c) { return check_def(static_cast<int>(c)).name; }
const char* check_rule(Check c, Action a) {
  const CheckDef& d = check_def(static_cast<int>(c));
  return (a == Action::Corrected ? d.corrected : d.dropped).c_str();
}

Check check_named(const std::string& name) {
  for (int c = 0; c < kChecks; ++c)
    if (name == check_def(c).name) return static_cast<Check>(c);
  return Check::kCount;
}

namespace {
// The findings as they are made: one per day, check and action, the first
// made kept. They are gathered in one list and put in the order of the days,
// then of the checks (corrected before dropped) at the end.
class Findings {
 public:
  explicit Findings(const QcChecks& checks) : checks_(checks) {}
  void note(std::size_t i, Check c, Action a, double value, double limit, double corrected, const char* unit) {
    if (checks_(c)) all_.push_back(Flag{i, c, a, value, limit, corrected, unit});
  }
  void drop(std::size_t i, Check c, double value, double limit, const char* unit) {
    note(i, c, Action::Dropped, value, limit, 0.0, unit);
  }
  // The findings in their order, a later one of a day, check and action
  // already found left out.
  std::vector<Flag> ordered() {
    std::stable_sort(all_.begin(), all_.end(), [](const Flag& a, const Flag& b) {
      if (a.day != b.day) return a.day < b.day;
      return a.check != b.check ? a.check < b.check : a.action < b.action;
    });
    std::vector<Flag> out;
    out.reserve(all_.size());
    for (const Flag& f : all_)
      if (out.empty() || out.back().day != f.day || out.back().check != f.check || out.back().action != f.action)
        out.push_back(f);
    return out;
  }

 private:
  const QcChecks& checks_;
  std::vector<Flag> all_;
};

// The runs of one value of one series that a stuck sensor makes (see qc.h);
// `get` gives the series' value of a day, `follows[i]` whether day i is the
// calendar day after day i - 1. The sensor's habit and its percentiles are
// found only when a run long enough to judge needs them.
template <typename Get>
void flat_runs(const WeatherSeries& s, const std::vector<unsigned char>& follows, Check check, Quantity q,
               const char* unit, Get get, Findings& found) {
  const std::vector<WeatherDay>& days = s.days;
  const std::size_t n = days.size();
  const unsigned bit = 1u << static_cast<int>(q);
  const auto has = [&days, bit](std::size_t i) { return (days[i].missing & bit) == 0; };
  // How often the value changes from one day to the next.
  bool habit_known = false;
  std::size_t pairs = 0, changes = 0;
  const auto habit = [&] {
    if (habit_known) return;
    habit_known = true;
    for (std::size_t i = 1; i < n; ++i) {
      if (!has(i) || !follows[i] || !has(i - 1)) continue;
      ++pairs;
      changes += get(days[i]) != get(days[i - 1]);
    }
  };
  // The value at rank k of the sorted values, found without sorting them all.
  std::vector<double> values;
  const auto at_rank = [&](double share, bool up) {
    if (values.empty())
      for (std::size_t i = 0; i < n; ++i)
        if (has(i)) values.push_back(get(days[i]));
    if (values.empty()) return 0.0;
    const double place = share * static_cast<double>(values.size() - 1);
    const auto k = static_cast<std::size_t>(up ? std::ceil(place) : place);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return values[k];
  };
  bool high_known = false, low_known = false;
  double high = 0, low = 0;
  const bool rh = relative_humidity(q);
  // Day i continues the run when it and the day before have a value, it is
  // the calendar day after, and the value is the same (every day of a run
  // holds the value of its first).
  std::size_t start = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    if (i < n && follows[i] && ((days[i].missing | days[i - 1].missing) & bit) == 0 && get(days[i]) == get(days[i - 1]))
      continue;
    const std::size_t len = i - start;
    const std::size_t run_start = start;
    start = i;
    if (len < static_cast<std::size_t>(kFlatDays) || !has(run_start)) continue;
    bool at_saturation = true;
    for (std::size_t k = run_start; k < i && at_saturation; ++k) at_saturation = saturated(q, days[k], get(days[k]));
    if (at_saturation) continue;
    const double v = get(days[run_start]);
    habit();
    const std::size_t outside = pairs - (len - 1);
    if (outside >= static_cast<std::size_t>(kFlatJudgePairs)) {
      // The sensor at its own extremes: saturation as it reads it (the 95th
      // percentile), or calm (the 5th).
      if (rh) {
        if (!high_known) high = at_rank(0.95, false);
        high_known = true;
        if (v >= high) continue;
      }
      if (q == Quantity::Wind) {
        if (!low_known) low = at_rank(0.05, true);
        low_known = true;
        if (v <= low) continue;
      }
      const double p = static_cast<double>(changes) / static_cast<double>(outside);
      if (static_cast<double>(pairs) * std::pow(1.0 - p, static_cast<double>(len - 1)) >= kFlatChance) continue;
    }
    for (std::size_t k = run_start; k < i; ++k) found.drop(k, check, get(days[k]), static_cast<double>(len), unit);
  }
}
}  // namespace

namespace {

// The clear-sky radiation of each day with Rs: the place's alone (eq. 19),
// or with --rso full the day's from its vapour pressure where it is known.
// The station's clear-day envelope goes to q: in each month of the record
// with enough days, the mean Rs/Rso of its clearest days; their median, and
// the factor that corrects a pyranometer reading high.
// Inlined into quality_control: a copy of its own compiles the loop over the
// days with some 20 instructions a day more.
[[gnu::always_inline]] inline std::vector<double> clear_sky(const WeatherSeries& s, const Station& st,
                                                            const QcChecks& checks, QcResult* q) {
  const std::size_t n = s.days.size();
  std::vector<double> rso(n, 0.0);
  if (!s.weather) return rso;
  std::vector<double> months, ratios;
  const auto close_month = [&] {
    if (static_cast<int>(ratios.size()) >= kRsEnvelopeMonthDays) {
      // The clearest days, the clearest first.
      std::partial_sort(ratios.begin(), ratios.begin() + kRsEnvelopeTop, ratios.end(), std::greater<double>());
      double top = 0;
      for (int t = 0; t < kRsEnvelopeTop; ++t) top += ratios[static_cast<std::size_t>(t)];
      months.push_back(top / kRsEnvelopeTop);
    }
    ratios.clear();
  };
  const double lat_rad = degrees_to_radians(st.latitude_deg);
  AscePlaceDays place;
  AsceDay a;
  a.elevation_m = st.elevation_m;
  a.latitude_rad = lat_rad;
  for (std::size_t i = 0; i < n; ++i) {
    const WeatherDay& d = s.days[i];
    if (i > 0 && (d.date.year != s.days[i - 1].date.year || d.date.month != s.days[i - 1].date.month)) close_month();
    if (d.lacks(Quantity::Rs)) continue;
    a.doy = d.doy;
    const AsceTerms& sun = place.of(a);
    rso[i] = st.full_clear_sky && has_ea(s, d) ? full_clear_sky_radiation(sun.ra, sun.pressure, d.ea_kpa, lat_rad, d.doy)
                                               : sun.rso;
    if (rso[i] > 0) ratios.push_back(d.rs_mj / rso[i]);
  }
  close_month();
  if (!months.empty()) {
    q->rs_envelope = median(months);
    q->rs_envelope_months = static_cast<int>(months.size());
    if (q->rs_envelope > kRsEnvelopeHigh && checks(Check::RsReadsHigh)) q->rs_factor = 1.0 / q->rs_envelope;
  }
  return rso;
}

// Day i's humidity against its temperatures: a dew point above the maximum,
// ea above es(tmax), relative humidity above 100 %.
void judge_humidity(const WeatherSeries& s, std::size_t i, Findings& found) {
  const WeatherDay& d = s.days[i];
  switch (s.humidity[0]) {
    case Quantity::Tdew:
      if (!d.lacks(Quantity::Tdew) && !d.lacks(Quantity::Tmax) && d.humidity[0] > d.tmax_c)
        found.drop(i, Check::TdewAboveTmax, d.humidity[0], d.tmax_c, "C");
      break;
    case Quantity::Ea:
      if (!d.lacks(Quantity::Ea) && !d.lacks(Quantity::Tmax) && d.ea_kpa > saturation_vapour_pressure(d.tmax_c))
        found.drop(i, Check::EaAboveEs, d.ea_kpa, saturation_vapour_pressure(d.tmax_c), "kPa");
      break;
    case Quantity::RhMax:
    case Quantity::RhMean:
      // The reader takes a reading above 100 % as 100 % in ea: an overshoot
      // is that correction, a reading far above it a gross error.
      for (int k = 0; k < 2; ++k) {
        const Quantity column = s.humidity[k];
        if (column == Quantity::kCount || d.lacks(column) || !(d.humidity[k] > 100.0)) continue;
        if (d.humidity[k] > kRhOvershoot)
          found.drop(i, Check::RhAbove100, d.humidity[k], kRhOvershoot, "%");
        else
          found.note(i, Check::RhAbove100, Action::Corrected, d.humidity[k], 100.0, 100.0, "%");
      }
      break;
    default: break;
  }
}

// The station's clear-day envelope and the factor that corrects Rs, as the
// days are judged (held by value: the findings never change them).
struct Envelope {
  double ratio, factor;
};

// Day i's own checks: its extremes, its Rs against the envelope (`spike`
// times the day's Rso), its humidity, and ea against the day's es.
void judge_day(const WeatherSeries& s, Envelope q, std::size_t i, double rso, double spike, Findings& found) {
  const WeatherDay& d = s.days[i];
  const bool temps = !d.lacks(Quantity::Tmax) && !d.lacks(Quantity::Tmin);
  if (temps && d.tmax_c < d.tmin_c) found.drop(i, Check::TmaxBelowTmin, d.tmax_c, d.tmin_c, "C");
  if (!s.weather) return;
  if (rso > 0) {
    if (q.factor != 1.0)
      found.note(i, Check::RsReadsHigh, Action::Corrected, d.rs_mj, q.ratio * rso, d.rs_mj * q.factor, "MJ/m2");
    if (d.rs_mj * q.factor > spike * rso) found.drop(i, Check::RsAboveRso, d.rs_mj, spike * rso / q.factor, "MJ/m2");
  }
  judge_humidity(s, i, found);
  if (has_ea(s, d) && temps) {
    const double es = (saturation_vapour_pressure(d.tmax_c) + saturation_vapour_pressure(d.tmin_c)) / 2.0;
    if (d.ea_kpa > es) found.note(i, Check::HumidityAboveSaturation, Action::Corrected, d.ea_kpa, es, es, "kPa");
  }
}

// Stuck sensors: runs of consecutive calendar days with one value of Rs,
// wind or humidity.
void stuck_sensors(const WeatherSeries& s, Findings& found) {
  if (!s.weather) return;
  const std::size_t n = s.days.size();
  const char* hum_unit = s.humidity[0] == Quantity::Tdew ? "C" : s.humidity[0] == Quantity::Ea ? "kPa" : "%";
  // Whether each day is the calendar day after the one before it, for
  // every series at once.
  std::vector<unsigned char> follows(n, 0);
  for (std::size_t i = 1; i < n; ++i) follows[i] = s.days[i].date == next_day(s.days[i - 1].date);
  flat_runs(s, follows, Check::FlatRs, Quantity::Rs, "MJ/m2", [](const WeatherDay& d) { return d.rs_mj; }, found);
  flat_runs(s, follows, Check::FlatWind, Quantity::Wind, "m/s", [](const WeatherDay& d) { return d.uz_ms; }, found);
  for (int h = 0; h < 2; ++h)
    if (s.humidity[h] != Quantity::kCount)
      flat_runs(s, follows, Check::FlatHumidity, s.humidity[h], hum_unit,
                [h](const WeatherDay& d) { return d.humidity[h]; }, found);
}

// The findings in the result, and counted per check, action and month; a day
// with a finding that drops it is flagged, one with corrections only is
// counted as corrected.
void count_findings(const WeatherSeries& s, Findings& found, QcResult* q) {
  q->flags = found.ordered();
  q->flagged.assign(s.days.size(), false);
  for (std::size_t f = 0; f < q->flags.size();) {
    const std::size_t i = q->flags[f].day;
    bool dropped = false;
    for (; f < q->flags.size() && q->flags[f].day == i; ++f) {
      const Flag& g = q->flags[f];
      ++q->count[static_cast<int>(g.check)][static_cast<int>(g.action)][s.days[i].date.month - 1];
      dropped = dropped || g.action == Action::Dropped;
    }
    q->flagged[i] = dropped;
    ++(dropped ? q->flagged_days : q->corrected_days);
  }
}

}  // namespace

QcResult quality_control(const WeatherSeries& s, const Station& st, const QcChecks& checks) {
  QcResult q;
  Findings found(checks);
  const std::vector<double> rso = clear_sky(s, st, checks, &q);
  // A day is judged against the envelope as corrected, never below Rso itself.
  const double spike = kRsSpike * std::max(1.0, q.rs_envelope * q.rs_factor);
  const Envelope envelope{q.rs_envelope, q.rs_factor};
  for (std::size_t i = 0; i < s.days.size(); ++i) judge_day(s, envelope, i, rso[i], spike, found);
  stuck_sensors(s, found);
  count_findings(s, found, &q);
  return q;
}

std::string qc_report_csv(const WeatherSeries& s, const QcResult& q) {
  std::string o = "date,line,check,action,value,limit,corrected,unit\n";
  for (const Flag& f : q.flags) {
    const WeatherDay& d = s.days[f.day];
    const bool flat = f.check == Check::FlatRs || f.check == Check::FlatWind || f.check == Check::FlatHumidity;
    // For a flat run the limit column gives the run's length in days; the
    // corrected column is empty for a day dropped.
    const std::string corrected = f.action == Action::Corrected ? fixed_text(f.corrected, 3) : std::string();
    o += fmt(flat ? "%s,%d,%s,%s,%.3f,%.0f,%s,%s\n" : "%s,%d,%s,%s,%.3f,%.3f,%s,%s\n", date_text(d.date).c_str(),
             d.line, check_name(f.check), action_name(f.action), f.value, f.limit, corrected.c_str(), f.unit);
  }
  return o;
}

}  // namespace hgrvet::calibrate
