// Quality control of daily weather before reference ET is trusted, after the
// data-integrity guidance of ASCE-EWRI 2005, Appendix D: correct what a
// careful engineer corrects, drop only what cannot be used. Each finding is a
// correction (the day stays in the fit with the value corrected) or a drop
// (the day is left out of the fit unless the user keeps flagged days).
//
// Corrected:
//   rh_above_100     relative humidity (maximum or minimum) above 100 % up to
//                    kRhOvershoot (103 %), a normal sensor overshoot: taken as 100 %
//   humidity_above_saturation
//                    ea above the day's es (a dew point above the mean
//                    temperature, but not above tmax): the ASCE computation
//                    counts the negative deficit as zero
//   rs_reads_high    the station's clear-day envelope of Rs/Rso is above
//                    kRsEnvelopeHigh (1.10): the pyranometer reads high, and
//                    every day's Rs is multiplied by 1 / envelope
// Dropped:
//   rh_above_100     relative humidity above kRhOvershoot: a gross error
//   rs_above_rso     Rs/Rso above kRsSpike (1.10) x the station's clear-day
//                    envelope (after its correction; at least 1)
//   tdew_above_tmax  dew point above the maximum temperature
//   ea_above_es      actual vapour pressure above e°(tmax)
//   tmax_below_tmin  maximum temperature below the minimum
//   flat_rs, flat_wind, flat_humidity
//                    a run of one value that the sensor's own habit cannot
//                    explain (a stuck sensor); every day of the run is dropped.
//                    A series with at least kFlatJudgePairs pairs of days in a
//                    row, outside the run, tells its habit: the share p of
//                    those pairs whose value changes, at the column's own
//                    resolution. A run of L days is stuck when a series of
//                    that many pairs would hold it by chance less than once
//                    in a hundred times (pairs x (1 - p)^(L-1) < kFlatChance),
//                    and L >= kFlatDays. Runs at the sensor's own extremes are
//                    weather: humidity at or above the column's 95th
//                    percentile (saturation as that sensor reads it), wind at
//                    or below its 5th (calm, the lowest speed it reports).
//                    A shorter series cannot tell: kFlatDays in a row are
//                    stuck, unless they are saturation (RH 100 %, or a dew
//                    point at the day's minimum temperature), which is
//                    humid nights at any length.
#pragma once
#include <string>
#include <vector>

#include "kit/hgrvet/station.h"
#include "kit/weather/weather.h"

namespace hgrvet::calibrate {

// The tool is written in the kit's terms: its failures, options, files and weather.
using namespace kit;

enum class Check : int {
  RsAboveRso,
  RsReadsHigh,
  TdewAboveTmax,
  EaAboveEs,
  RhAbove100,
  TmaxBelowTmin,
  FlatRs,
  FlatWind,
  FlatHumidity,
  HumidityAboveSaturation,
  kCount
};
constexpr int kChecks = static_cast<int>(Check::kCount);

// What a finding does with its day.
enum class Action : int { Corrected, Dropped };
constexpr int kActions = 2;
const char* action_name(Action a);  // "corrected", "dropped"

constexpr double kRhOvershoot = 103.0;    // RH up to this is a sensor's overshoot, capped at 100 %
constexpr double kRsEnvelopeHigh = 1.10;  // a clear-day envelope above this: the pyranometer reads high
constexpr double kRsSpike = 1.10;         // a day this far above the envelope is a gross error
constexpr int kRsEnvelopeTop = 3;         // the clearest days of a month that make its envelope
constexpr int kRsEnvelopeMonthDays = 15;  // days with Rs a month needs to give an envelope
constexpr int kFlatDays = 5;              // the shortest run of one value that can be a stuck sensor
constexpr int kFlatJudgePairs = 30;       // pairs of days that tell a sensor's habit
constexpr double kFlatChance = 0.01;      // a run rarer than this by chance is a stuck sensor

const char* check_name(Check c);   // "rs_above_rso"
const char* check_rule(Check c, Action a);  // "Rs/Rso > 1.10 x the clear-day envelope", for the report
// The check of that name (as --qc-skip and the --qc-report file spell it), or
// Check::kCount.
Check check_named(const std::string& name);

// The checks that are run: every one unless turned off.
struct QcChecks {
  bool on[kChecks];
  QcChecks() {
    for (bool& b : on) b = true;
  }
  bool operator()(Check c) const { return on[static_cast<int>(c)]; }
};

struct Flag {
  std::size_t day = 0;  // index into WeatherSeries::days
  Check check = Check::kCount;
  Action action = Action::Dropped;
  double value = 0;      // the value found, in working units
  double limit = 0;      // what it was compared with (for a flat run: its length in days)
  double corrected = 0;  // Action::Corrected: the value used instead
  const char* unit = "";
};

struct QcResult {
  std::vector<Flag> flags;          // in the order of the days, then of the checks
  std::vector<bool> flagged;        // per day: dropped
  int count[kChecks][kActions][12] = {};  // findings per check, action and month
  int flagged_days = 0;             // days dropped
  int corrected_days = 0;           // days kept with a value corrected
  // The station's clear-day envelope of Rs/Rso: the median over the months of
  // the mean of each month's clearest days; 0 when no month has enough days.
  double rs_envelope = 0;
  int rs_envelope_months = 0;
  double rs_factor = 1;             // every day's Rs is multiplied by this (rs_reads_high)
};

// Run every check that is on and that the series' columns allow.
QcResult quality_control(const WeatherSeries& s, const Station& st, const QcChecks& checks = QcChecks());

// The --qc-report file: one line per finding, day and check.
std::string qc_report_csv(const WeatherSeries& s, const QcResult& q);

}  // namespace hgrvet::calibrate
