#include "tools/check/check.h"

#include "kit/check/check.h"
#include "kit/hgrvet/hgrvet_files.h"
#include "kit/output/input_file.h"
#include "runtime/platform_process.h"

namespace hgrvet::tools::check {


RunResult run(const std::vector<std::string>& args, const StdoutSink& emit) {
  static const Program program{"hgrvet-check", help_text(), options()};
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
