// The Hargreaves base value of a day exactly as hgrvet computes it: the
// latitude from the three header fields, DAYLIT's extraterrestrial radiation
// for the year, and the daily statements up to ETOHGRV (inches per day, before
// any coefficient). They are hgrvet's own statements with hgrvet's sites
// (kit/hgrvet/et_calls.h), run inside a LibraryCalls scope: a report of
// theirs (a polar latitude, a maximum below the minimum) becomes a Failure of
// this tool, status 1, and never ends the tool through hgrvet's ending.
#pragma once
#include <array>

#include "kit/base/failure.h"

namespace hgrvet::calibrate {

// The tool is written in the kit's terms: its failures, options, files and weather.
using namespace kit;

// XLTD from the latitude fields LLAT(1..3), added as they stand.
float hgrvet_latitude(int degrees, int minutes, int seconds);

// The RA table DAYLIT leaves for a year of `ndyr` days (365 or 366) at
// latitude `xltd`; element i-1 is day i. Beyond the polar circles DAYLIT's
// square root reports, and this throws Failure.
std::array<float, 366> hgrvet_ra_table(float xltd, int ndyr);

// ETOHGRV of one day (statements 1 to 5 of the daily computation) from RA of
// the day and the record's TMX, TMN and TAV in degrees Fahrenheit. A maximum
// below the minimum makes the square root of the range report: Failure.
float hgrvet_etohgrv(float ra, float tmx, float tmn, float tav);

}  // namespace hgrvet::calibrate
