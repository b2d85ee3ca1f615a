#include "tools/convert/convert.h"

#include <algorithm>

#include "kit/weather/plausibility.h"

#include "kit/hgrvet/check.h"
#include "kit/hgrvet/station_options.h"
#include "kit/output/input_file.h"
#include "kit/output/output_file.h"
#include "kit/weather/columns.h"
#include "kit/weather/csv.h"
#include "kit/weather/fill.h"
#include "kit/weather/plausibility.h"
#include "kit/weather/profiles.h"
#include "kit/weather/reading_options.h"
#include "kit/weather/weather.h"

namespace hgrvet::tools::convert {

std::string help_text() {
  return R"HELP(Usage: hgrvet-convert WEATHER.csv --name TEXT --lat LAT --elev VALUE -o DAILY [--fill N]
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
maximum below the minimum, a temperature outside -90..60 C, precipitation
outside 0..2000 mm, each with the unit or placeholder it looks like) are
refused, each kind on one line with its count, its first places and the option
that would mend it, and nothing is written. --fill N (0 to 7) fills each run of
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
  --fill N        fill runs of at most N missing days, 0 to 7 (default 0: none)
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
                  month's mean maximum below 50 F or above 130 F, a month's
                  mean average 3 C outside its mean minimum to maximum, a
                  year's precipitation above 12,000 mm, a number of the
                  default --missing list read as data); without it each
                  finding and its likely mend stop the run
  --missing LIST  what means a missing value, comma-separated: texts without
                  regard to case, numbers by their value (default NA,N/A,NaN,
                  null,M,-99,-99.9,-999,-999.9,-9999,-9999.9,999,9999)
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
}

namespace {

std::string span_text(Date a, Date b) {
  int n = 1;
  for (Date d = a; d < b; d = next_day(d)) ++n;
  return date_text(a) + " to " + date_text(b) + " (" + std::to_string(n) + (n == 1 ? " day)" : " days)");
}

RunResult convert(const Args& a, OutputSet& files) {
  if (a.has("list-profiles") || (a.has("profile") && a.get("profile") == "list")) {
    RunResult res;
    res.out = profiles_listing();
    return res;
  }
  if (a.positional.empty()) usage("no weather CSV file named: hgrvet-convert WEATHER.csv --name TEXT --lat LAT --elev VALUE -o DAILY");
  if (a.positional.size() > 1) usage("one weather CSV file at a time: " + a.positional[0] + " and " + a.positional[1] +
          ": give one, and quote a value that holds blanks (--name \"NORTH VALLEY\")");
  if (!a.has("output")) usage("missing option -o DAILY (the daily input file to write)");
  LatitudeFields lat;
  const Station st = station_options(a, &lat);
  const int fill = fill_option(a);
  WeatherOptions reading = weather_options(a);
  reading.references = false;  // the daily file needs temperatures only
  const std::vector<ColumnAlias> aliases = column_aliases(a);
  const std::string& csv = a.positional[0];
  const std::string& out = a.get("output");
  // -o - writes the daily file on standard output, and the report goes to
  // standard error.
  const bool to_stdout = out == "-";
  FilesInUse in_use;
  in_use.input(csv, "the weather CSV file");
  in_use.output(out, "-o");
  if (!to_stdout) check_target(out);

  // The weather read and the daily file made as hgrvet-calibrate
  // --export-daily makes it: one reader, one writer. Every problem of the
  // file is listed at once, each kind on one line.
  ProfiledTable read =
      read_profiled_table(read_text_file(csv, "weather CSV file"), csv, a.has("profile") ? a.get("profile") : "",
                          a.has("date-format"), aliases, reading);
  const Columns& cols = read.columns;
  Faults faults;
  WeatherSeries series = read_weather(read.table, cols, read.options, &faults);
  // The table's text and cells go once the days are read: the daily file is
  // made from the days alone.
  read.table = CsvTable();
  // Data that pass every daily limit may still be labelled with the wrong
  // unit: looked at while the series has its days, said after the faults.
  const std::vector<Implausible> mislabelled = implausible_columns(series, cols, st);
  DailyExport x = export_daily_from(st, &series, cols, fill, &faults);
  const std::size_t n = faults.count();
  faults.raise_if_any(with_thousands(n) + (n == 1 ? " problem" : " problems") + "; " +
                      (to_stdout ? std::string("the daily file") : out) + " was not written");
  std::string implausible;
  refuse_implausible(mislabelled, a.has("accept-implausible"), "hgrvet-convert", &implausible);
  // The file written must be one hgrvet reads without a finding: its header
  // read as hgrvet reads it, its records judged by the values written.
  std::vector<Finding> found = check_written_daily(to_stdout ? std::string("-") : out, x.text, x.records);
  if (a.has("accept-implausible"))  // told above, and accepted
    found.erase(std::remove_if(found.begin(), found.end(), [](const Finding& f) { return f.implausible; }), found.end());
  // (Temperatures on a straight line are hgrvet-check's warning to the user
  // of a daily file, not judged here: the days --fill filled are listed
  // below, and the CSV file's own values are what they are.)
  if (!found.empty())
    throw Failure("the daily file made from " + csv + " does not pass the check: " + finding_line(found[0]));
  RunResult res;
  if (to_stdout)
    res.out = x.text;
  else
    files.stage(out, x.text);
  std::string report = read.note.empty() ? std::string() : "Layout: " + read.note + "\n";
  report += "Latitude line: " + latitude_note(lat) + "\n";
  report += series.has_tavg ? "Average temperature: " + cols[Quantity::Tavg].name + " from the file\n"
                            : std::string("Average temperature: (max+min)/2, the file has no average temperature column\n");
  if (!x.filled.empty()) {
    report += "Filled:\n";
    for (const FilledDay& f : x.filled) report += "  " + filled_day_text(f, cols) + "\n";
  }
  if (!series.missing_counts.empty())
    report += "No value: " + missing_counts_text(series.missing_counts) + " (--missing)\n";
  if (!series.has_precip)
    report += "Precipitation: not in the data; the daily file carries 0.00 for every day\n";
  if (!x.left_out.empty()) {
    report += "Left out (not whole calendar years):\n";
    for (const auto& [from, to] : x.left_out) report += "  " + span_text(from, to) + "\n";
  }
  // Said once the file is in place.
  const std::string wrote = "Wrote " + (to_stdout ? std::string("standard output") : out) + ": " + std::to_string(x.first) + " to " +
            std::to_string(x.last) + ", " + std::to_string(x.days) + " days\n";
  put_report(&res, "hgrvet-convert", report, to_stdout, wrote);
  res.err += implausible;
  return res;
}

}  // namespace

RunResult run(const std::vector<std::string>& args, const StdoutSink& emit) {
  static const Program program{
      "hgrvet-convert", help_text(), [] {
        std::vector<OptionDef> o = {
            {"name", 0, true}, {"lat", 0, true}, {"elev", 0, true}, {"output", 'o', true}, {"fill", 0, true},
            {"list-profiles", 0, false}};
        for (const OptionDef& w : weather_reading_options()) o.push_back(w);
        return o;
      }()};
  return run_program(program, args, convert, emit);
}

}  // namespace hgrvet::tools::convert
