// The values the fit takes from one day of the weather series: the record of
// hgrvet's daily file as hgrvet reads it back, DAYLIT's RA of the day, and the
// day's ASCE terms at the station. One object per run over the days, so that
// RA is computed once a year and the station's sun terms once a day of the
// year.
#pragma once
#include <array>

#include "kit/hgrvet/station.h"
#include "kit/weather/asce.h"
#include "kit/weather/daily_file.h"
#include "kit/weather/weather.h"

namespace hgrvet::calibrate {

// The tool is written in the kit's terms: its failures, options, files and weather.
using namespace kit;

class DayValues {
 public:
  // `rs_factor` multiplies every Rs: quality control's correction of a
  // pyranometer that reads high (1 when it does not).
  explicit DayValues(const Station& st, double rs_factor = 1.0);
  DailyRecord record(const WeatherDay& d) { return record_(d); }
  // RA of the day from DAYLIT's table of its year.
  float ra(const WeatherDay& d);
  // The ASCE terms of the day (wind brought to 2 m, Rs corrected, the
  // station's clear sky).
  AsceTerms terms(const WeatherDay& d);

 private:
  const Station& st_;
  const double rs_factor_;
  const WindAt2m wind_at_2m_;
  AscePlaceDays sun_;
  DailyRecords record_;
  int ra_year_ = 0;
  std::array<float, 366> ra_{};
};

}  // namespace hgrvet::calibrate
