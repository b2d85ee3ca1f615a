// Filling the short gaps of a daily series for hgrvet's daily input file,
// which needs every day of its years: a run of at most N consecutive days that
// lack a value (an absent day or a missing cell) is filled by linear
// interpolation between the days on either side, each quantity on its own.
// The fit never uses filled days; they exist only in the exported file.
#pragma once
#include <string>
#include <vector>

#include "kit/weather/columns.h"
#include "kit/weather/weather.h"

namespace hgrvet::kit {

struct FilledDay {
  Date date;
  bool absent = false;              // the day had no row at all
  std::vector<Quantity> quantities;  // the values filled
};

// Every day of the years first..last, the short gaps of the daily file's
// values (temperatures, and precipitation when the file has that column)
// filled. A filled day has line 0 when it had no row. Throws Failure naming
// the quantity, the run and its length when a run is longer than `max_run`
// or reaches the start or end of the years, where there is nothing to
// interpolate from.
WeatherSeries fill_daily_gaps(const WeatherSeries& s, const Columns& cols, int first, int last, int max_run,
                              std::vector<FilledDay>* filled);

}  // namespace hgrvet::kit
