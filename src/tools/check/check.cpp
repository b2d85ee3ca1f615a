#include "tools/check/check.h"

#include "kit/check/check.h"
#include "kit/hgrvet/hgrvet_files.h"
#include "kit/output/input_file.h"
#include "runtime/platform_process.h"

namespace hgrvet::tools::check {

std::string help_text() {
  return R"HELP(Usage: hgrvet-check DAILY [--coef COEFHGRV.DAT] [--station N]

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
  - values beyond the weather of the earth (temperatures outside -130 to
    140 F, precipitation outside 0 to 78.74 in), a day whose reference ET or
    precipitation the output's fields cannot hold, temperatures that look
    like degrees C (the warmest month's mean maximum below 50 F), a month's
    mean average more than 5.4 F outside its mean minimum to maximum, and a
    year's precipitation above 472.44 in (12,000 mm);
  - warnings: placeholders that hgrvet would take as real temperatures or
    precipitation (the numbers of the weather reader's default --missing
    list, however written: -99, -99.00, -999.9, 9999), values left out with a
    slash or null value (hgrvet keeps the previous day's), records it never
    reads, and a week or more of temperatures on one straight line (within
    the file's 0.01), which looks filled by interpolation, not measured.
With --coef it also reads the coefficient file as hgrvet loads it (15 station
blocks), and with --station N the twelve ETrs and ETos coefficients of that
station, and warns when that block's description and the daily file's
station name share no word (compared without regard to case or punctuation,
leaving out words such as SAMPLE and STATION), naming the blocks that do.

Options:
  --coef FILE     the coefficient file hgrvet will read (COEFHGRV.DAT)
  --station N     the station number that will be answered, 1..15 (needs --coef)
  --help          show this text
  --version       show the version

It never creates or changes a file; a missing file is reported as missing
(hgrvet itself would create an empty file of that name and stop).

Exit status: 0 a run would succeed without warnings; 1 problems or warnings
were found, or a file cannot be read; 2 a usage error.
)HELP";
}

RunResult run(const std::vector<std::string>& args, const StdoutSink& emit) {
  static const Program program{"hgrvet-check", help_text(), {{"coef", 0, true}, {"station", 0, true}}};
  return run_program(
      program, args,
      [](const Args& a, OutputSet&) {
        if (a.positional.empty()) usage("no daily input file named: hgrvet-check DAILY [--coef COEFHGRV.DAT --station N]");
        if (a.positional.size() > 1)
          usage("one daily input file at a time: " + a.positional[0] + " and " + a.positional[1] +
                ": hgrvet-check DAILY [--coef COEFHGRV.DAT --station N]");
        int station = 0;
        if (a.has("station")) {
          if (!a.has("coef")) usage("--station needs --coef FILE");
          station = static_cast<int>(option_integer(a, "station", 1, kStations));
        }
        const std::string& daily = a.positional[0];
        std::vector<Finding> found;
        std::string coef_bytes;
        if (a.has("coef")) {
          const std::string& coef = a.get("coef");
          coef_bytes = read_existing_bytes(coef, "coefficient file");
          const std::vector<Finding> c = check_coefficients(coef, coef_bytes, station);
          found.insert(found.end(), c.begin(), c.end());
        }
        DailyExtent extent;
        const std::vector<Finding> d = check_daily(daily, read_existing_bytes(daily, "daily input file"), &extent);
        // The block chosen for the daily file's station, by their names.
        if (station > 0) {
          const std::vector<Finding> n = check_station_block(a.get("coef"), coef_bytes, station, extent.name);
          found.insert(found.end(), n.begin(), n.end());
        }
        found.insert(found.end(), d.begin(), d.end());
        RunResult res;
        int warnings = 0;
        for (const Finding& f : found) {
          res.out += finding_line(f) + "\n";
          warnings += f.warning;
        }
        const int errors = static_cast<int>(found.size()) - warnings;
        if (found.empty()) {
          res.out += daily + ": no problems found: hgrvet will read " + std::to_string(extent.days) + " days of " +
                     platform::text_utf8(extent.name) + ", " + std::to_string(extent.begin) + " to " + std::to_string(extent.end1) + "\n";
        } else {
          res.out += std::to_string(found.size()) + (found.size() == 1 ? " problem" : " problems") + ": " +
                     std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") + std::to_string(warnings) +
                     (warnings == 1 ? " warning\n" : " warnings\n");
          res.status = kBadData;
        }
        return res;
      },
      emit);
}

}  // namespace hgrvet::tools::check
