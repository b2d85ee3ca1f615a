// hgrvet-check's --help text and option table. The limits the text names
// are the ones the check of a daily file applies.
#include "kit/cli/help.h"
#include "kit/base/text_out.h"
#include "kit/check/check.h"
#include "kit/hgrvet/hgrvet_files.h"
#include "kit/weather/plausible_limits.h"
#include "kit/base/units.h"
#include "tools/check/check.h"

namespace hgrvet::tools::check {

namespace {

// Names in braces, such as {tmin}, are filled in by help_text(), and a new one needs an entry of
// the same spelling there. The raw string keeps line breaks and quotes as typed, so the layout
// here is the layout shown, except that a filled-in value may be longer or shorter than its name
// and shift the end of its line.
constexpr const char* kHelp = R"HELP(Usage: hgrvet-check DAILY [--coef COEFHGRV.DAT] [--station N]

Reads hgrvet's daily weather input file DAILY as hgrvet will read it (the same
READ statements, formats and free-form reader) and lists every problem that
would stop or spoil a run, one line each, as FILE:LINE:COLUMN: what is wrong.
It goes on past each problem, so one check finds them all:
  - the header: station name, latitude fields (two columns each: DDMMSS),
    elevation and study period, and a latitude beyond the polar circles;
  - the study period against the daily records, year by year: missing days,
    surplus days and records of another year;
  - the day-of-year sequence, and month and day against the day of the year;
  - months outside 1..12, and a maximum temperature below the minimum;
  - values hgrvet cannot read (NA, text, a quoted value);
  - values beyond the weather of the earth (temperatures outside {tmin} to
    {tmax} F, precipitation outside 0 to {precip} in), a day whose reference ET or
    precipitation the output's fields cannot hold, temperatures that look
    like degrees C (the warmest month's mean maximum below {warmest_low} F), a month's
    mean average more than {average_margin} F outside its mean minimum to maximum, and a
    year's precipitation above {wettest_in} in ({wettest_mm} mm);
  - warnings: placeholders that hgrvet would take as real temperatures or
    precipitation (the numbers of the weather reader's default --missing
    list, however written: -99, -99.00, -999.9, 9999), values left out with a
    slash or null value (hgrvet keeps the previous day's), records it never
    reads, and a week or more of temperatures on one straight line (within
    the file's 0.01), which looks filled by interpolation, not measured.
With --coef it also reads the coefficient file as hgrvet loads it ({stations} station
blocks), and with --station N the twelve ETrs and ETos coefficients of that
station, and warns when that block's description and the daily file's
station name share no word (compared without regard to case or punctuation,
leaving out words such as SAMPLE and STATION), naming the blocks that do.

Options:
  --coef FILE     the coefficient file hgrvet will read (COEFHGRV.DAT)
  --station N     the station number that will be answered, {station_range} (needs --coef)
  --help          show this text
  --version       show the version

It never creates or changes a file; a missing file is reported as missing
(hgrvet itself would create an empty file of that name and stop).

Exit status: 0 a run would succeed without warnings; 1 problems or warnings
were found, or a file cannot be read; 2 a usage error.
)HELP";

}  // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its names must match the strings that run() passes to has() and get(). --help and
// --version are described in the text but have no entry here.
const std::vector<OptionDef>& options() {
  static const std::vector<OptionDef> o = {{"coef", 0, true}, {"station", 0, true}};
  return o;
}

// Takes the numbers from the constants themselves, so a changed limit shows in the help without an
// edit of the text.
std::string help_text() {
  // The average margin is a difference in degrees C, so it is converted with the factor 1.8 alone;
  // adding 32 would be right for a temperature, not for a difference. A margin of 2 C would read
  // 3.6 F. The wettest year is held in millimetres and shown twice: divided by kMmPerInch for
  // inches, and as a whole number of millimetres, where the cast to long cuts off any fraction.
  // The station count and the station range both come from kStations, the same bound that run()
  // applies to --station.
  return help_from(kHelp, {{"tmin", fixed_text(kMinTempF, 0)},
                           {"tmax", fixed_text(kMaxTempF, 0)},
                           {"precip", fixed_text(kMaxPrecipIn, 2)},
                           {"average_margin", fixed_text(kAverageMarginC * 1.8, 1)},
                           {"wettest_in", fixed_text(kWettestYearMm / kMmPerInch, 2)},
                           {"wettest_mm", grouped(static_cast<long>(kWettestYearMm))},
                           {"warmest_low", fixed_text(kWarmestMaxLowF, 0)},
                           {"stations", std::to_string(kStations)},
                           {"station_range", range_dots(1, kStations)}});
}

}  // namespace hgrvet::tools::check
