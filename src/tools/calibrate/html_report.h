// The calibration report as one HTML page to open and share (--report): the
// station and the run, the coefficient block as written, the fit month by
// month, charts, quality control, validation and the plausibility notes.
// Every number of its tables is written as the text report writes it, from
// the same structures.
#pragma once
#include <string>

#include "tools/calibrate/app.h"

namespace hgrvet::calibrate {

// The page, with `block` the coefficient block's text as written. Throws a
// usage Failure when --report-year names a year the data do not hold.
std::string html_report(const Settings& s, const Inputs& in, const Days& days, const Fitted& fitted,
                        const std::string& block);

// What an input quantity's monthly mean should lie within at a weather
// station, for the report's chart of each input against its range.
struct InputRange {
  const char* name;   // "Wind at 2 m"
  const char* unit;   // "m/s"
  double lo, hi;
};

}  // namespace hgrvet::calibrate
