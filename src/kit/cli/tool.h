// What every companion tool shares: the outcome of a run (standard output,
// standard error, exit status), the one failure channel (calibrate/failure.h,
// shared with hgrvet-calibrate), command-line options from a table, the place
// of a finding in a file, and the driver that maps a run onto the process.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hgrvet_version.h"
#include "kit/cli/failure.h"
#include "kit/cli/text_out.h"

namespace hgrvet::kit {

// The version every companion tool reports with --version: the release's, set
// once in CMake.
inline constexpr const char* kVersion = HGRVET_VERSION;

struct RunResult {
  int status = kOk;
  std::string out;  // standard output
  std::string err;  // standard error
};

// "FILE:LINE:COLUMN" (column left out when 0), the place of a finding.
std::string at(const std::string& file, int line, int column = 0);

// Command-line options from a table: each option has a long name, an optional
// one-letter name, and takes a value or not. --help and --version are always
// known. Unknown options, a missing value and an option given twice are usage
// errors (Failure with kUsage).
struct OptionDef {
  const char* name;  // "coef" for --coef
  char letter;       // 'j' for -j, 0 for none
  bool takes_value;
};
struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  bool has(const std::string& k) const { return values.count(k) != 0; }
  const std::string& get(const std::string& k) const { return values.at(k); }
};
Args parse_args(const std::vector<std::string>& args, const std::vector<OptionDef>& options);

// A whole number in lo..hi for an option, else a usage error naming it.
long option_integer(const Args& a, const std::string& key, long lo, long hi);

// Runs a tool: --help and --version answered from `help`, a Failure turned
// into one "TOOL: message" line on standard error with its status.
RunResult run_tool(const char* tool, const std::vector<std::string>& args, const std::string& help,
                   const std::function<RunResult(const std::vector<std::string>&)>& body);

// The process side of run_tool: writes the outcome and returns the status.
int tool_main(int argc, char** argv, RunResult (*run)(const std::vector<std::string>&));

}  // namespace hgrvet::kit
