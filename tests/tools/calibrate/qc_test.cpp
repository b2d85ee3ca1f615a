// The quality checks on daily weather: each check at its threshold, and the
// runs of a flat-lined sensor, broken by an absent day or a missing value.
#include "tools/calibrate/qc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "kit/weather/asce.h"

namespace hgrvet::calibrate {
namespace {

Station station() {
  Station st;
  st.lat[0] = 40;
  st.latitude_deg = 40.0;
  st.elevation_m = 500;
  return st;
}

QcResult qc_of(const std::string& csv) {
  const CsvTable t = parse_csv(csv, "w.csv");
  return quality_control(read_weather(t, map_columns(t)), station());
}

// The findings on the single day of each file: the check's name, with
// " corrected" for a day kept with a value corrected.
std::vector<std::string> checks_of(const std::string& csv) {
  std::vector<std::string> v;
  for (const Flag& f : qc_of(csv).flags)
    v.push_back(std::string(check_name(f.check)) + (f.action == Action::Corrected ? " corrected" : ""));
  return v;
}

// 1 July at 40 N, 500 m: the clear-sky Rso of eq. 19.
double rso_1_july() {
  AsceDay a;
  a.latitude_rad = 40.0 * 3.14159265358979323846 / 180.0;
  a.elevation_m = 500;
  a.doy = 182;
  return asce_terms(a).rso;
}

// Without a month of Rs there is no clear-day envelope: a day is judged
// against 1.10 x Rso itself.
TEST(QcTest, EachCheckAtItsThreshold) {
  const double limit = 1.10 * rso_1_july();
  char rs_below[32], rs_above[32];
  std::snprintf(rs_below, sizeof rs_below, "%.4f", limit - 0.001);
  std::snprintf(rs_above, sizeof rs_above, "%.4f", limit + 0.001);
  using V = std::vector<std::string>;
  struct Case {
    std::string header, row;
    V checks;
  } const cases[] = {
      {"tdew_c,rs_mj,wind_ms", std::string("15,") + rs_below + ",2", V{}},
      {"tdew_c,rs_mj,wind_ms", std::string("15,") + rs_above + ",2", V{"rs_above_rso"}},
      // The day's es at 30 and 15 C is (4.2455 + 1.7057) / 2 = 2.9756 kPa,
      // e° of a dew point of 23.95 C: above it the humidity is above saturation.
      {"tdew_c,rs_mj,wind_ms", "23.9,20,2", V{}},  // e° 2.966 kPa
      {"tdew_c,rs_mj,wind_ms", "24,20,2", V{"humidity_above_saturation corrected"}},  // e° 2.984 kPa
      {"ea_kpa,rs_mj,wind_ms", "2.97,20,2", V{}},
      {"ea_kpa,rs_mj,wind_ms", "2.98,20,2", V{"humidity_above_saturation corrected"}},
      // A dew point at or above tmax, and ea at or above es(tmax), are above
      // the day's saturation as well.
      {"tdew_c,rs_mj,wind_ms", "30,20,2", V{"humidity_above_saturation corrected"}},  // dew point equal to tmax
      {"tdew_c,rs_mj,wind_ms", "30.1,20,2", V{"tdew_above_tmax", "humidity_above_saturation corrected"}},
      {"ea_kpa,rs_mj,wind_ms", "4.24,20,2", V{"humidity_above_saturation corrected"}},  // es(30 C) = 4.2455 kPa
      {"ea_kpa,rs_mj,wind_ms", "4.25,20,2", V{"ea_above_es", "humidity_above_saturation corrected"}},
      {"rhmax_pct,rhmin_pct,rs_mj,wind_ms", "100,30,20,2", V{}},
      // Up to 103 % a sensor's overshoot, capped at 100 %; above, a gross error.
      {"rhmax_pct,rhmin_pct,rs_mj,wind_ms", "100.5,30,20,2", V{"rh_above_100 corrected"}},
      {"rhmax_pct,rhmin_pct,rs_mj,wind_ms", "103,30,20,2", V{"rh_above_100 corrected"}},
      {"rhmax_pct,rhmin_pct,rs_mj,wind_ms", "103.1,30,20,2", V{"rh_above_100"}},
      {"rhmax_pct,rhmin_pct,rs_mj,wind_ms", "90,101,20,2", V{"rh_above_100 corrected"}},
      {"rhmax_pct,rhmin_pct,rs_mj,wind_ms", "104,101,20,2", V{"rh_above_100 corrected", "rh_above_100"}},
      {"etos_mm,etrs_mm", "5,7", V{}},  // no weather columns: only the temperature check applies
  };
  for (const Case& c : cases)
    EXPECT_EQ(checks_of("date,tmax_c,tmin_c," + c.header + "\n2019-07-01,30,15," + c.row + "\n"), c.checks) << c.row;
  EXPECT_EQ(checks_of("date,tmax_c,tmin_c,etos_mm,etrs_mm\n2019-07-01,14.9,15,5,7\n"), V{"tmax_below_tmin"});
  // A high Rs and a dew point above tmax (so above saturation): all three
  // counted, one day flagged (dropped).
  const QcResult q =
      qc_of("date,tmax_c,tmin_c,tdew_c,rs_mj,wind_ms\n2019-07-01,30,15,31," + std::string(rs_above) + ",2\n");
  EXPECT_EQ(q.flags.size(), 3u);
  EXPECT_EQ(q.flagged_days, 1);
  constexpr int kDropped = static_cast<int>(Action::Dropped), kCorrected = static_cast<int>(Action::Corrected);
  EXPECT_EQ(q.count[static_cast<int>(Check::RsAboveRso)][kDropped][6], 1);
  EXPECT_EQ(q.count[static_cast<int>(Check::TdewAboveTmax)][kDropped][6], 1);
  EXPECT_EQ(q.count[static_cast<int>(Check::HumidityAboveSaturation)][kCorrected][6], 1);
  EXPECT_EQ(q.corrected_days, 0);  // the day is dropped
}

// Runs of one wind value: four days pass, five are flagged (every day of the
// run), and an absent day or a missing value ends a run.
TEST(QcTest, FlatLinedSensors) {
  auto flat_days = [](const std::vector<std::string>& winds, const std::vector<int>& skip_days = {}) {
    std::string csv = "date,tmax_c,tmin_c,tdew_c,rs_mj,wind_ms\n";
    int day = 1;
    for (std::size_t i = 0; i < winds.size(); ++i, ++day) {
      for (int s : skip_days) day += s == day;
      char buf[96];
      std::snprintf(buf, sizeof buf, "2019-07-%02d,30,15,%d,%d,%s\n", day, 10 + static_cast<int>(i), 20 + static_cast<int>(i),
                    winds[i].c_str());
      csv += buf;
    }
    const CsvTable t = parse_csv(csv, "w.csv");
    const WeatherSeries s = read_weather(t, map_columns(t));
    std::vector<int> v;
    for (const Flag& f : quality_control(s, station()).flags) {
      EXPECT_EQ(f.check, Check::FlatWind);
      v.push_back(s.days[f.day].date.day);
    }
    return v;
  };
  using D = std::vector<int>;
  EXPECT_EQ(flat_days({"2", "3", "3", "3", "3", "2"}), D{});
  EXPECT_EQ(flat_days({"2", "3", "3", "3", "3", "3", "2"}), (D{2, 3, 4, 5, 6}));
  EXPECT_EQ(flat_days({"3", "3", "3.0", "3", "3"}), (D{1, 2, 3, 4, 5}));  // the same value, however written
  EXPECT_EQ(flat_days({"3", "3", "NA", "3", "3", "3"}), D{});
  EXPECT_EQ(flat_days({"3", "3", "3", "3", "3"}, {3}), D{});  // 3 July absent
  // Humidity: a dew point stuck at one value.
  std::string csv = "date,tmax_c,tmin_c,tdew_c,rs_mj,wind_ms\n";
  for (int d = 1; d <= 5; ++d) csv += "2019-07-0" + std::to_string(d) + ",30,15,12.5," + std::to_string(18 + d) + "," + std::to_string(d) + "\n";
  const QcResult q = qc_of(csv);
  ASSERT_EQ(q.flags.size(), 5u);
  EXPECT_EQ(q.flags[0].check, Check::FlatHumidity);
  EXPECT_EQ(q.count[static_cast<int>(Check::FlatHumidity)][static_cast<int>(Action::Dropped)][6], 5);
}

// Humid nights are saturation, not a stuck sensor: RHmax at 100 % or a dew
// point at the day's minimum, however many nights in a row, is not a flat
// line; the same run at 85 %, or a dew point stuck below the minimum, is.
TEST(QcTest, SaturationIsNoFlatLine) {
  const auto flat_humidity_days = [](const std::string& header, const std::string& humidity) {
    std::string csv = "date,tmax_c,tmin_c," + header + ",rs_mj,wind_ms\n";
    for (int d = 1; d <= 6; ++d)
      csv += "2019-07-0" + std::to_string(d) + ",30,15," + humidity + "," + std::to_string(18 + d) + "," +
             std::to_string(d) + "\n";
    int n = 0;
    for (const Flag& f : qc_of(csv).flags) n += f.check == Check::FlatHumidity;
    return n;
  };
  EXPECT_EQ(flat_humidity_days("rhmax_pct,rhmin_pct", "100,30"), 6);  // RHmin 30 % six days: stuck
  const auto rhmin_varying = [](int rhmax) {
    std::string csv = "date,tmax_c,tmin_c,rhmax_pct,rhmin_pct,rs_mj,wind_ms\n";
    for (int d = 1; d <= 6; ++d)
      csv += "2019-07-0" + std::to_string(d) + ",30,15," + std::to_string(rhmax) + "," + std::to_string(30 + d) + "," +
             std::to_string(18 + d) + "," + std::to_string(d) + "\n";
    return qc_of(csv).flags.size();
  };
  EXPECT_EQ(rhmin_varying(100), 0u);  // RHmax 100 % six nights in a row
  EXPECT_EQ(rhmin_varying(85), 6u);   // RHmax 85 % six nights in a row: stuck
  EXPECT_EQ(flat_humidity_days("tdew_c", "15"), 0);  // the dew point at tmin
  EXPECT_EQ(flat_humidity_days("tdew_c", "14.5"), 6);
}

// --qc-skip turns single checks off: the flat wind run and the high Rs of
// one file, each check off in turn, leave only the other.
TEST(QcTest, ChecksTurnedOffOneByOne) {
  std::string csv = "date,tmax_c,tmin_c,tdew_c,rs_mj,wind_ms\n";
  for (int d = 1; d <= 5; ++d)
    csv += "2019-07-0" + std::to_string(d) + ",30,15," + std::to_string(d) + "," + (d == 1 ? "40" : "20") + ",3\n";
  const CsvTable t = parse_csv(csv, "w.csv");
  const WeatherSeries s = read_weather(t, map_columns(t));
  const auto checks_with = [&](Check off) {
    QcChecks on;
    if (off != Check::kCount) on.on[static_cast<int>(off)] = false;
    std::vector<std::string> v;
    for (const Flag& f : quality_control(s, station(), on).flags) v.push_back(check_name(f.check));
    return v;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(checks_with(Check::kCount), (V{"rs_above_rso", "flat_wind", "flat_wind", "flat_wind", "flat_wind", "flat_wind"}));
  EXPECT_EQ(checks_with(Check::FlatWind), V{"rs_above_rso"});
  EXPECT_EQ(checks_with(Check::RsAboveRso), (V{"flat_wind", "flat_wind", "flat_wind", "flat_wind", "flat_wind"}));
  for (int c = 0; c < kChecks; ++c) EXPECT_EQ(check_named(check_name(static_cast<Check>(c))), static_cast<Check>(c));
  EXPECT_EQ(check_named("flat"), Check::kCount);
}

}  // namespace
}  // namespace hgrvet::calibrate

namespace hgrvet::calibrate {
namespace {

// A series of `n` days from 1 January 2019 at 40 N, 500 m, each row's
// weather cells from `cells(i)` under the header after the temperatures.
WeatherSeries series_of(int n, const std::string& header, const std::function<std::string(int)>& cells) {
  std::string csv = "date,tmax_c,tmin_c," + header + "\n";
  Date d{2019, 1, 1};
  for (int i = 0; i < n; ++i, d = next_day(d)) csv += date_text(d) + ",10,0," + cells(i) + "\n";
  const CsvTable t = parse_csv(csv, "w.csv");
  return read_weather(t, map_columns(t));
}

// The days (0-based) with a finding of the check and action.
std::vector<int> days_with(const QcResult& q, Check c, Action a = Action::Dropped) {
  std::vector<int> v;
  for (const Flag& f : q.flags)
    if (f.check == c && f.action == a) v.push_back(static_cast<int>(f.day));
  return v;
}

std::string fixed(double v, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Rs judged against the station's own clear-day envelope: clear days at
// 1.05 x Rso (as at a dry station) are kept, a day above 1.10 x the envelope
// is dropped; the same pyranometer reading 20 % high is corrected by
// 1 / envelope on every day, and the same day, and only it, is dropped.
TEST(QcTest, RsAgainstTheClearDayEnvelope) {
  const Station st = station();
  // Rso of eq. 19 on each day of the year at the station.
  const auto rso = [&](int doy) {
    AsceDay a;
    a.latitude_rad = st.latitude_deg * 3.14159265358979323846 / 180.0;
    a.elevation_m = st.elevation_m;
    a.doy = doy;
    return asce_terms(a).rso;
  };
  // 90 days: every tenth day clear (1.05), and in February one day at 1.16 x
  // Rso and one at 1.15; January and March give the median envelope.
  const auto ratio = [](int i) { return i == 44 ? 1.16 : i == 50 ? 1.15 : i % 10 == 0 ? 1.05 : 0.5 + 0.03 * (i % 11); };
  const auto run = [&](double scale) {
    return series_of(90, "tdew_c,rs_mj,wind_ms", [&](int i) {
      return fixed(-5 - 0.1 * (i % 17), 1) + "," + fixed(scale * ratio(i) * rso(i + 1), 4) + "," +
             fixed(1 + 0.1 * (i % 23), 1);
    });
  };
  const WeatherSeries good = run(1.0);
  const QcResult q = quality_control(good, st);
  EXPECT_NEAR(q.rs_envelope, 1.05, 1e-4);
  EXPECT_EQ(q.rs_envelope_months, 3);
  EXPECT_EQ(q.rs_factor, 1.0);
  EXPECT_EQ(days_with(q, Check::RsAboveRso), std::vector<int>{44});
  EXPECT_EQ(days_with(q, Check::RsReadsHigh, Action::Corrected), std::vector<int>{});
  EXPECT_EQ(q.flagged_days, 1);

  const WeatherSeries high = run(1.2);
  const QcResult h = quality_control(high, st);
  EXPECT_NEAR(h.rs_envelope, 1.26, 1e-4);
  EXPECT_NEAR(h.rs_factor, 1 / 1.26, 1e-6);
  EXPECT_EQ(days_with(h, Check::RsReadsHigh, Action::Corrected).size(), 90u);
  EXPECT_EQ(days_with(h, Check::RsAboveRso), std::vector<int>{44});
  EXPECT_EQ(h.corrected_days, 89);
  for (const Flag& f : h.flags) {
    if (f.check != Check::RsReadsHigh) continue;
    EXPECT_NEAR(f.corrected, f.value / 1.26, 1e-4);
  }
  // Turned off, the pyranometer is taken as it reads, and its clear days
  // stay within 1.10 x their own envelope.
  QcChecks no_correction;
  no_correction.on[static_cast<int>(Check::RsReadsHigh)] = false;
  const QcResult raw = quality_control(high, st, no_correction);
  EXPECT_EQ(raw.rs_factor, 1.0);
  EXPECT_EQ(days_with(raw, Check::RsAboveRso), std::vector<int>{44});
}

// A run of equal values is a stuck sensor only when the sensor otherwise
// changes at that resolution. Whole-number wind that holds each value two
// days (it changes on half the pairs of days, p = 0.5): over its 119 pairs
// a run of L days is stuck when 119 x 0.5^(L-1) < 0.01, from L = 15 on.
// A sensor that changes every day is stuck after 5 equal days; runs at the
// lowest speed it reports (calm) and a humidity sensor at its own
// saturation reading (97 % or more here) are weather at any length.
TEST(QcTest, StuckOnlyAgainstTheSensorsHabit) {
  const Station st = station();
  // Wind 1,1,2,2,3,3,4,4,... with a run of `len` days at `value` from day 40.
  const auto wind = [](int len, int value) {
    return [len, value](int i) {
      if (i >= 40 && i < 40 + len) return std::to_string(value);
      const int k = i < 40 ? i : i - len + 40;  // the pattern goes on after the run, from day 40's place
      return std::to_string(1 + (k / 2) % 4);
    };
  };
  const auto stuck_wind = [&](const std::function<std::string(int)>& w) {
    const WeatherSeries s = series_of(120, "tdew_c,rs_mj,wind_ms", [&](int i) {
      return fixed(-5 - 0.1 * (i % 17), 1) + "," + fixed(3 + 0.31 * (i % 13), 2) + "," + w(i);
    });
    return days_with(quality_control(s, st), Check::FlatWind).size();
  };
  // The rule by hand for the series with its run: p over the pairs outside it.
  const auto by_rule = [&](int len, int value) {
    int pairs = 0, changes = 0;
    for (int i = 1; i < 120; ++i) {
      ++pairs;
      changes += wind(len, value)(i) != wind(len, value)(i - 1);
    }
    const double p = static_cast<double>(changes) / (pairs - (len - 1));
    return pairs * std::pow(1 - p, len - 1) < 0.01;
  };
  EXPECT_FALSE(by_rule(14, 3));
  EXPECT_TRUE(by_rule(15, 3));
  EXPECT_EQ(stuck_wind(wind(14, 3)), 0u);
  EXPECT_EQ(stuck_wind(wind(15, 3)), 15u);
  EXPECT_EQ(stuck_wind(wind(30, 1)), 0u);  // calm: the lowest speed the sensor reports
  // A sensor that changes every day: five equal days are stuck, four are not.
  const auto fine = [](int len) {
    return [len](int i) { return i >= 40 && i < 40 + len ? std::string("2.55") : fixed(1 + 0.01 * (i % 97), 2); };
  };
  EXPECT_EQ(stuck_wind(fine(4)), 0u);
  EXPECT_EQ(stuck_wind(fine(5)), 5u);

  // Humid spells: RHmax in whole per cent, 97 to 99 on a fifth of the days,
  // with runs of six days at 98; RHmin varies. 98 is at or above the
  // column's 95th percentile: saturation as this sensor reads it.
  const WeatherSeries humid = series_of(120, "rhmax_pct,rhmin_pct,rs_mj,wind_ms", [&](int i) {
    const int rhmax = i % 20 < 6 ? 98 : i % 20 < 8 ? 97 + i % 3 : 80 + i % 7;
    return std::to_string(rhmax) + "," + std::to_string(30 + i % 29) + "," + fixed(3 + 0.31 * (i % 13), 2) + "," +
           fixed(1 + 0.01 * (i % 97), 2);
  });
  EXPECT_EQ(days_with(quality_control(humid, st), Check::FlatHumidity).size(), 0u);
  // The same sensor at 85 % for ten days is stuck: it changes on about 3 of
  // 4 pairs of days, and 119 x 0.25^9 is below 0.01.
  const WeatherSeries stuck = series_of(120, "rhmax_pct,rhmin_pct,rs_mj,wind_ms", [&](int i) {
    const int rhmax = i >= 60 && i < 70 ? 85 : i % 20 < 6 ? 98 : 80 + i % 7;
    return std::to_string(rhmax) + "," + std::to_string(30 + i % 29) + "," + fixed(3 + 0.31 * (i % 13), 2) + "," +
           fixed(1 + 0.01 * (i % 97), 2);
  });
  EXPECT_EQ(days_with(quality_control(stuck, st), Check::FlatHumidity), (std::vector<int>{60, 61, 62, 63, 64, 65, 66, 67, 68, 69}));
}

}  // namespace
}  // namespace hgrvet::calibrate
