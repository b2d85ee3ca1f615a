#include "tools/convert/convert.h"

#include <algorithm>

#include "kit/weather/plausibility.h"

#include "kit/check/check.h"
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


namespace {

// Both ends count: n starts at 1 and grows with each step from a to b, so 30 to 31 December gives
// 2 days. Stepping with next_day keeps the count on the same calendar as the dates. a must not be
// later than b, or the loop does not run and the count stays 1.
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
  // Only the daily file's values are kept of each day.
  DailySeries series = read_daily_weather(read.table, cols, read.options, &faults);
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
  static const Program program{"hgrvet-convert", help_text(), options()};
  return run_program(program, args, convert, emit);
}

}  // namespace hgrvet::tools::convert
