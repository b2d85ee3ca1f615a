#include "tools/calibrate/app.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <map>

#include "kit/output/input_file.h"
#include "kit/weather/asce.h"
#include "kit/weather/plausibility.h"
#include "kit/weather/profiles.h"
#include "tools/calibrate/coef_file.h"
#include "tools/calibrate/coef_range.h"
#include "tools/calibrate/day_values.h"
#include "kit/weather/columns.h"
#include "kit/weather/csv.h"
#include "kit/weather/daily_file.h"
#include "kit/cli/failure.h"
#include "kit/weather/fill.h"
#include "tools/calibrate/fit.h"
#include "tools/calibrate/hargreaves_base.h"
#include "tools/calibrate/html_report.h"
#include "kit/hgrvet/number_text.h"
#include "kit/output/output_file.h"
#include "tools/calibrate/qc.h"
#include "tools/calibrate/report.h"
#include "kit/hgrvet/station.h"
#include "kit/weather/units.h"
#include "kit/weather/reading_options.h"
#include "kit/weather/weather.h"
#include "runtime/platform.h"

namespace hgrvet::calibrate {

std::string help_text() {
  return R"HELP(Usage: hgrvet-calibrate [OPTIONS] WEATHER.csv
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
field needs a blank before its digits: the block holds 0 to 9.999 (F6.3 writes
10 as "10.000", which runs into the field before it). Every block written, the
printed one and the --into file, is read back with hgrvet's READs and compared
before it is written. A fitted coefficient outside 0.3 to 3.0 (ETos) or 0.3 to
4.0 (ETrs), 1.6 to 2.6 times as far out as windy, calm or humid months of
calibrated stations go (Hargreaves follows Penman-type ET within about 25 % on
monthly totals in most climates), is a finding of implausible data, as a unit
mistake gives: the month is fitted again with wind, humidity, radiation or the
reference ET column 10 % higher and the average temperature 1 C higher, and
the inputs that move it most are named.

Quality control corrects what can be corrected and drops only what cannot be
used; the report counts both per month and shows what the dropped days do to
each coefficient. Corrected: relative humidity above 100 % up to 103 % (taken
as 100 %), ea above the day's es (the deficit counts as zero), and Rs when the
station's clear-day envelope of Rs/Rso (the median over the months of the mean
of each month's 3 clearest days) is above 1.10: the pyranometer reads high and
every Rs is multiplied by 1/envelope. Dropped: Rs above 1.10 x that envelope
(at least 1.10 x Rso), RH above 103 %, a dew point above tmax, ea above
es(tmax), tmax below tmin, and a run of one value of Rs, wind or humidity that
the sensor's own habit cannot explain: with p the share of consecutive days on
which the column's value changes, a run of L >= 5 days is stuck when pairs x
(1-p)^(L-1) < 0.01; runs at the sensor's extremes (humidity at or above its
95th percentile, wind at or below its 5th) are saturation or calm. A series
of fewer than 30 pairs of days takes 5 equal days as stuck, unless they are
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
                      profile's, else 2)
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
                      beyond 0.2 mm
  --rso simple|full   the clear-sky radiation Rso of the ASCE computation and of
                      quality control: simple, from the elevation alone (ASCE
                      eq. 19, the default), or full, ASCE Appendix D (air
                      pressure, the day's precipitable water and sun angle), as
                      REF-ET and the networks' published ET use it
  --min-days N        fewest usable days a month needs (default 20, at least 0);
                      a month with fewer cannot be fitted
  --missing-months keep|nearest|VALUE
                      what a month that cannot be fitted (too few usable days,
                      as at a station that records part of the year, or a
                      coefficient the block's rows cannot hold: 10 or more, or
                      below 0) gets: the value of the --into block (keep), that
                      of the nearest fitted month (nearest; the earlier on a
                      tie) or VALUE (0 to 9.999). Without it such a month is an
                      error naming every one; the report marks them
  --missing LIST      what means a missing value, comma-separated: texts without
                      regard to case, numbers by their value (default NA,N/A,
                      NaN,null,M,-99,-99.9,-999,-999.9,-9999,-9999.9,999,9999;
                      an empty cell always is one); T in a precipitation column
                      is a trace
  --column NAME=HEADER  take the column headed HEADER as NAME (tmax_f="Max Air Temp");
                      give it once per column; ignore=HEADER passes the column over
  --date-format FORM  the date column's form: %Y-%m-%d (default), %m/%d/%Y,
                      %d/%m/%Y, %d.%m.%Y, %Y%m%d or %Y-%j (day of the year)
  --decimal-comma     numbers are written with a decimal comma (34,6); taken
                      anyway when the delimiter is ; and no number holds a period
  --accept-implausible  go on with data that look mislabelled (a warmest month
                      whose mean maximum is below 50 F or above 130 F, a month
                      whose mean average lies 3 C outside its mean minimum to
                      maximum, a month whose mean Rs/Rso is below 0.3 or above
                      1.1, dew points of no month above 0 C and of one 20 C
                      below its minimum, or above its maximum, humidity never
                      above 1.5 %, a year's precipitation above 12,000 mm, a
                      year whose ETos is outside 400 to 3,000 mm, a number of
                      the default --missing list read as data, a fitted
                      coefficient outside 0.3 to 3.0 for ETos or 0.3 to 4.0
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
                      the range stations show: wind at 2 m 0.5 to 8 m/s, RHmin
                      5 to 100 %, Rs/Rso 0.3 to 1.0, tmax -45 to 50 C, tmin -55
                      to 35 C), quality control, validation and the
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
                      0 to 7: filling is for gaps of up to a week) that lack a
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
                      must be one hgrvet reads: 15 blocks, each a description and
                      two rows of 12 values 0..10. The new file is read back with
                      hgrvet's own READs before it replaces the old one
  --station N         the block to replace, 1..15 (with --into)
  --list FILE         show the 15 blocks of a coefficient file as hgrvet reads them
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
}

namespace {

const std::vector<OptionDef> kOptions = {
    {"name", 0, true},        {"lat", 0, true},         {"elev", 0, true},         {"wind-height", 0, true},
    {"min-days", 0, true},    {"chart", 0, true},       {"into", 0, true},         {"station", 0, true},
    {"export-daily", 0, true},
    {"qc-report", 0, true},   {"export-asce", 0, true}, {"validate", 0, true},     {"list", 0, true},
    {"fill", 0, true},        {"keep-flagged", 0, false}, {"rso", 0, true},       {"qc-skip", 0, true},
    {"missing-months", 0, true}, {"report", 0, true},  {"report-year", 0, true}};

Station station_from(const Args& o) {
  for (const char* k : {"name", "lat", "elev"})
    if (!o.has(k)) usage(std::string("missing option --") + k);
  Station st = station_from_texts(o.get("name"), o.get("lat"), o.get("elev"));
  if (o.has("wind-height")) {
    const auto h = parse_number(o.get("wind-height"));
    if (!h || *h < 0.5 || *h > 100) usage("--wind-height " + o.get("wind-height") + ": give metres, 0.5 to 100");
    st.wind_height_m = *h;
    st.wind_height_given = true;
  }
  if (o.has("rso")) {
    const std::string& form = o.get("rso");
    if (form != "simple" && form != "full") usage("--rso " + quote_text(form) + ": give simple or full");
    st.full_clear_sky = form == "full";
  }
  return st;
}

// --missing-months keep|nearest|VALUE: what a month that cannot be fitted gets.
// The rule only: keep's values are those of the --into block, read later.
MissingMonths missing_months_from(const Args& o) {
  MissingMonths mm;
  if (!o.has("missing-months")) return mm;
  const std::string& v = o.get("missing-months");
  if (v == "keep") {
    if (!o.has("into")) usage("--missing-months keep takes the values of the --into block: give --into and --station");
    mm.rule = MissingMonths::Rule::Keep;
  } else if (v == "nearest") {
    mm.rule = MissingMonths::Rule::Nearest;
  } else {
    const auto x = parse_number(v);
    const std::optional<float> c = x ? coefficient_in_layout(*x) : std::nullopt;
    if (!c)
      usage("--missing-months " + quote_text(v) + ": give keep, nearest or a coefficient " + kLayoutRange +
            " (what the block's (12F6.3) rows hold)");
    mm.rule = MissingMonths::Rule::Value;
    mm.value = *c;
  }
  return mm;
}

// --qc-skip: the checks turned off, by their names.
QcChecks qc_checks(const Args& o) {
  QcChecks checks;
  if (!o.has("qc-skip")) return checks;
  for (const std::string& name : split_list(o.get("qc-skip"))) {
    const Check c = check_named(name);
    if (c == Check::kCount) {
      std::string known;
      for (int k = 0; k < kChecks; ++k) known += std::string(k ? ", " : "") + check_name(static_cast<Check>(k));
      usage("--qc-skip " + quote_text(name) + ": not a check; give one or more of " + known);
    }
    checks.on[static_cast<int>(c)] = false;
  }
  return checks;
}

std::string row_text(const float v[12]) {
  std::string s;
  for (int m = 0; m < 12; ++m) s += hgrvet_fixed(v[m], 6, 3);
  return s;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A description as read (28 characters) with its control bytes shown
// escaped, so that the listing stays one line per row.
std::string escape_description(const std::string& d) {
  const std::string q = quote_text(d);
  return q.substr(1, q.size() - 2);
}

std::string list_blocks(const std::string& file) {
  TextForm form = TextForm::Bytes;
  const std::string bytes = read_text_file(file, "coefficient file", &form);
  const std::vector<StationBlock> blocks = read_coefficient_file(bytes, file);
  std::string o = file + ": " + std::to_string(blocks.size()) + " station blocks as hgrvet reads them";
  // Read as its text here, but hgrvet itself takes the bytes of the file.
  o += form == TextForm::Bytes ? "\n" : " once saved as UTF-8 (the file is UTF-16, which hgrvet does not read)\n";
  o += "Block  Line  Description                   Jan   Feb   Mar   Apr   May   Jun   Jul   Aug   Sep   Oct   Nov   Dec\n";
  char buf[64];
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const StationBlock& b = blocks[i];
    std::snprintf(buf, sizeof buf, "%5zu %5d  ", i + 1, b.line);
    o.append(buf).append(escape_description(b.description)).append(" ETrs").append(row_text(b.etrs)).append("\n");
    o.append(41, ' ').append("ETos").append(row_text(b.etos)).append("\n");
  }
  return o;
}

// A value of the --export-asce table: three decimals, as printf's "%.3f".
// The decimals of every number of the --export-asce file.
constexpr int kCsvDecimals = 3;

}  // namespace

Settings parse_settings(const Args& o) {
  Settings s;
  s.csv = o.positional.empty() ? std::string() : o.positional[0];
  if (s.csv.empty()) usage("no weather file named: hgrvet-calibrate --name TEXT --lat LAT --elev VALUE WEATHER.csv");
  s.station = station_from(o);
  s.reading = weather_options(o);
  s.aliases = column_aliases(o);
  if (o.has("profile")) s.profile = o.get("profile");
  s.date_format_given = o.has("date-format");
  if (o.has("min-days")) {
    const auto n = parse_integer(o.get("min-days"));
    if (!n || *n < 0 || *n > 100000) usage("--min-days " + o.get("min-days") + ": give a whole number of at least 0");
    s.min_days = static_cast<int>(*n);
  }
  s.fill_run = fill_option(o);
  if (o.has("fill") && !o.has("export-daily"))
    usage("--fill fills the gaps of the daily file: it goes with --export-daily");
  if (o.has("validate") && o.get("validate") != "leave-one-year-out")
    usage("--validate " + quote_text(o.get("validate")) + ": the one method is leave-one-year-out");
  s.validate = o.has("validate");
  s.keep_flagged = o.has("keep-flagged");
  s.accept_implausible = o.has("accept-implausible");
  s.qc = qc_checks(o);
  s.missing = missing_months_from(o);
  if (o.has("into") != o.has("station")) usage(o.has("into") ? "--into needs --station N" : "--station needs --into FILE");
  if (o.has("station")) {
    const auto n = parse_integer(o.get("station"));
    if (!n || *n < 1 || *n > kStations) usage("--station " + o.get("station") + ": give a block number 1..15");
    s.station_no = static_cast<int>(*n);
  }
  if (o.has("into")) s.into = o.get("into");
  if (o.has("report-year")) {
    if (!o.has("report")) usage("--report-year chooses the year the HTML report draws: it goes with --report FILE.html");
    s.report_year = static_cast<int>(option_integer(o, "report-year", 1, 9999));
  }
  for (const auto& [option, values] : o.lists)
    for (const std::string& v : values) s.options_given.push_back("--" + option + (v.empty() ? "" : " " + v));
  for (const std::string& p : o.positional) s.options_given.push_back(p);

  // Every target is checked before anything is read: a device, a FIFO, a
  // read-only file or a file with other hard links is refused at once.
  for (const char* k : {"chart", "export-daily", "export-asce", "qc-report", "report", "into"})
    if (o.has(k)) s.targets.push_back({k, o.get(k)});
  FilesInUse files;
  files.input(s.csv, "the weather file");
  int to_stdout = 0;
  for (const Target& t : s.targets) {
    if (t.to_stdout()) {
      if (std::string(t.option) == "into") usage("--into needs a coefficient file, not standard output");
      if (++to_stdout > 1) usage("only one output may go to standard output (-): write the others to files");
      continue;
    }
    if (std::string(t.option) == "into") {
      platform::FileInfo info;
      platform::SysError e;
      if (platform::file_ops().info(t.name.c_str(), &info, &e) && info.kind == platform::FileKind::Missing)
        throw Failure(t.name + ": no such coefficient file: --into replaces a block of an existing one, so "
                      "correct the name or copy a coefficient file (COEFHGRV.DAT) there first");
    }
    // --into is read and replaced by design; every other clash is refused.
    files.output(t.name, std::string("--") + t.option);
    check_target(t.name);
  }
  return s;
}

Inputs read_inputs(const Settings& s) {
  Inputs in;
  if (!s.into.empty()) {
    // The block is written back into the file's bytes, which hgrvet reads as
    // they are: a UTF-16 file is refused, for hgrvet could read it neither
    // before nor after.
    TextForm form = TextForm::Bytes;
    in.into_bytes = read_text_file(s.into, "coefficient file", &form);
    if (form != TextForm::Bytes)
      throw Failure(s.into + ": the file is UTF-16, which hgrvet does not read: save it as UTF-8 (or ANSI), then run "
                             "--into again");
    in.replaced = read_coefficient_file(in.into_bytes, s.into)[static_cast<std::size_t>(s.station_no - 1)];
  }
  ProfiledTable t = read_profiled_table(read_text_file(s.csv), s.csv, s.profile, s.date_format_given, s.aliases,
                                        s.reading);
  in.columns = t.columns;
  in.series = read_weather(t.table, in.columns, t.options);
  in.series.layout = t.note;
  in.profile = std::move(t.profile);
  return in;
}

void take_profile_wind(Settings* s, const Inputs& in) {
  if (!in.profile || in.profile->wind_height_m <= 0 || s->station.wind_height_given) return;
  s->station.wind_height_m = in.profile->wind_height_m;
  s->station.wind_height_from = in.profile->title;
}

Days check_days(const Settings& s, const Inputs& in) {
  const WeatherSeries& series = in.series;
  const Station& st = s.station;
  Days out;
  out.qc = quality_control(series, st, s.qc);
  out.missing = s.missing;
  if (out.missing.rule == MissingMonths::Rule::Keep)
    for (int m = 0; m < 12; ++m) {
      out.missing.kept[0][m] = in.replaced.etos[m];
      out.missing.kept[1][m] = in.replaced.etrs[m];
    }
  out.fit.reserve(series.days.size());
  out.terms.reserve(series.days.size());
  out.computable.reserve(series.days.size());
  if (series.has_tavg) out.other_etohgrv.reserve(series.days.size());
  std::vector<double> etos_of_day;  // the reference ETos of each day, -1 when it has none
  etos_of_day.reserve(series.days.size());
  // RA once a year, the station's sun terms once a day of the year, Rs by the
  // correction of a pyranometer that reads high.
  DayValues values(st, out.qc.rs_factor);
  for (std::size_t i = 0; i < series.days.size(); ++i) {
    const WeatherDay& d = series.days[i];
    const DailyRecord r = values.record(d);
    FitDay f;
    f.year = d.date.year;
    f.month = d.date.month;
    const Quantity lacking = lacking_for_fit(series, d);
    if (lacking != Quantity::kCount && out.lacking_days++ == 0)
      out.first_lacking = date_text(d.date) + ", line " + std::to_string(d.line) + ", " + in.columns[lacking].name;
    // hgrvet's Hargreaves value needs tmax >= tmin (its square root of the range).
    const bool computable = lacking == Quantity::kCount && r.TMX >= r.TMN;
    out.computable.push_back(computable);
    f.computable = computable;
    f.usable = computable && (!out.qc.flagged[i] || s.keep_flagged);
    float other = 0;
    const float ra_day = values.ra(d);
    if (computable) {
      try {
        f.etohgrv = hgrvet_etohgrv(ra_day, r.TMX, r.TMN, r.TAV);
        if (series.has_tavg) {
          // The other convention, as the daily file would carry it.
          WeatherDay mid = d;
          mid.tavg_f = (d.tmax_f + d.tmin_f) / 2.0;
          other = hgrvet_etohgrv(ra_day, r.TMX, r.TMN, values.record(mid).TAV);
        }
      } catch (const Failure& e) {
        throw Failure(place(series.file, d.line) + ": " + e.what());
      }
    }
    if (series.has_tavg) out.other_etohgrv.push_back(other);
    const AsceTerms terms = values.terms(d);  // Rs corrected for a pyranometer that reads high
    out.terms.push_back(DayTerms{terms.ra, terms.rso, terms.es, terms.ea, terms.u2});
    for (int k = 0; k < kReferences; ++k)
      f.asce_mm[k] = series.given[k] ? d.given_mm[k] : computable ? asce_et(terms, static_cast<Reference>(k)) : 0.0;
    etos_of_day.push_back(computable ? f.asce_mm[0] : -1.0);
    out.fit.push_back(f);
  }
  // Data that pass every daily limit may still be labelled with the wrong
  // unit: the months and years are looked at before anything is fitted.
  std::vector<Implausible> implausible = implausible_columns(series, in.columns, st);
  for (const Implausible& x : implausible_years(series, in.columns, etos_of_day)) implausible.push_back(x);
  // The fitted coefficients themselves, against the range calibrated stations show.
  for (const Implausible& x : implausible_coefficients(series, in.columns, st, out.qc.rs_factor, out.fit, s.min_days))
    implausible.push_back(x);
  refuse_implausible(implausible, s.accept_implausible, "hgrvet-calibrate", &out.implausible_notes);
  out.network = compare_with_network(series, in.columns, out.fit, out.computable);
  return out;
}

Fitted fit_days(const Settings& s, const Days& days) {
  Fitted out;
  try {
    out.fit = fit_coefficients(days.fit, s.min_days, days.missing);
  } catch (const Failure& f) {
    throw Failure(s.csv + ": " + f.what());
  }
  if (s.validate) {
    try {
      out.validation = leave_one_year_out(days.fit, s.min_days, days.missing);
    } catch (const Failure& f) {
      throw Failure(s.csv + ": " + f.what());
    }
  }
  for (std::size_t m = 0; m < 12; ++m) {
    out.etos[m] = out.fit.month[0][m].coef;
    out.etrs[m] = out.fit.month[1][m].coef;
  }
  return out;
}

namespace {
// Which average temperature hgrvet gets, and with a tavg column what the other
// convention would make of the calibrated ETos over the days used.
std::string average_note(const WeatherSeries& series, const Columns& cols, const Days& days, const Fitted& fitted) {
  if (!series.has_tavg) return "(max+min)/2: the file has no average temperature column";
  double given = 0, other = 0;
  std::vector<int> years;
  for (std::size_t i = 0; i < days.fit.size(); ++i) {
    const FitDay& f = days.fit[i];
    if (!f.usable) continue;
    const float coef = fitted.etos[static_cast<std::size_t>(f.month - 1)];
    given += calibrated_mm(coef, f.etohgrv);
    other += calibrated_mm(coef, days.other_etohgrv[i]);
    if (years.empty() || years.back() != f.year) years.push_back(f.year);
  }
  if (years.empty() || !(given > 0)) return cols[Quantity::Tavg].name + " from the file, as hgrvet reads it";
  const double n = static_cast<double>(years.size());
  char buf[240];
  std::snprintf(buf, sizeof buf,
                "%s from the file, as hgrvet reads it; with (max+min)/2 instead, the calibrated ETos of the days "
                "used would be %.1f mm a year instead of %.1f (%+.1f %%)",
                cols[Quantity::Tavg].name.c_str(), other / n, given / n, (other - given) / given * 100.0);
  return buf;
}
}  // namespace

RunResult write_outputs(const Settings& s, const Inputs& in, const Days& days, const Fitted& fitted,
                        OutputSet& outputs) {
  const WeatherSeries& series = in.series;
  const Station& st = s.station;
  const Columns& cols = in.columns;
  const float* etrs = fitted.etrs.data();
  const float* etos = fitted.etos.data();
  ReportExtras extras;
  extras.qc = &days.qc;
  extras.keep_flagged = s.keep_flagged;
  extras.lacking_days = days.lacking_days;
  extras.first_lacking = days.first_lacking;
  if (s.validate) extras.validation = &fitted.validation;
  extras.average = average_note(series, cols, days, fitted);
  extras.network = network_report(series, days.network);
  RunResult res;
  // The texts of every output, staged; standard output is written and checked
  // by the program's road before the renames.
  std::string report = report_table(st, series, fitted.fit, extras);
  std::string notes, stdout_export;
  // The block's text, made (and read back) once for the text and the HTML report.
  std::string block;
  auto the_block = [&]() -> const std::string& {
    if (block.empty()) block = block_text(st.name, etrs, etos, "\n");
    return block;
  };
  auto deliver = [&](const Target& t, const std::string& text, const std::string& note) {
    if (t.to_stdout()) {
      stdout_export = text;
    } else {
      outputs.stage(t.name, text);
      notes += note;
    }
  };
  // A long table made into its file as it is made, not held whole.
  auto deliver_made = [&](const Target& t, const std::function<void(TextSink&)>& make, const std::string& note) {
    if (t.to_stdout()) {
      TextSink whole;
      make(whole);
      stdout_export = std::move(whole.text);
    } else {
      outputs.stage_made(t.name, make);
      notes += note;
    }
  };
  for (const Target& t : s.targets) {
    const std::string opt = t.option;
    if (opt == "chart") {
      deliver(t, report_svg(st, fitted.fit), "Chart: " + t.name + "\n");
    } else if (opt == "report") {
      deliver(t, html_report(s, in, days, fitted, the_block()), "HTML report: " + t.name + "\n");
    } else if (opt == "qc-report") {
      deliver(t, qc_report_csv(series, days.qc) + network_qc_rows(series, days.network),
              "Quality-control report: " + t.name + " (" + std::to_string(days.qc.flags.size()) + " findings" +
                  (days.network.any() ? ", " + std::to_string(days.network.beyond.size()) +
                                            " days beyond the network's own reference ET"
                                      : std::string()) +
                  ")\n");
    } else if (opt == "export-daily") {
      // The coefficients need no daily file: leaving it out is always a way on.
      const DailyExport x =
          export_daily(st, series, cols, s.fill_run,
                       "; or leave out --export-daily: the coefficients are fitted without the daily file "
                       "(--missing-months for a month they lack)");
      std::string note = "Daily input file " + t.name + ": years " + std::to_string(x.first) + " to " +
                         std::to_string(x.last);
      if (s.fill_run > 0) {
        // Short gaps filled for the daily file only; the fit above never saw them.
        note += ", " + std::to_string(x.filled.size()) + " day" + (x.filled.size() == 1 ? "" : "s") +
                " filled (--fill " + std::to_string(s.fill_run) + ")";
      }
      note += "\n";
      for (const FilledDay& f : x.filled) note += "  " + filled_day_text(f, cols) + "\n";
      if (!series.has_precip) note += "  precipitation: not in the data; the file carries 0.00 for every day\n";
      deliver(t, x.text, note);
    } else if (opt == "export-asce") {
      deliver_made(t, [&](TextSink& rows) {
        rows.text +=
          "date,used,ra_mj_m2,rso_mj_m2,rs_rso,es_kpa,ea_kpa,u2_m_s,etos_asce_mm,etrs_asce_mm,hargreaves_raw_mm,"
          "etos_hargreaves_mm,etrs_hargreaves_mm\n";
        BlockWriter row(rows);
        for (std::size_t i = 0; i < series.days.size(); ++i) {
          const WeatherDay& d = series.days[i];
          const FitDay& f = days.fit[i];
          const DayTerms& tm = days.terms[i];
          const bool computable = days.computable[i];
          const bool w = series.weather && computable;
          // Each value laid out in place, a blank cell where it is not known.
          auto value = [&row](bool known, double v) {
            if (known) row.fixed(v, kCsvDecimals);
          };
          char* const date = row.room_for(16);
          row.advance(static_cast<std::size_t>(put_date_text(date, d.date) - date));
          row.put(',');
          row.put(f.usable ? '1' : '0');
          row.put(',');
          row.fixed(tm.ra, kCsvDecimals);
          row.put(',');
          row.fixed(tm.rso, kCsvDecimals);
          row.put(',');
          value(w, d.rs_mj * days.qc.rs_factor / tm.rso);
          row.put(',');
          value(w, tm.es);
          row.put(',');
          value(w, tm.ea);
          row.put(',');
          value(w, tm.u2);
          row.put(',');
          for (int k = 0; k < kReferences; ++k) {
            value(computable, f.asce_mm[k]);
            row.put(',');
          }
          value(computable, f.etohgrv * kMmPerInch);
          for (int k = 0; k < kReferences; ++k) {
            row.put(',');
            if (computable)
              row.fixed(calibrated_mm(k == 0 ? etos[d.date.month - 1] : etrs[d.date.month - 1], f.etohgrv),
                        kCsvDecimals);
          }
          row.put('\n');
        }
      }, "ASCE terms per day: " + t.name + "\n");
    } else if (opt == "into") {
      // Renamed after every other output: a run ended part way never leaves
      // a new block beside the old files it was fitted with.
      outputs.stage(t.name, replace_block(in.into_bytes, t.name, s.station_no, st.name, etrs, etos), Rename::Last);
      notes += "Block " + std::to_string(s.station_no) + " of " + t.name + " replaced (was " +
               quote_text(trimmed(in.replaced.description)) + ")\n";
    }
  }
  // The lines naming the files are said once the files are in place (after
  // the renames), and what follows them in the report with them.
  std::string done = notes.empty() ? std::string() : "\n" + notes;
  if (s.into.empty()) {
    std::string& tail = notes.empty() ? report : done;
    tail += "\nStation block for COEFHGRV.DAT (description, ETrs row, ETos row):\n";
    tail += the_block();
  }
  if (series.weather && !st.wind_height_given && st.wind_height_from.empty())
    res.err += "hgrvet-calibrate: note: wind taken as measured at 2 m (--wind-height not given); a network that "
               "measures at 3 m or 10 m would change the coefficients\n";
  res.err += days.implausible_notes;
  // With an output on standard output, the report goes to standard error.
  const bool export_on_stdout =
      std::any_of(s.targets.begin(), s.targets.end(), [](const Target& t) { return t.to_stdout(); });
  res.out = export_on_stdout ? stdout_export : report;
  if (export_on_stdout) res.err = report + res.err;
  (export_on_stdout ? res.done_err : res.done_out) = done;
  return res;
}

namespace {

// The whole run: parse → read → check → fit → write, every target and input
// checked before anything is staged.
RunResult run_checked(const Args& o, OutputSet& outputs) {
  if (o.positional.size() > 1) usage("more than one weather file: " + o.positional[0] + " and " + o.positional[1] +
                                      ": give one, and quote a value that holds blanks (--name \"FALLON NV\", "
                                      "--missing \"NA,NO RECORD\")");
  if (o.has("list")) {
    for (const char* k : {"into", "chart", "export-daily", "export-asce", "qc-report", "report", "validate"})
      if (o.has(k)) usage(std::string("--list shows a file; it does not go with --") + k);
    if (!o.positional.empty()) usage("--list shows a coefficient file; it takes no weather file");
    RunResult res;
    res.out = list_blocks(o.get("list"));
    return res;
  }
  if (o.has("profile") && o.get("profile") == "list") {
    RunResult res;
    res.out = profiles_listing();
    return res;
  }
  Settings settings = parse_settings(o);
  // The coefficient file of --into is read, changed and renamed back under
  // its lock, so that runs changing other blocks at once each keep theirs.
  if (!settings.into.empty()) outputs.lock(settings.into);
  const Inputs inputs = read_inputs(settings);
  take_profile_wind(&settings, inputs);
  const Days days = check_days(settings, inputs);
  const Fitted fitted = fit_days(settings, days);
  return write_outputs(settings, inputs, days, fitted, outputs);
}

}  // namespace

RunResult run(const std::vector<std::string>& args, const StdoutSink& emit) {
  static const Program program{"hgrvet-calibrate", help_text(), [] {
                                 std::vector<OptionDef> o = kOptions;
                                 for (const OptionDef& w : weather_reading_options()) o.push_back(w);
                                 return o;
                               }()};
  return run_program(program, args, run_checked, emit);
}

}  // namespace hgrvet::calibrate
