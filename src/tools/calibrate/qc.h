// Quality control of daily weather before reference ET is trusted (the
// integrity checks of ASCE-EWRI 2005, Appendix D). A day that fails a check is
// flagged and left out of the fit unless the user keeps flagged days.
//
//   rs_above_rso     Rs above 1.03 x the clear-sky Rso of the day (eq. 19:
//                    Rso = (0.75 + 2e-5 z) Ra)
//   tdew_above_tmax  dew point above the maximum temperature
//   ea_above_es      actual vapour pressure above e°(tmax)
//   rh_above_100     relative humidity (maximum or minimum) above 100 %
//   tmax_below_tmin  maximum temperature below the minimum
//   flat_rs, flat_wind, flat_humidity
//                    the same value of Rs, wind or a humidity column on five
//                    or more days in a row (a stuck sensor); every day of the
//                    run is flagged
#pragma once
#include <string>
#include <vector>

#include "kit/hgrvet/station.h"
#include "kit/weather/weather.h"

namespace hgrvet::calibrate {

// The tool is written in the kit's terms: its failures, options, files and weather.
using namespace kit;

enum class Check : int { RsAboveRso, TdewAboveTmax, EaAboveEs, RhAbove100, TmaxBelowTmin, FlatRs, FlatWind, FlatHumidity, kCount };
constexpr int kChecks = static_cast<int>(Check::kCount);
constexpr double kRsoMargin = 1.03;  // Rs may exceed Rso by 3 % (sensor tolerance)
constexpr int kFlatDays = 5;         // days in a row with one value that make a sensor flat-lined

const char* check_name(Check c);   // "rs_above_rso"
const char* check_rule(Check c);   // "Rs > 1.03 x Rso", for the report

struct Flag {
  std::size_t day = 0;  // index into WeatherSeries::days
  Check check = Check::kCount;
  double value = 0;     // the value that failed, in working units
  double limit = 0;     // what it was compared with (for a flat run: its length in days)
  const char* unit = "";
};

struct QcResult {
  std::vector<Flag> flags;          // in the order of the days, then of the checks
  std::vector<bool> flagged;        // per day
  int count[kChecks][12] = {};      // flagged days per check and month
  int flagged_days = 0;
};

// Run every check that the series' columns allow.
QcResult quality_control(const WeatherSeries& s, const Station& st);

// The --qc-report file: one line per flagged day and check.
std::string qc_report_csv(const WeatherSeries& s, const QcResult& q);

}  // namespace hgrvet::calibrate
