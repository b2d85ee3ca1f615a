// Whether a month's fitted coefficient looks like a station's. Hargreaves'
// 1985 equation follows Penman-type reference ET within about 25 % on monthly
// totals in most climates, and less well in humid or windy months. Among real
// records the ratio reaches 1.6 for ETos and 2.5 for ETrs in a windy Colorado
// January (CoAgMET Holyoke, from the network's own ASCE values) and falls to
// 0.79 for ETos in a Nevada October (AgriMet Fallon); the tall reference ETrs
// runs about 1.3 to 1.6 times the short one. The range taken lies a factor of
// 1.6 to 2.6 beyond those: 0.3 to 3.0 for ETos, 0.3 to 4.0 for ETrs. A unit
// mistake lands far outside it (an average temperature in degrees C under a
// tavg_f header gives 3 to 15; reference ET in inches under an _mm header
// 0.03), and a coefficient of 10 or more cannot be written at all.
#pragma once
#include <vector>

#include "kit/hgrvet/station.h"
#include "kit/weather/columns.h"
#include "kit/weather/plausibility.h"
#include "kit/weather/weather.h"
#include "tools/calibrate/fit.h"

namespace hgrvet::calibrate {

// The tool is written in the kit's terms: its failures, options, files and weather.
using namespace kit;

// Lowest and highest plausible coefficient, by reference (ETos, ETrs).
inline constexpr double kPlausibleCoefficient[kReferences][2] = {{0.3, 3.0}, {0.3, 4.0}};

// The months (with at least `min_days` usable days, as the fit needs) whose
// ratio of sums lies outside the range, one finding per reference. For the
// month farthest outside, the month is fitted again with each input moved by
// a stated step (wind, humidity and radiation +10 % where ASCE ET is
// computed, the reference ET column +10 % where it is given, the average
// temperature of hgrvet's daily file +1 C) and the inputs are named in the
// order of their effect on the coefficient, the first with its likely mend.
// `days` are the fit's days, one for each day of the series; `rs_factor` is
// quality control's correction of Rs, as the fit used it.
std::vector<Implausible> implausible_coefficients(const WeatherSeries& series, const Columns& cols, const Station& st,
                                                  double rs_factor, const std::vector<FitDay>& days, int min_days);

}  // namespace hgrvet::calibrate
