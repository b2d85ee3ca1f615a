// hgrvet-calibrate: fit a station's monthly coefficients for hgrvet from daily
// weather (or reference ET) in a CSV file, and write hgrvet's daily input file.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "kit/cli/tool.h"
#include "kit/hgrvet/station.h"
#include "kit/weather/asce.h"
#include "kit/weather/columns.h"
#include "kit/weather/csv.h"
#include "kit/weather/daily_file.h"
#include "kit/weather/profiles.h"
#include "kit/weather/weather.h"
#include "tools/calibrate/coef_file.h"
#include "tools/calibrate/fit.h"
#include "tools/calibrate/network_check.h"
#include "tools/calibrate/qc.h"

namespace hgrvet::calibrate {

// The tool is written in the kit's terms: its failures, options, files and weather.
using namespace kit;

// Runs the program on its arguments (without the program name); standard
// output goes through `emit` before the first file is renamed into place, and
// when it cannot be written the run fails with no file changed.
RunResult run(const std::vector<std::string>& args, const StdoutSink& emit = {});

std::string help_text();
// The options it takes: its own and the weather reader's.
const std::vector<OptionDef>& options();

// The steps of a calibration, each a function a test can call: parse the
// options, read the inputs, check the days, fit, write the outputs.

// One output target: the option, its value, and whether it is standard output.
struct Target {
  const char* option;
  std::string name;
  bool to_stdout() const { return name == "-"; }
};

// The options of a calibration, checked (usage errors name the option), and
// every target checked as a target (a device, a FIFO, a read-only file, a file
// with other hard links, a name of the weather file refused) before anything
// is read.
// The most usable days --min-days asks of a month: a month's days over a
// long record (a century of Januaries holds 3,100), with room to spare.
inline constexpr int kMostMinDays = 100000;

struct Settings {
  std::string csv;  // the weather file
  Station station;
  WeatherOptions reading;
  std::vector<ColumnAlias> aliases;
  std::string profile;             // --profile NAME|FILE|none; "" to find it from the header
  bool date_format_given = false;  // --date-format given: a profile's date form gives way to it
  int min_days = 20, fill_run = 0, station_no = 0;
  bool keep_flagged = false, validate = false, accept_implausible = false;
  QcChecks qc;                  // the quality checks on (--qc-skip)
  MissingMonths missing;        // --missing-months (keep's values come with the --into block)
  std::vector<Target> targets;  // --chart, --export-daily, --export-asce, --qc-report, --report, --into, in that order
  std::string into;             // --into, when given
  int report_year = 0;          // --report-year: the year whose days the HTML report draws (0: the last whole one)
  std::vector<std::string> options_given;  // "--name TEXT", ... and the weather file, for the HTML report
};
Settings parse_settings(const Args& o);

// The weather file read (and the coefficient file of --into).
struct Inputs {
  CsvTable table;
  Columns columns;
  WeatherSeries series;
  std::string into_bytes;
  StationBlock replaced;  // the block --into replaces
  std::optional<Profile> profile;  // the network's profile the file was read with
};
Inputs read_inputs(const Settings& s);
// The profile's wind height taken for the station's, unless --wind-height gave one.
void take_profile_wind(Settings* s, const Inputs& in);

// Each day checked: quality control, the daily record's values as hgrvet reads
// them back, hgrvet's Hargreaves value, the ASCE terms and reference ET, and
// whether the fit uses it.
struct Days {
  QcResult qc;
  std::vector<DailyRecord> records;
  std::vector<FitDay> fit;
  std::vector<AsceTerms> terms;
  std::vector<unsigned char> computable;  // every value of hgrvet's Hargreaves value there, and tmax >= tmin
  int lacking_days = 0;       // days left out for a missing value
  std::string first_lacking;  // the first of them
  MissingMonths missing;      // what a month that cannot be fitted gets, keep's values read
  std::vector<float> other_etohgrv;  // with a tavg column: each day's base value from (max+min)/2 instead
  std::string implausible_notes;  // --accept-implausible: the findings, as notes
  NetworkComparison network;      // the ASCE values against the network's own reference ET
};
Days check_days(const Settings& s, const Inputs& in);

// The coefficients fitted (and leave-one-year-out when asked).
struct Fitted {
  Fit fit;
  std::vector<YearCheck> validation;
  std::array<float, 12> etrs{}, etos{};
};
Fitted fit_days(const Settings& s, const Days& days);

// The texts of every output, staged in `outputs` (or standard output for
// "-"), and the report.
RunResult write_outputs(const Settings& s, const Inputs& in, const Days& days, const Fitted& fitted,
                        OutputSet& outputs);

}  // namespace hgrvet::calibrate
