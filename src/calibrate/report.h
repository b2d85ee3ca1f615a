// The calibration report: a table on standard output and an SVG chart.
#pragma once
#include <string>

#include "calibrate/fit.h"
#include "calibrate/station.h"
#include "calibrate/weather.h"

namespace hgrvet::calibrate {

std::string report_table(const Station& st, const WeatherSeries& s, const Fit& f);

// A self-contained SVG document: for each reference, the monthly means of
// ASCE ET, of the raw Hargreaves base value and of the calibrated value.
std::string report_svg(const Station& st, const Fit& f);

}  // namespace hgrvet::calibrate
