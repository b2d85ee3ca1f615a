// hgrvet-convert's --help text and option table. The limits, ranges and
// lists the text names are the ones the reader and the filling apply.
#include "kit/cli/help.h"
#include "kit/weather/fill.h"
#include "kit/weather/placeholders.h"
#include "kit/weather/plausible_limits.h"
#include "kit/weather/reading_options.h"
#include "kit/weather/weather.h"
#include "tools/convert/convert.h"

namespace hgrvet::tools::convert {

namespace {

// The raw string is a template: each name in braces, such as {fill}, stands for a value that
// help_text() supplies under the same spelling, so a brace name added or renamed here needs its
// pair there. Figures written out in the prose, such as "up to a week" or "28 characters", are
// plain text and do not follow a changed constant. Quotes and backslashes stand as typed, because
// only the closing parenthesis followed by HELP and a quote ends the literal.
constexpr const char* kHelp = R"HELP(Usage: hgrvet-convert WEATHER.csv --name TEXT --lat LAT --elev VALUE -o DAILY [--fill N]
                      [--profile NAME|FILE|none] [--column NAME=HEADER]
                      [--date-format FORM] [--missing LIST]

Writes hgrvet's daily weather input file from a CSV file of daily
temperatures, the records this method needs, read as hgrvet-calibrate reads
it (the same reader: the same file gives the same daily file as
hgrvet-calibrate --export-daily). The CSV file has a header row naming its
columns with their unit; the delimiter (comma, semicolon or tab) is found from
the header:
  date                    YYYY-MM-DD unless --date-format says otherwise (or
                          year, month and day in three columns), one row per
                          day, in calendar order
  tmax_f | tmax_c         daily maximum temperature
  tmin_f | tmin_c         daily minimum temperature
  tavg_f | tavg_c         optional: average temperature (else the mean of max and min)
  precip_in | precip_mm   optional: precipitation (else 0; T is a trace, 0)
also tmax_0.1c, tmax_0.01c (and tmin_, tavg_) and precip_0.1mm. A network's
export is read as it stands with its profile (--profile), found from the
header for KNMI, GeoSphere Austria, CoAgMET and AgriMet daily exports.
Other columns are ignored. The file written has temperatures in degrees F and
precipitation in inches, with two decimals. hgrvet's calendar gives every year
divisible by 4 a 29 February. The file written covers the whole calendar years
of the CSV file (days of a partial first or last year are left out, and
listed).

A day with no row, an empty cell and one of --missing are missing (a number of
the list by its value: -99 also takes -99.00). Missing days, unreadable cells
and impossible days (a date that does not exist, a day out of order or twice, a
maximum below the minimum, a temperature outside {temperature} C, precipitation
outside {precipitation} mm, each with the unit or placeholder it looks like) are
refused, each kind on one line with its count, its first places and the option
that would mend it, and nothing is written. --fill N ({fill}) fills each run of
at most N missing days with what can be inferred, and lists every filled day:
the extremes linearly between the days on either side, the average as the
midpoint of the day's extremes, never any rain (0.00, listed as not measured).
Filling is for gaps of up to a week: a longer gap is refused with its dates and
the whole years that have no such gap, whose rows alone make a daily file.

Options:
  --name TEXT     station name, at most 28 characters (line 1)
  --lat LAT       latitude as DD:MM:SS, the three two-column fields of line 2
                  as hgrvet adds them (-6:30:00 is 5.5 S), or as decimal degrees
                  (40.5872), written to the nearest second; the fields and the
                  latitude hgrvet takes from them are printed
  --elev VALUE    elevation with its unit, 1500ft or 457.2m (written in feet)
  -o, --output DAILY  the daily input file to write (- for standard output,
                  and the report then goes to standard error)
  --fill N        fill runs of at most N missing days, {fill} (default 0: none)
  --profile NAME|FILE|none  read the file with a network's profile: a built-in
                  one (knmi-daily, geosphere-daily, coagmet-daily,
                  agrimet-daily), a profile file written as the README shows,
                  or none (the file's own column names)
  --list-profiles show the built-in profiles (also --profile list)
  --column NAME=HEADER  take the column headed HEADER as NAME
                  (tmax_f="Max Air Temp (F)"); give it once per column;
                  ignore=HEADER passes the column over
  --date-format FORM  the date column's form: %Y-%m-%d (default), %m/%d/%Y,
                  %d/%m/%Y, %d.%m.%Y, %Y%m%d or %Y-%j (day of the year)
  --decimal-comma numbers are written with a decimal comma (34,6); taken
                  anyway when the delimiter is ; and no number holds a period
  --accept-implausible  go on with data that look mislabelled (the warmest
                  month's mean maximum below {warmest_low} F or above {warmest_high} F, a month's
                  mean average {average_margin} C outside its mean minimum to maximum, a
                  year's precipitation above {wettest_year} mm, a number of the
                  default --missing list read as data); without it each
                  finding and its likely mend stop the run
  --missing LIST  what means a missing value, comma-separated: texts without
                  regard to case, numbers by their value (default {missing})
  --help          show this text
  --version       show the version

The file is written through a temporary file renamed into place, and only when
every check has passed; the Wrote line follows the rename. It is never the CSV
read (given as - too) nor the file standard output goes to: -o - writes there,
adding to a file opened with >>. Exit status: 0 written; 1 bad data (nothing
written); 2 a usage error.

Example:
  hgrvet-convert temps.csv --name "NORTH VALLEY (SAMPLE)" --lat 40.5867 \
      --elev 1500ft --fill 3 -o NV.DAT
)HELP";

// A quantity's physical limits as the text names them: "-90..60".
std::string limits_of(Quantity q) {
  // The limits come from the same function for whichever quantity is asked, so the help follows a
  // changed limit without an edit to the text.
  const Limits l = physical_limits(q);
  // The casts cut a fraction off toward zero: a limit of 60.5 would be printed as 60. The text
  // therefore states a limit exactly only while that limit is a whole number.
  return range_dots(static_cast<long>(l.lo), static_cast<long>(l.hi));
}

}  // namespace

// The table is made at the first call and lives until the program ends, so the reference may be
// kept by the caller. Later calls return the same vector.
const std::vector<OptionDef>& options() {
  // The lambda is called on the spot, which lets the vector be put together in steps and still be
  // a const static that is initialised once.
  static const std::vector<OptionDef> o = [] {
    // The letter in the second field is the short form, 0 where the help shows none, as -o is the
    // one short option here. The third field is true where the help shows a value after the name,
    // and --list-profiles, which stands alone, has false.
    std::vector<OptionDef> own = {{"name", 0, true},   {"lat", 0, true},  {"elev", 0, true},
                                  {"output", 'o', true}, {"fill", 0, true}, {"list-profiles", 0, false}};
    // The weather reader's options are appended from its own list, not copied by hand. An option
    // added to that list is thus taken here at once, but its description has to be written into
    // kHelp separately, since the text is not made from this table.
    for (const OptionDef& w : weather_reading_options()) own.push_back(w);
    return own;
  }();
  return o;
}

// Fills the template from the constants at each call. One temperature range serves the sentence
// about maximum, minimum and average alike, and it is the maximum's, so that sentence is right
// only while the three quantities share their limits.
std::string help_text() {
  // The key of each pair has to match a brace name in kHelp letter for letter. The fill range
  // starts at 0 because --fill 0 is the default and means no filling. The average margin and the
  // wettest year lose a fraction in the cast to long, and the two warmest-month limits are printed
  // with no decimals, so a constant such as 2.5 would not show in full.
  return help_from(kHelp, {{"temperature", limits_of(Quantity::Tmax)},
                           {"precipitation", limits_of(Quantity::Precip)},
                           {"fill", range_words(0, kMaxFillDays)},
                           {"average_margin", std::to_string(static_cast<long>(kAverageMarginC))},
                           {"wettest_year", grouped(static_cast<long>(kWettestYearMm))},
                           {"warmest_low", fixed_text(kWarmestMaxLowF, 0)},
                           {"warmest_high", fixed_text(kWarmestMaxHighF, 0)},
                           {"missing", kDefaultMissing}});
}

}  // namespace hgrvet::tools::convert
