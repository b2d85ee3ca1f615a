// hgrvet-calibrate: fit a station's monthly coefficients for hgrvet from daily
// weather (or reference ET) in a CSV file, and write hgrvet's daily input file.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "kit/cli/failure.h"

namespace hgrvet::calibrate {

// The tool is written in the kit's terms: its failures, options, files and weather.
using namespace kit;

struct RunResult {
  int status = 0;
  std::string out;  // standard output
  std::string err;  // standard error: one message line on failure
};

// Run the tool on its arguments (without the program name). The text for
// standard output is also in RunResult::out.
RunResult run(const std::vector<std::string>& args);
// The same, with standard output delivered through `emit` before the first
// file is renamed into place; `emit` returns false when the text could not be
// written, and the run then fails with no file changed.
using StdoutSink = std::function<bool(const std::string&)>;
RunResult run(const std::vector<std::string>& args, const StdoutSink& emit);

std::string help_text();

}  // namespace hgrvet::calibrate
