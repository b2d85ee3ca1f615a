#include "tools/calibrate/qc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/weather/asce.h"

namespace hgrvet::calibrate {

namespace {
struct CheckDef {
  const char* name;
  const char* corrected;  // the rule when the day is kept with the value corrected
  const char* dropped;    // the rule when the day is left out
};
constexpr CheckDef kCheckDefs[kChecks] = {
    {"rs_above_rso", "", "Rs/Rso > 1.10 x the clear-day envelope"},
    {"rs_reads_high", "clear-day Rs/Rso envelope > 1.10: Rs x 1/envelope", ""},
    {"tdew_above_tmax", "", "dew point > tmax"},
    {"ea_above_es", "", "ea > es(tmax)"},
    {"rh_above_100", "100 % < RH <= 103 %: taken as 100 %", "RH > 103 %"},
    {"tmax_below_tmin", "", "tmax < tmin"},
    {"flat_rs", "", "Rs stuck at one value"},
    {"flat_wind", "", "wind stuck at one value"},
    {"flat_humidity", "", "humidity stuck at one value"},
    {"humidity_above_saturation", "ea > es of the day: deficit taken as 0", ""},
};

// The day's actual vapour pressure is known: every humidity column it is
// made from has a value.
bool has_ea(const WeatherSeries& s, const WeatherDay& d) {
  if (s.humidity[0] == Quantity::kCount || d.lacks(s.humidity[0])) return false;
  return s.humidity[1] == Quantity::kCount || !d.lacks(s.humidity[1]);
}

// A humidity value that is saturation: RH at 100 %, or a dew point at the
// day's minimum temperature. Runs of it are humid nights, not a stuck sensor.
bool saturated(Quantity q, const WeatherDay& d, double value) {
  if (q == Quantity::RhMax || q == Quantity::RhMin) return value >= 100.0;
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
const char* check_name(Check c) { return kCheckDefs[static_cast<int>(c)].name; }
const char* check_rule(Check c, Action a) {
  const CheckDef& d = kCheckDefs[static_cast<int>(c)];
  return a == Action::Corrected ? d.corrected : d.dropped;
}

Check check_named(const std::string& name) {
  for (int c = 0; c < kChecks; ++c)
    if (name == kCheckDefs[c].name) return static_cast<Check>(c);
  return Check::kCount;
}

QcResult quality_control(const WeatherSeries& s, const Station& st, const QcChecks& checks) {
  QcResult q;
  const std::size_t n = s.days.size();
  std::vector<std::vector<Flag>> per_day(n);
  // One finding per day, check and action.
  auto note = [&](std::size_t i, Check c, Action a, double value, double limit, double corrected, const char* unit) {
    if (!checks(c)) return;
    for (const Flag& f : per_day[i])
      if (f.check == c && f.action == a) return;
    per_day[i].push_back(Flag{i, c, a, value, limit, corrected, unit});
  };
  auto drop = [&](std::size_t i, Check c, double value, double limit, const char* unit) {
    note(i, c, Action::Dropped, value, limit, 0.0, unit);
  };
  const double lat_rad = st.latitude_deg * 3.14159265358979323846 / 180.0;

  // The clear-sky radiation of each day with Rs: the place's alone (eq. 19),
  // or with --rso full the day's from its vapour pressure where it is known.
  std::vector<double> rso(n, 0.0);
  if (s.weather) {
    AscePlaceDays place;
    for (std::size_t i = 0; i < n; ++i) {
      const WeatherDay& d = s.days[i];
      if (d.lacks(Quantity::Rs)) continue;
      AsceDay a;
      a.elevation_m = st.elevation_m;
      a.latitude_rad = lat_rad;
      a.doy = d.doy;
      rso[i] = place.of(a).rso;
      if (st.full_clear_sky && has_ea(s, d)) {
        a.clear_sky = ClearSky::Full;
        a.ea_kpa = d.ea_kpa;
        rso[i] = asce_terms(a, place.of(a)).rso;
      }
    }
    // The station's clear-day envelope: in each month of the record with
    // enough days, the mean Rs/Rso of its clearest days; their median.
    std::vector<double> months;
    for (std::size_t i = 0; i < n;) {
      std::vector<double> ratios;
      std::size_t k = i;
      for (; k < n && s.days[k].date.year == s.days[i].date.year && s.days[k].date.month == s.days[i].date.month; ++k)
        if (rso[k] > 0) ratios.push_back(s.days[k].rs_mj / rso[k]);
      if (static_cast<int>(ratios.size()) >= kRsEnvelopeMonthDays) {
        std::sort(ratios.begin(), ratios.end());
        double top = 0;
        for (int t = 0; t < kRsEnvelopeTop; ++t) top += ratios[ratios.size() - 1 - static_cast<std::size_t>(t)];
        months.push_back(top / kRsEnvelopeTop);
      }
      i = k;
    }
    if (!months.empty()) {
      q.rs_envelope = median(months);
      q.rs_envelope_months = static_cast<int>(months.size());
      if (q.rs_envelope > kRsEnvelopeHigh && checks(Check::RsReadsHigh)) q.rs_factor = 1.0 / q.rs_envelope;
    }
  }
  // A day is judged against the envelope as corrected, never below Rso itself.
  const double spike = kRsSpike * std::max(1.0, q.rs_envelope * q.rs_factor);

  for (std::size_t i = 0; i < n; ++i) {
    const WeatherDay& d = s.days[i];
    const bool temps = !d.lacks(Quantity::Tmax) && !d.lacks(Quantity::Tmin);
    if (temps && d.tmax_c < d.tmin_c) drop(i, Check::TmaxBelowTmin, d.tmax_c, d.tmin_c, "C");
    if (!s.weather) continue;
    const bool ea_known = has_ea(s, d);
    if (rso[i] > 0) {
      if (q.rs_factor != 1.0)
        note(i, Check::RsReadsHigh, Action::Corrected, d.rs_mj, q.rs_envelope * rso[i], d.rs_mj * q.rs_factor, "MJ/m2");
      if (d.rs_mj * q.rs_factor > spike * rso[i]) drop(i, Check::RsAboveRso, d.rs_mj, spike * rso[i] / q.rs_factor, "MJ/m2");
    }
    switch (s.humidity[0]) {
      case Quantity::Tdew:
        if (!d.lacks(Quantity::Tdew) && !d.lacks(Quantity::Tmax) && d.humidity[0] > d.tmax_c)
          drop(i, Check::TdewAboveTmax, d.humidity[0], d.tmax_c, "C");
        break;
      case Quantity::Ea:
        if (!d.lacks(Quantity::Ea) && !d.lacks(Quantity::Tmax) && d.ea_kpa > saturation_vapour_pressure(d.tmax_c))
          drop(i, Check::EaAboveEs, d.ea_kpa, saturation_vapour_pressure(d.tmax_c), "kPa");
        break;
      case Quantity::RhMax:
        // The reader takes a reading above 100 % as 100 % in ea: an overshoot
        // is that correction, a reading far above it a gross error.
        for (int k = 0; k < 2; ++k) {
          if (d.lacks(k == 0 ? Quantity::RhMax : Quantity::RhMin) || !(d.humidity[k] > 100.0)) continue;
          if (d.humidity[k] > kRhOvershoot)
            drop(i, Check::RhAbove100, d.humidity[k], kRhOvershoot, "%");
          else
            note(i, Check::RhAbove100, Action::Corrected, d.humidity[k], 100.0, 100.0, "%");
        }
        break;
      default: break;
    }
    if (ea_known && temps) {
      const double es = (saturation_vapour_pressure(d.tmax_c) + saturation_vapour_pressure(d.tmin_c)) / 2.0;
      if (d.ea_kpa > es) note(i, Check::HumidityAboveSaturation, Action::Corrected, d.ea_kpa, es, es, "kPa");
    }
  }
  // Stuck sensors: runs of consecutive calendar days with one value.
  if (s.weather) {
    struct Series {
      Check check;
      Quantity q;
      const char* unit;
      double (*get)(const WeatherDay&);
    };
    const char* hum_unit = s.humidity[0] == Quantity::Tdew ? "C" : s.humidity[0] == Quantity::Ea ? "kPa" : "%";
    const Series series[] = {
        {Check::FlatRs, Quantity::Rs, "MJ/m2", [](const WeatherDay& d) { return d.rs_mj; }},
        {Check::FlatWind, Quantity::Wind, "m/s", [](const WeatherDay& d) { return d.uz_ms; }},
        {Check::FlatHumidity, s.humidity[0], hum_unit, [](const WeatherDay& d) { return d.humidity[0]; }},
        {Check::FlatHumidity, s.humidity[1], hum_unit, [](const WeatherDay& d) { return d.humidity[1]; }},
    };
    // Whether each day is the calendar day after the one before it, for
    // every series at once.
    std::vector<bool> follows(n, false);
    for (std::size_t i = 1; i < n; ++i) follows[i] = s.days[i].date == next_day(s.days[i - 1].date);
    for (const Series& se : series) {
      if (se.q == Quantity::kCount) continue;
      // The sensor's habit: how often its value changes from one day to the
      // next, and the extremes it reports.
      std::size_t pairs = 0, changes = 0;
      std::vector<double> values;
      for (std::size_t i = 0; i < n; ++i) {
        if (s.days[i].lacks(se.q)) continue;
        values.push_back(se.get(s.days[i]));
        if (i == 0 || !follows[i] || s.days[i - 1].lacks(se.q)) continue;
        ++pairs;
        changes += se.get(s.days[i]) != se.get(s.days[i - 1]);
      }
      const bool rh = se.q == Quantity::RhMax || se.q == Quantity::RhMin;
      // The 95th and 5th percentiles: the values at those places of the
      // sorted list, each found without sorting the whole list.
      const auto at_rank = [&values](std::size_t k) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
        return values[k];
      };
      const double high = values.empty() ? 0 : at_rank(static_cast<std::size_t>(0.95 * static_cast<double>(values.size() - 1)));
      const double low =
          values.empty() ? 0 : at_rank(static_cast<std::size_t>(std::ceil(0.05 * static_cast<double>(values.size() - 1))));
      std::size_t start = 0;
      for (std::size_t i = 1; i <= n; ++i) {
        const bool continues = i < n && !s.days[i].lacks(se.q) && !s.days[start].lacks(se.q) && follows[i] &&
                               se.get(s.days[i]) == se.get(s.days[start]);
        if (continues) continue;
        const std::size_t len = i - start;
        const std::size_t run_start = start;
        start = i;
        if (len < static_cast<std::size_t>(kFlatDays) || s.days[run_start].lacks(se.q)) continue;
        bool at_saturation = true;
        for (std::size_t k = run_start; k < i && at_saturation; ++k)
          at_saturation = saturated(se.q, s.days[k], se.get(s.days[k]));
        if (at_saturation) continue;
        const double v = se.get(s.days[run_start]);
        const std::size_t outside = pairs - (len - 1);
        if (outside >= static_cast<std::size_t>(kFlatJudgePairs)) {
          // The sensor at its own extremes: saturation as it reads it, or calm.
          if ((rh && v >= high) || (se.q == Quantity::Wind && v <= low)) continue;
          const double p = static_cast<double>(changes) / static_cast<double>(outside);
          if (static_cast<double>(pairs) * std::pow(1.0 - p, static_cast<double>(len - 1)) >= kFlatChance) continue;
        }
        for (std::size_t k = run_start; k < i; ++k) drop(k, se.check, se.get(s.days[k]), static_cast<double>(len), se.unit);
      }
    }
  }
  q.flagged.assign(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    if (per_day[i].empty()) continue;
    // In the order of the checks, then corrected before dropped.
    std::stable_sort(per_day[i].begin(), per_day[i].end(), [](const Flag& a, const Flag& b) {
      return a.check != b.check ? a.check < b.check : a.action < b.action;
    });
    bool dropped = false;
    for (const Flag& f : per_day[i]) {
      ++q.count[static_cast<int>(f.check)][static_cast<int>(f.action)][s.days[i].date.month - 1];
      dropped = dropped || f.action == Action::Dropped;
      q.flags.push_back(f);
    }
    q.flagged[i] = dropped;
    ++(dropped ? q.flagged_days : q.corrected_days);
  }
  return q;
}

std::string qc_report_csv(const WeatherSeries& s, const QcResult& q) {
  std::string o = "date,line,check,action,value,limit,corrected,unit\n";
  char buf[200];
  for (const Flag& f : q.flags) {
    const WeatherDay& d = s.days[f.day];
    const bool flat = f.check == Check::FlatRs || f.check == Check::FlatWind || f.check == Check::FlatHumidity;
    // For a flat run the limit column gives the run's length in days; the
    // corrected column is empty for a day dropped.
    char corrected[40] = "";
    if (f.action == Action::Corrected) std::snprintf(corrected, sizeof corrected, "%.3f", f.corrected);
    std::snprintf(buf, sizeof buf, flat ? "%s,%d,%s,%s,%.3f,%.0f,%s,%s\n" : "%s,%d,%s,%s,%.3f,%.3f,%s,%s\n",
                  date_text(d.date).c_str(), d.line, check_name(f.check), action_name(f.action), f.value, f.limit,
                  corrected, f.unit);
    o += buf;
  }
  return o;
}

}  // namespace hgrvet::calibrate
