// hgrvet's daily input file from a weather series, the one road of
// hgrvet-convert and hgrvet-calibrate --export-daily: the whole calendar years
// of the series, every day of them with its temperatures (and precipitation
// when the file has that column). A run of at most N consecutive days that lack
// a value (an absent day or a missing cell) is filled by linear interpolation
// between the days on either side, each quantity on its own (--fill N); the
// fit never uses filled days, they exist only in the file written. Every day
// that cannot be written is found, grouped by kind (faults.h), before the
// read fails.
#pragma once
#include <string>
#include <vector>

#include "kit/hgrvet/station.h"
#include "kit/weather/columns.h"
#include "kit/weather/faults.h"
#include "kit/weather/weather.h"

namespace hgrvet::kit {

struct FilledDay {
  Date date;
  int line = 0;                      // the day's CSV line; 0 when it had no row
  std::vector<Quantity> quantities;  // the values filled
  bool absent() const { return line == 0; }
};

struct DailyExport {
  int first = 0, last = 0;  // the years written
  std::string text;         // the file
  std::size_t days = 0;
  std::vector<FilledDay> filled;
  std::vector<std::pair<Date, Date>> left_out;  // days of the series outside the whole years, as spans
};

// The file for station `st`; `max_fill` 0 fills nothing. Throws Failure when
// the series covers no whole calendar year, or with one line per kind of day
// that cannot be written: absent days and missing values (with the --fill
// that would fill them), and a maximum below the minimum (which ends hgrvet's
// run).
DailyExport export_daily(const Station& st, const WeatherSeries& s, const Columns& cols, int max_fill);
// The same, the faults gathered in `faults` (with those of the reading) and
// no file made when there are any; a series without a whole year is one of
// them.
DailyExport export_daily(const Station& st, const WeatherSeries& s, const Columns& cols, int max_fill, Faults* faults);

}  // namespace hgrvet::kit
