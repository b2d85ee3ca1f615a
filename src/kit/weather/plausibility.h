// Whether a station's data look like what their columns say they are. Each
// daily value is checked against its physical limits as it is read; a column
// labelled with the wrong unit passes those limits day by day, yet its
// months do not: degrees C under a tmax_f header give a July of 30 F
// maxima, MJ/m2 under rs_langley a sky 24 times darker than a clear one.
// These checks look at the months and years and name the likely mend.
//
// The bounds are those of plausible_limits.h:
//   tmax     the warmest month's mean maximum below 10 C (50 F) or above
//            55 C (131 F; an F column's finding names 130 F)
//   tavg     a month whose mean average lies more than 3 C below its mean
//            minimum or above its mean maximum
//   rs       a month whose mean Rs/Rso is below 0.3 or above 1.1
//   tdew     under an F header, no month's mean dew point above 0 C and a
//            month's 20 C below its mean minimum; a month's above its mean
//            maximum
//   rh       relative humidity never above 1.5 % (fractions)
//   precip   a year above the wettest stations' 12,000 mm
//   etos     a year whose ETos is outside 400 to 3,000 mm (computed: the
//            weather columns; given: its own column and unit)
//   codes    numbers of the default --missing list read as data
#pragma once
#include <string>
#include <vector>

#include "kit/hgrvet/station.h"
#include "kit/weather/columns.h"
#include "kit/weather/weather.h"

namespace hgrvet::kit {

struct Implausible {
  std::string place;  // FILE:LINE:COL: NAME of the column's header
  std::string what;   // what does not look right, with its numbers
  std::string mend;   // the likely mend
  std::string line() const { return place + ": " + what + "; " + mend; }
};

// The month checks of the series' temperature and radiation columns. A month
// counts when it holds at least 10 days with a value.
std::vector<Implausible> implausible_columns(const WeatherSeries& s, const Columns& cols, const Station& st);
std::vector<Implausible> implausible_columns(const DailySeries& s, const Columns& cols, const Station& st);

// The year check, for a year of at least 330 days with an ASCE ETos
// (`etos_mm[i]` for day i of the series; a negative value: none that day).
std::vector<Implausible> implausible_years(const WeatherSeries& s, const Columns& cols,
                                           const std::vector<double>& etos_mm);

// "400 to 3,000": the yearly ETos in mm the year check takes as plausible, as
// its findings and the help texts write it.
std::string etos_year_range();

// The refusal of a run on implausible data, one line each, or nothing when
// the list is empty. With --accept-implausible they are notes instead, for
// standard error, and the run goes on.
// The notes are "PROGRAM: note: LINE (accepted)" lines.
void refuse_implausible(const std::vector<Implausible>& found, bool accepted, const char* program, std::string* notes);

}  // namespace hgrvet::kit
