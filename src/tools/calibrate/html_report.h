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
  int decimals[2];  // of lo and hi as --help names them ("0.5 to 8", "0.3 to 1.0")
};

// The ranges a monthly mean of each input lies within at weather stations,
// chosen wide so that only a unit or column mistake falls outside:
//   - maximum and minimum temperature: -45 to 50 C and -55 to 35 C; the
//     warmest monthly means of daily maxima on record are about 47 C (Death
//     Valley, July), the coldest monthly minima of inhabited places about -50 C;
//     a temperature in F labelled C lands far outside in the warm months.
//   - wind at 2 m: 0.5 to 8 m/s; FAO-56 (Allen et al. 1998, ch. 3) gives
//     2 m/s as the usual mean over land and below 1 m/s as calm, above 5 m/s
//     as strong; km/h or mph labelled m/s multiply it by 3.6 or 2.24.
//   - minimum relative humidity: 5 to 100 %; even desert stations rarely
//     average below 8 % over a month (FAO-56 table 18 gives 20 % for arid
//     climates), and a fraction (0.3) labelled % lands below.
//   - Rs/Rso: 0.3 to 1.0; a monthly mean above 1.0 is more radiation than a
//     clear sky gives every day (ASCE-EWRI 2005, Appendix D), below 0.3 a
//     sky overcast all month or Rs in another unit.
// Every month outside is marked; none of these is a rule the run enforces.
namespace report_ranges {
enum Input { Tmax, Tmin, Wind, RhMin, RsRso, kInputs };
inline constexpr InputRange kRanges[kInputs] = {
    {"Maximum temperature", "C", -45, 50, {0, 0}},
    {"Minimum temperature", "C", -55, 35, {0, 0}},
    {"Wind at 2 m", "m/s", 0.5, 8, {1, 0}},
    {"Minimum relative humidity (from ea and tmax)", "%", 5, 100, {0, 0}},
    {"Rs/Rso (as measured)", "", 0.3, 1.0, {1, 1}}};
}  // namespace report_ranges

}  // namespace hgrvet::calibrate
