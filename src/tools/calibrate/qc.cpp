#include "tools/calibrate/qc.h"

#include <cstdio>

#include "kit/weather/asce.h"

namespace hgrvet::calibrate {

namespace {
struct CheckDef {
  const char* name;
  const char* rule;
};
constexpr CheckDef kCheckDefs[kChecks] = {
    {"rs_above_rso", "Rs > 1.03 x clear-sky Rso"},
    {"tdew_above_tmax", "dew point > tmax"},
    {"ea_above_es", "ea > es(tmax)"},
    {"rh_above_100", "RH > 100 %"},
    {"tmax_below_tmin", "tmax < tmin"},
    {"flat_rs", "Rs the same 5+ days in a row"},
    {"flat_wind", "wind the same 5+ days in a row"},
    {"flat_humidity", "humidity the same 5+ days in a row"},
    {"humidity_above_saturation", "ea > es of the day"},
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
}  // namespace

const char* check_name(Check c) { return kCheckDefs[static_cast<int>(c)].name; }
const char* check_rule(Check c) { return kCheckDefs[static_cast<int>(c)].rule; }

Check check_named(const std::string& name) {
  for (int c = 0; c < kChecks; ++c)
    if (name == kCheckDefs[c].name) return static_cast<Check>(c);
  return Check::kCount;
}

QcResult quality_control(const WeatherSeries& s, const Station& st, const QcChecks& checks) {
  QcResult q;
  const std::size_t n = s.days.size();
  std::vector<std::vector<Flag>> per_day(n);
  auto flag = [&](std::size_t i, Check c, double value, double limit, const char* unit) {
    if (!checks(c)) return;
    for (const Flag& f : per_day[i])
      if (f.check == c) return;
    per_day[i].push_back(Flag{i, c, value, limit, unit});
  };
  const double lat_rad = st.latitude_deg * 3.14159265358979323846 / 180.0;
  // The clear-sky radiation of the station depends on the day of the year
  // alone: each day's computed once.
  AscePlaceDays place;
  for (std::size_t i = 0; i < n; ++i) {
    const WeatherDay& d = s.days[i];
    const bool temps = !d.lacks(Quantity::Tmax) && !d.lacks(Quantity::Tmin);
    if (temps && d.tmax_c < d.tmin_c) flag(i, Check::TmaxBelowTmin, d.tmax_c, d.tmin_c, "C");
    if (!s.weather) continue;
    const bool ea_known = has_ea(s, d);
    if (!d.lacks(Quantity::Rs)) {
      AsceDay a;
      a.elevation_m = st.elevation_m;
      a.latitude_rad = lat_rad;
      a.doy = d.doy;
      // The full form needs the day's vapour pressure; without it, the simple
      // one, which depends on the place and the day of the year alone.
      double rso = place.of(a).rso;
      if (st.full_clear_sky && ea_known) {
        a.clear_sky = ClearSky::Full;
        a.ea_kpa = d.ea_kpa;
        rso = asce_terms(a, place.of(a)).rso;
      }
      if (d.rs_mj > kRsoMargin * rso) flag(i, Check::RsAboveRso, d.rs_mj, kRsoMargin * rso, "MJ/m2");
    }
    switch (s.humidity[0]) {
      case Quantity::Tdew:
        if (!d.lacks(Quantity::Tdew) && !d.lacks(Quantity::Tmax) && d.humidity[0] > d.tmax_c)
          flag(i, Check::TdewAboveTmax, d.humidity[0], d.tmax_c, "C");
        break;
      case Quantity::Ea:
        if (!d.lacks(Quantity::Ea) && !d.lacks(Quantity::Tmax) && d.ea_kpa > saturation_vapour_pressure(d.tmax_c))
          flag(i, Check::EaAboveEs, d.ea_kpa, saturation_vapour_pressure(d.tmax_c), "kPa");
        break;
      case Quantity::RhMax:
        for (int k = 0; k < 2; ++k)
          if (!d.lacks(k == 0 ? Quantity::RhMax : Quantity::RhMin) && d.humidity[k] > 100.0)
            flag(i, Check::RhAbove100, d.humidity[k], 100.0, "%");
        break;
      default: break;
    }
    if (ea_known && temps) {
      const double es = (saturation_vapour_pressure(d.tmax_c) + saturation_vapour_pressure(d.tmin_c)) / 2.0;
      if (d.ea_kpa > es) flag(i, Check::HumidityAboveSaturation, d.ea_kpa, es, "kPa");
    }
  }
  // Flat-lined sensors: runs of consecutive calendar days with one value.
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
      std::size_t start = 0;
      for (std::size_t i = 1; i <= n; ++i) {
        const bool continues = i < n && !s.days[i].lacks(se.q) && !s.days[start].lacks(se.q) && follows[i] &&
                               se.get(s.days[i]) == se.get(s.days[start]);
        if (continues) continue;
        const std::size_t len = i - start;
        // A run long enough is a stuck sensor unless it is all saturation.
        if (len >= static_cast<std::size_t>(kFlatDays) && !s.days[start].lacks(se.q)) {
          bool at_saturation = true;
          for (std::size_t k = start; k < i && at_saturation; ++k)
            at_saturation = saturated(se.q, s.days[k], se.get(s.days[k]));
          if (!at_saturation)
            for (std::size_t k = start; k < i; ++k)
              flag(k, se.check, se.get(s.days[k]), static_cast<double>(len), se.unit);
        }
        start = i;
      }
    }
  }
  q.flagged.assign(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    if (per_day[i].empty()) continue;
    q.flagged[i] = true;
    ++q.flagged_days;
    for (const Flag& f : per_day[i]) {
      ++q.count[static_cast<int>(f.check)][s.days[i].date.month - 1];
      q.flags.push_back(f);
    }
  }
  return q;
}

std::string qc_report_csv(const WeatherSeries& s, const QcResult& q) {
  std::string o = "date,line,check,value,limit,unit\n";
  char buf[160];
  for (const Flag& f : q.flags) {
    const WeatherDay& d = s.days[f.day];
    const bool flat = f.check == Check::FlatRs || f.check == Check::FlatWind || f.check == Check::FlatHumidity;
    // For a flat run the limit column gives the run's length in days.
    std::snprintf(buf, sizeof buf, flat ? "%s,%d,%s,%.3f,%.0f,%s\n" : "%s,%d,%s,%.3f,%.3f,%s\n",
                  date_text(d.date).c_str(), d.line, check_name(f.check), f.value, f.limit, f.unit);
    o += buf;
  }
  return o;
}

}  // namespace hgrvet::calibrate
