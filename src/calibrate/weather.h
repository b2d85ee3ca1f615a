// One station's daily weather, read from the CSV table: a run of consecutive
// days, each with its temperatures and either the inputs of the ASCE
// computation or reference ET given in the file.
#pragma once
#include <string>
#include <vector>

#include "calibrate/asce.h"
#include "calibrate/calendar.h"
#include "calibrate/columns.h"
#include "calibrate/csv.h"

namespace hgrvet::calibrate {

struct WeatherDay {
  int line = 0;  // line of the CSV file
  Date date;
  int doy = 0;   // day of the year as hgrvet counts it
  double tmax_c = 0, tmin_c = 0;
  double tmax_f = 0, tmin_f = 0, tavg_f = 0;  // for the daily input file
  double precip_mm = 0;                       // 0 when the file has no precipitation column
  double ea_kpa = 0, rs_mj = 0, uz_ms = 0;    // ASCE inputs, when the weather columns are used
  double given_mm[kReferences] = {0, 0};      // reference ET taken from the file
};

struct WeatherSeries {
  std::string file;
  std::vector<WeatherDay> days;
  bool given[kReferences] = {false, false};  // ETos / ETrs taken from columns
  bool weather = false;                      // the ASCE inputs were read
  std::string humidity_source;               // the column(s) ea comes from
};

// Read and check every row. Throws Failure naming the line and column of the
// first bad cell, a missing or duplicated day, or the columns that are missing.
WeatherSeries read_weather(const CsvTable& table, const Columns& columns);

}  // namespace hgrvet::calibrate
