// The hgrvet daily weather input file: name (A28), latitude (3I2), elevation
// and study period, then one list-directed record per day (year, month, day,
// day of year, precipitation in inches, maximum, minimum and average
// temperature in degrees Fahrenheit), every record ending in CR LF.
#pragma once
#include <string>
#include <vector>

#include "kit/hgrvet/station.h"
#include "kit/weather/weather.h"

namespace hgrvet::kit {

// The texts of a day's four REAL fields as they are written, and the REAL
// values hgrvet reads back from them.
struct DailyRecord {
  std::string pcp, tmx, tmn, tav;
  float PCP = 0, TMX = 0, TMN = 0, TAV = 0;
};
DailyRecord daily_record(const WeatherDay& d);

// The latitude record: each field right-justified in two columns.
std::string latitude_record(const int lat[3]);

// The whole calendar years of the series: first and last, or false when the
// series holds none.
bool whole_years(const WeatherSeries& s, int* first, int* last);

// The file text for the whole years first..last of the series.
std::string daily_file_text(const Station& st, const WeatherSeries& s, const std::vector<DailyRecord>& records,
                            int first, int last);

}  // namespace hgrvet::kit
