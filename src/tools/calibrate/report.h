// The calibration report: a table on standard output and an SVG chart.
#pragma once
#include <cmath>
#include <string>

#include "tools/calibrate/fit.h"
#include "tools/calibrate/qc.h"
#include "kit/hgrvet/station.h"
#include "kit/weather/weather.h"

namespace hgrvet::calibrate {

// The tool is written in the kit's terms: its failures, options, files and weather.
using namespace kit;

std::string report_table(const Station& st, const WeatherSeries& s, const Fit& f);

// A statistic that shows as zero (three decimals) is written without a minus
// sign; the same for a percentage shown with two decimals. The text and the
// HTML report write their numbers through these.
inline double shown(double v) { return std::fabs(v) < 0.0005 ? 0.0 : v; }
inline double shown_pct(double v) { return std::fabs(v) < 0.005 ? 0.0 : v; }

// What the run found besides the fit, for the report.
struct ReportExtras {
  const QcResult* qc = nullptr;                   // quality control, when it ran
  bool keep_flagged = false;                      // flagged days were fitted with (--keep-flagged)
  int lacking_days = 0;                           // days left out for a missing value
  std::string first_lacking;                      // "2019-03-04 (line 65, tmax_f)"
  const std::vector<YearCheck>* validation = nullptr;  // leave-one-year-out, when asked
  std::string average;                            // the average temperature's convention and its effect
  std::string network;                            // the comparison with the network's own reference ET
};
std::string report_table(const Station& st, const WeatherSeries& s, const Fit& f, const ReportExtras& x);

// A self-contained SVG document: for each reference, the monthly means of
// ASCE ET, of the raw Hargreaves base value and of the calibrated value.
std::string report_svg(const Station& st, const Fit& f);

}  // namespace hgrvet::calibrate
