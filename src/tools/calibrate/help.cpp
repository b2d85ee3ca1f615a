// hgrvet-calibrate's --help text and option table. The numbers and lists the
// text names are the ones the calibration applies, each from its own table.
#include "kit/cli/help.h"
#include "kit/base/text_out.h"
#include "kit/weather/fill.h"
#include "kit/weather/placeholders.h"
#include "kit/weather/plausibility.h"
#include "kit/weather/plausible_limits.h"
#include "kit/weather/reading_options.h"
#include "tools/calibrate/app.h"
#include "tools/calibrate/coef_range.h"
#include "tools/calibrate/html_report.h"

namespace hgrvet::calibrate {

namespace {

// The text is a template: each name in braces is filled in by help_text below, which must hold a
// pair for it. Some figures are typed in as they stand, such as the 28 characters of a station
// name, the 10 % and 1 C steps and the 60 s wait, so a change of those in the code has to be
// carried here by hand. The raw string lets quotes and the backslashes of the example stand
// unescaped. Its percent signs are plain text too (100 %, %Y-%m-%d), so it must never be used as a
// printf format.
constexpr const char* kHelp = R"HELP(Usage: hgrvet-calibrate [OPTIONS] WEATHER.csv
       hgrvet-calibrate --list COEFHGRV.DAT

Fits the twelve monthly ETrs and ETos coefficients of a new station for hgrvet
from a CSV file of the station's daily weather, and writes the station block of
the coefficient file COEFHGRV.DAT. Each month's coefficient is the ratio of
sums of ASCE-EWRI (2005) standardized reference ET over hgrvet's own Hargreaves
value (computed with hgrvet's code and rounding) over the month's usable days,
so that hgrvet run with the coefficients keeps each month's total.

The CSV file has a header row naming its columns with their unit, and one row
per day in calendar order (days may be absent). The delimiter is found from the
header: comma, semicolon or tab.
  date                      the day, YYYY-MM-DD unless --date-format says otherwise,
                            or year, month and day in three columns
  tmax_f | tmax_c           daily maximum temperature
  tmin_f | tmin_c           daily minimum temperature
  tavg_f | tavg_c           optional: average temperature (else the mean of max and min)
  precip_in | precip_mm     optional: precipitation (else 0)
and either reference ET computed elsewhere:
  etos_mm | etos_in         short (grass) reference ET
  etrs_mm | etrs_in         tall (alfalfa) reference ET
or the weather for the ASCE computation:
  tdew_f | tdew_c | ea_kpa | rhmax_pct with rhmin_pct    humidity (rhmax_frac with
                                                         rhmin_frac: fractions, 0.93 for 93 %)
  rs_mj | rs_langley | rs_wm2                            solar radiation (daily total or mean)
  wind_ms | wind_mph | wind_kmday                        wind speed at --wind-height (or its
                                                         daily run)
Networks' forms: tmax_0.1c, tmax_0.01c (and tmin_, tavg_, tdew_), precip_0.1mm,
rhmean_pct or rhmean_frac (the daily mean alone: ea by FAO-56 eq. 19), rs_jcm2,
wind_0.1ms, wind_kmh, wind_knots, wind_miday (a daily run), etos_0.1mm, and the
network's own reference ET to compare with: etos_net_mm, etrs_net_mm (or _in).
One column may be given two names.
Other columns are ignored. hgrvet gives every year divisible by 4 a 29 February.
An empty cell or one of --missing is a missing value (a number of the list by
its value: -99 also takes -99.00): a day without a value its computation needs
is left out of the fit. A value beyond its quantity's limits is refused with the
unit, scale or placeholder it looks like.

The coefficients. hgrvet reads each row of 12F6.3 fields list-directed, so a
field needs a blank before its digits: the block holds {layout} (F6.3 writes
10 as "10.000", which runs into the field before it). Every block written, the
printed one and the --into file, is read back with hgrvet's READs and compared
before it is written. A fitted coefficient outside {etos_plausible} (ETos) or {etrs_lo} to
{etrs_hi} (ETrs), 1.6 to 2.6 times as far out as windy, calm or humid months of
calibrated stations go (Hargreaves follows Penman-type ET within about 25 % on
monthly totals in most climates), is a finding of implausible data, as a unit
mistake gives: the month is fitted again with wind, humidity, radiation or the
reference ET column 10 % higher and the average temperature 1 C higher, and
the inputs that move it most are named.

Quality control corrects what can be corrected and drops only what cannot be
used; the report counts both per month and shows what the dropped days do to
each coefficient. Corrected: relative humidity above 100 % up to {rh_overshoot} % (taken
as 100 %), ea above the day's es (the deficit counts as zero), and Rs when the
station's clear-day envelope of Rs/Rso (the median over the months of the mean
of each month's {envelope_days} clearest days) is above {envelope_high}: the pyranometer reads high and
every Rs is multiplied by 1/envelope. Dropped: Rs above {rs_spike} x that envelope
(at least {rs_spike} x Rso), RH above {rh_overshoot} %, a dew point above tmax, ea above
es(tmax), tmax below tmin, and a run of one value of Rs, wind or humidity that
the sensor's own habit cannot explain: with p the share of consecutive days on
which the column's value changes, a run of L >= {flat_days} days is stuck when pairs x
(1-p)^(L-1) < {flat_chance}; runs at the sensor's extremes (humidity at or above its
95th percentile, wind at or below its 5th) are saturation or calm. A series
of fewer than {judge_pairs} pairs of days takes {flat_days} equal days as stuck, unless they are
saturation (RH 100 %, or a dew point at tmin).

Options:
  --name TEXT         station name, at most 28 characters: the description record
                      of the block and the first line of the daily input file (required)
  --lat DD:MM:SS      latitude as the three two-column fields of hgrvet's daily
                      input file, north positive (required). hgrvet adds the fields
                      as they stand: 40:35:12 is 40.587 N, -6:30:00 is 5.5 S.
                      Minutes and seconds 0..59, degrees -9..99, and inside the
                      polar circles (about 66.5), where hgrvet's day length stops.
  --lat DEGREES       the same as decimal degrees (40.5867, -5.5): the report shows
                      the three fields written
  --elev VALUE        station elevation with its unit, 1208.5m or 3965ft (required)
  --wind-height M     height of the wind measurement in metres (default the
                      profile's, else {wind_height})
  --profile NAME|FILE|none|list
                      read a network's export as it stands: knmi-daily,
                      geosphere-daily, coagmet-daily and agrimet-daily are built
                      in and found from the header without this option; FILE
                      is a profile written as the README shows; none reads the
                      file's own column names; list shows the built-in ones.
                      The profile gives the columns, units, date form, missing
                      and trace codes and the wind height; --column,
                      --date-format and --wind-height override it. The
                      network's own ETos/ETrs are compared with the ASCE
                      values: the report's mean and largest difference, the
                      --qc-report rows network_etos/network_etrs of days
                      beyond {network_tolerance} mm
  --rso simple|full   the clear-sky radiation Rso of the ASCE computation and of
                      quality control: simple, from the elevation alone (ASCE
                      eq. 19, the default), or full, ASCE Appendix D (air
                      pressure, the day's precipitable water and sun angle), as
                      REF-ET and the networks' published ET use it
  --min-days N        fewest usable days a month needs (default {min_days}, at least 0);
                      a month with fewer cannot be fitted
  --missing-months keep|nearest|VALUE
                      what a month that cannot be fitted (too few usable days,
                      as at a station that records part of the year, or a
                      coefficient the block's rows cannot hold: 10 or more, or
                      below 0) gets: the value of the --into block (keep), that
                      of the nearest fitted month (nearest; the earlier on a
                      tie) or VALUE ({layout}). Without it such a month is an
                      error naming every one; the report marks them
  --missing LIST      what means a missing value, comma-separated: texts without
                      regard to case, numbers by their value (default {missing};
                      an empty cell always is one); T in a precipitation column
                      is a trace
  --column NAME=HEADER  take the column headed HEADER as NAME (tmax_f="Max Air Temp");
                      give it once per column; ignore=HEADER passes the column over
  --date-format FORM  the date column's form: %Y-%m-%d (default), %m/%d/%Y,
                      %d/%m/%Y, %d.%m.%Y, %Y%m%d or %Y-%j (day of the year)
  --decimal-comma     numbers are written with a decimal comma (34,6); taken
                      anyway when the delimiter is ; and no number holds a period
  --accept-implausible  go on with data that look mislabelled (a warmest month
                      whose mean maximum is below {warmest_low} F or above {warmest_high} F, a month
                      whose mean average lies {average_margin} C outside its mean minimum to
                      maximum, a month whose mean Rs/Rso is below {rsrso_low} or above
                      {rsrso_high}, dew points of no month above {dew_highest} C and of one {dew_gap} C
                      below its minimum, or above its maximum, humidity never
                      above {rh_fraction} %, a year's precipitation above {wettest_year} mm, a
                      year whose ETos is outside {etos_year} mm, a number of
                      the default --missing list read as data, a fitted
                      coefficient outside {etos_plausible} for ETos or {etrs_plausible}
                      for ETrs, with the inputs that move it most); without it
                      each is listed with its likely mend and the run stops
  --keep-flagged      fit with the days quality control drops (a day with tmax
                      below tmin still stays out: hgrvet cannot compute it)
  --qc-skip LIST      turn single quality checks off, comma-separated, by the
                      names of the --qc-report file (flat_humidity,rs_above_rso;
                      rs_reads_high keeps Rs as measured)
  --qc-report FILE.csv  write each correction and dropped day: its check,
                      action, value, limit and the value used
  --chart FILE.svg    write an SVG chart of monthly mean ASCE, raw and
                      calibrated Hargreaves ET for both references
  --report FILE.html  write the calibration as one page to open and share:
                      the station and the run, the block as written, per month
                      the coefficients with bias, RMSE, R2 and the ASCE and
                      calibrated totals over all days and over the days used,
                      charts (monthly totals, calibrated against ASCE per day,
                      the days of one year, each input's monthly means against
                      the range stations show: wind at 2 m {wind_range} m/s, RHmin
                      {rhmin_range} %, Rs/Rso {rsrso_range}, tmax {tmax_range} C, tmin {tmin_lo}
                      to {tmin_hi} C), quality control, validation and the
                      plausibility notes. One self-contained file: no script,
                      nothing outside it; it prints on A4
  --report-year YEAR  the year whose days the report draws (default: the last
                      year the data hold whole)
  --export-daily FILE write hgrvet's daily weather input file for the whole
                      calendar years of the CSV file (elevation in feet,
                      precipitation in inches, temperatures in degrees F); every
                      day of those years needs its temperatures (and its
                      precipitation when the file has that column), unless --fill
  --fill N            with --export-daily: fill each run of at most N days (N is
                      {fill}: filling is for gaps of up to a week) that lack a
                      daily-file value (no row, or a missing cell) with what
                      can be inferred: the extremes by linear interpolation
                      between the days on either side, the average as the
                      midpoint of the day's extremes, no rain (0.00, listed as
                      not measured); every filled day is listed. The fit never
                      uses them. A longer gap is refused with its dates and the
                      whole years without one; --missing-months, not --fill,
                      is the way for a month the fit lacks
  --export-asce FILE.csv  write per day the ASCE ETos and ETrs with their terms
                      (Ra, Rso, Rs/Rso, es, ea, u2) and the raw and calibrated
                      Hargreaves values
  --validate leave-one-year-out
                      for each year, fit on the other years and report bias,
                      RMSE and R2 of that year: the error to expect on new years
  --into FILE         replace a block of an existing coefficient file instead of
                      writing the block to standard output; every other byte of
                      the file stays as it was (needs --station). The whole file
                      must be one hgrvet reads: {stations} blocks, each a description and
                      two rows of 12 values 0..{max_coefficient}. The new file is read back with
                      hgrvet's own READs before it replaces the old one
  --station N         the block to replace, {station_range} (with --into)
  --list FILE         show the {stations} blocks of a coefficient file as hgrvet reads them
  --help              show this text
  --version           show the version

The report (coefficients with bias, RMSE and R2 of the calibrated daily values
against ASCE per month, and totals per year) goes to standard output, followed
by the block unless --into is given. "-" as the file of --chart, --report,
--qc-report or an export sends that output to standard output, and the report
to standard error.

Files: an output is a regular file or a new name. A device, FIFO or folder is
refused (status 2), as are a read-only file, a file with more than one hard
link, a file the run reads under any name (the weather file given as - too) and
the file standard output or error goes to (- writes there, adding to a file
opened with >>); a symbolic link is followed and stays. Every file is written
to a temporary file beside it; the report is written to standard output and
checked, and only then are the files renamed into place, keeping their
permissions, the --into file last; the lines naming the files follow the
renames. --into locks the coefficient file (.FILE.lock beside it) from its
reading to its rename: another run waits up to 60 s, then fails naming the
holder. A failed or interrupted run changes no file; a run killed between its
renames is finished by the next run of any companion program.

Exit status: 0 done; 1 bad data or a file that cannot be read or written;
2 a usage error. Each failure is one message line on standard error naming the
file, line and column, or the option.

Example:
  hgrvet-calibrate --name "NORTH VALLEY (SAMPLE)" --lat 40:35:12 --elev 1500ft \
      --wind-height 3 --chart nv.svg --export-daily NV.DAT \
      --into COEFHGRV.DAT --station 15 north_valley.csv
)HELP";

// A range of the --report charts as the text names it: "0.5 to 8".
std::string range_of(report_ranges::Input k) {
  // The enumerator itself is the index into the table, so the rows of kRanges have to stay in the
  // order of the Input names. With a row moved, the help would still build and would print, say,
  // the wind range where the humidity range belongs.
  const InputRange& r = report_ranges::kRanges[k];
  // Each end has its own number of decimals, which lets a range read naturally: a low end of 0.5
  // with one decimal and a high end of 8 with none give "0.5 to 8", where one shared setting would
  // give "0.5 to 8.0" or round the low end away. No unit is added, because the help text writes
  // m/s, % or C after the placeholder itself, and Rs/Rso has none.
  return fixed_text(r.lo, r.decimals[0]) + " to " + fixed_text(r.hi, r.decimals[1]);
}

// The plausible range of one reference as words, read from the table in coef_range.h so that the
// help follows a change of the limits. The index is that of the table's rows, 0 for ETos and 1 for
// ETrs: coefficient_range(0) gives "0.3 to 3.0" and coefficient_range(1) gives "0.3 to 4.0". The
// index is not checked, so a caller must pass one below kReferences.
std::string coefficient_range(int reference) {
  // The second index picks the end, 0 the lowest and 1 the highest. Both ends are written with one
  // decimal, which is exact for the present limits. A limit with two decimals, such as 0.25, would
  // need a 2 here and in the etrs_lo and etrs_hi pairs of help_text, or the help would name a
  // rounded limit that differs from the one in the table.
  return fixed_text(kPlausibleCoefficient[reference][0], 1) + " to " + fixed_text(kPlausibleCoefficient[reference][1], 1);
}

}  // namespace

// The option table of the command line: this tool's own options first, then the ones shared for
// reading weather files. It is built on the first call and kept until the program ends, so a
// caller may hold on to the reference, and later calls cost nothing. Building it inside a function
// also means that the shared list is asked for only when the table is first needed, not while
// globals of other source files may still be waiting for their initialization.
const std::vector<OptionDef>& options() {
  // The lambda, called on the spot, lets the table be put together in several steps and still be
  // const afterwards. The language runs the initializer of a local static once, even when several
  // threads arrive together, so no lock or flag is needed here.
  static const std::vector<OptionDef> o = [] {
    // The last field is true for the options that the help shows with a value after them;
    // keep-flagged is the one entry here that stands alone. The table and the help text are
    // separate, and nothing in this function compares them: a new option needs an entry here and a
    // paragraph in kHelp, and a renamed one has to change in both. Otherwise the help would
    // describe an option missing from the table, or the table would hold one that the user is
    // never told of.
    std::vector<OptionDef> own = {
    {"name", 0, true},        {"lat", 0, true},         {"elev", 0, true},         {"wind-height", 0, true},
    {"min-days", 0, true},    {"chart", 0, true},       {"into", 0, true},         {"station", 0, true},
    {"export-daily", 0, true},
    {"qc-report", 0, true},   {"export-asce", 0, true}, {"validate", 0, true},     {"list", 0, true},
    {"fill", 0, true},        {"keep-flagged", 0, false}, {"rso", 0, true},       {"qc-skip", 0, true},
    {"missing-months", 0, true}, {"report", 0, true},  {"report-year", 0, true}};
    // The shared options are copied in behind the tool's own, so an option added to the shared
    // list reaches this tool with no edit here, though its paragraph in kHelp still has to be
    // written. Duplicates are not filtered out: a name that stands in the list above must not be
    // in the shared one as well, or the table would hold two entries for it.
    for (const OptionDef& w : weather_reading_options()) own.push_back(w);
    // Returning the local by name moves it or builds it in place, so the finished vector is not
    // copied.
    return own;
  }();
  return o;
}

// Builds the finished --help text by handing the template and a list of name and text pairs to
// help_from. The values are read from the constants and default settings on each call and nothing
// is cached, which is enough for a text that is wanted once in a run. The using directive stays
// inside the function so that short names such as Wind and Tmax do not spread through the rest of
// the namespace.
std::string help_text() {
  using namespace report_ranges;
  // The minimum temperature is taken apart here instead of through range_of, because the help text
  // breaks the line between its two ends: the low one closes a line and the high one opens the
  // next. Each end therefore has a placeholder of its own, tmin_lo and tmin_hi. The ETrs range is
  // split into etrs_lo and etrs_hi for the same reason, while etrs_plausible serves the place
  // where it fits on one line.
  const InputRange& tmin = kRanges[Tmin];
  // A name here must match its placeholder in kHelp letter for letter. Station{} and Settings{}
  // are made only to read their default members, so the help names the defaults a run starts from
  // and both types must stay default-constructible. The number after a constant is the count of
  // decimals shown: a constant given finer digits needs a larger one, for example a default wind
  // height of 2.5 m, which no decimals would round. The cast to long drops any fraction of the
  // yearly precipitation. Both stations and station_range come from kStations, so the two cannot
  // disagree.
  return help_from(kHelp,
                   {{"layout", kLayoutRange},
                    {"etos_plausible", coefficient_range(0)},
                    {"etrs_plausible", coefficient_range(1)},
                    {"etrs_lo", fixed_text(kPlausibleCoefficient[1][0], 1)},
                    {"etrs_hi", fixed_text(kPlausibleCoefficient[1][1], 1)},
                    {"rh_overshoot", fixed_text(kRhOvershoot, 0)},
                    {"envelope_days", std::to_string(kRsEnvelopeTop)},
                    {"envelope_high", fixed_text(kRsEnvelopeHigh, 2)},
                    {"rs_spike", fixed_text(kRsSpike, 2)},
                    {"flat_days", std::to_string(kFlatDays)},
                    {"flat_chance", fixed_text(kFlatChance, 2)},
                    {"judge_pairs", std::to_string(kFlatJudgePairs)},
                    {"wind_height", fixed_text(Station{}.wind_height_m, 0)},
                    {"network_tolerance", fixed_text(kNetworkTolerance, 1)},
                    {"min_days", std::to_string(Settings{}.min_days)},
                    {"missing", kDefaultMissing},
                    {"average_margin", fixed_text(kAverageMarginC, 0)},
                    {"wettest_year", grouped(static_cast<long>(kWettestYearMm))},
                    {"warmest_low", fixed_text(kWarmestMaxLowF, 0)},
                    {"warmest_high", fixed_text(kWarmestMaxHighF, 0)},
                    {"rsrso_low", fixed_text(kRsRsoLow, 1)},
                    {"rsrso_high", fixed_text(kRsRsoHigh, 1)},
                    {"dew_highest", fixed_text(kDewHighestC, 0)},
                    {"dew_gap", fixed_text(kDewGapC, 0)},
                    {"rh_fraction", fixed_text(kFractionRhPct, 1)},
                    {"etos_year", etos_year_range()},
                    {"wind_range", range_of(Wind)},
                    {"rhmin_range", range_of(RhMin)},
                    {"rsrso_range", range_of(RsRso)},
                    {"tmax_range", range_of(Tmax)},
                    {"tmin_lo", fixed_text(tmin.lo, tmin.decimals[0])},
                    {"tmin_hi", fixed_text(tmin.hi, tmin.decimals[1])},
                    {"fill", range_words(0, kMaxFillDays)},
                    {"stations", std::to_string(kStations)},
                    {"max_coefficient", fixed_text(kMaxCoefficient, 0)},
                    {"station_range", range_dots(1, kStations)}});
}

}  // namespace hgrvet::calibrate
