// hgrvet's daily input file from a weather series, the one road of
// hgrvet-convert and hgrvet-calibrate --export-daily: the whole calendar years
// of the series, every day of them with its temperatures (and precipitation
// when the file has that column). A run of at most N consecutive days that lack
// a value (an absent day or a missing cell) is filled (--fill N) only with
// what can be inferred: the maximum and minimum temperatures by linear
// interpolation between the days on either side; an average temperature as
// the midpoint of that day's maximum and minimum, never interpolated; the
// precipitation never, a day without it is written 0.00 and listed as not
// measured. The fit never uses filled days, they exist only in the file
// written. Filling is for short gaps only: N is at most a week, and a longer
// gap (or one at the start or end of the years, with no day on that side) is
// refused naming its dates and the whole years that have no such gap, because
// a straight line drawn across a month is not that month's weather. Every day
// that cannot be written is found, grouped by kind (faults.h), before the read
// fails.
#pragma once
#include <string>
#include <vector>

#include "kit/cli/tool.h"
#include "kit/hgrvet/hgrvet_files.h"
#include "kit/hgrvet/station.h"
#include "kit/weather/columns.h"
#include "kit/weather/faults.h"
#include "kit/weather/weather.h"

namespace hgrvet::kit {

// The longest run of days --fill fills.
constexpr int kMaxFillDays = 7;
// --fill N as every program reads it: 0..kMaxFillDays, 0 (nothing filled)
// when it is not given; anything else is a usage error naming the range.
int fill_option(const Args& a);

// How a value of the daily file was filled.
enum class Filled : int { Interpolated, Midpoint, NotMeasured };
const char* filled_text(Filled how);  // "interpolated", "midpoint of max and min", "not measured: 0.00"

struct FilledDay {
  Date date;
  int line = 0;                      // the day's CSV line; 0 when it had no row
  std::vector<Quantity> quantities;  // the values filled
  std::vector<Filled> how;           // and how, one for each
  bool absent() const { return line == 0; }
};

// "2019-07-02 (line 184): tmax_f interpolated, precip_in not measured: 0.00"
std::string filled_day_text(const FilledDay& f, const Columns& cols);

struct DailyExport {
  int first = 0, last = 0;  // the years written
  std::string text;         // the file
  std::vector<WrittenDay> records;  // its daily records as hgrvet's READ of each line stores them, in order
  std::size_t days = 0;
  std::vector<FilledDay> filled;
  std::vector<std::pair<Date, Date>> left_out;  // days of the series outside the whole years, as spans
};

// The file for station `st`; `max_fill` 0 fills nothing. Throws Failure when
// the series covers no whole calendar year (naming each partial year and the
// days it lacks), or with one line per kind of day that cannot be written:
// absent days and missing values (with the --fill that would fill a short
// gap, and for a longer one the whole years without such a gap), and a
// maximum below the minimum (which ends hgrvet's run). `without` ends the
// mend of a year or gap that cannot be written when the run can do without
// the daily file ("; or leave out --export-daily ..."); empty when the daily
// file is what the run makes.
DailyExport export_daily(const Station& st, const WeatherSeries& s, const Columns& cols, int max_fill,
                         const std::string& without = {});
// The same, the faults gathered in `faults` (with those of the reading) and
// no file made when there are any; a series without a whole year is one of
// them.
DailyExport export_daily(const Station& st, const WeatherSeries& s, const Columns& cols, int max_fill, Faults* faults,
                         const std::string& without = {});
// The same for a series whose days the caller needs no more (its other
// fields stay): they are let go once the whole years' days are taken from
// them, so that the file is made beside one copy of the days, not two.
DailyExport export_daily_from(const Station& st, WeatherSeries* s, const Columns& cols, int max_fill, Faults* faults);
DailyExport export_daily_from(const Station& st, DailySeries* s, const Columns& cols, int max_fill, Faults* faults);

}  // namespace hgrvet::kit
