// The Hargreaves base value of a day exactly as hgrvet computes it: the
// latitude from the three header fields, DAYLIT's extraterrestrial radiation
// for the year, and the daily statements up to ETOHGRV (inches per day, before
// any coefficient). This file is the calibration tool's only contact with
// hgrvet's reference-ET code, so that a fitted coefficient times this value is
// what hgrvet prints.
#pragma once
#include <array>

namespace hgrvet::calibrate {

// XLTD from the latitude fields LLAT(1..3), added as they stand.
float hgrvet_latitude(int degrees, int minutes, int seconds);

// The RA table DAYLIT leaves for a year of `ndyr` days (365 or 366) at
// latitude `xltd`; element i-1 is day i. The caller keeps |xltd| within the
// polar circles: beyond them DAYLIT ends the run with diagnostic 0226.
std::array<float, 366> hgrvet_ra_table(float xltd, int ndyr);

// ETOHGRV of one day (statements 1 to 5 of the daily computation) from RA of
// the day and the record's TMX, TMN and TAV in degrees Fahrenheit. The caller
// keeps TMX >= TMN: a negative range ends the run with diagnostic 0226.
float hgrvet_etohgrv(float ra, float tmx, float tmn, float tav);

}  // namespace hgrvet::calibrate
