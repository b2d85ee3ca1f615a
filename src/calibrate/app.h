// hgrvet-calibrate: fit a station's monthly coefficients for hgrvet from daily
// weather (or reference ET) in a CSV file, and write hgrvet's daily input file.
#pragma once
#include <string>
#include <vector>

namespace hgrvet::calibrate {

struct RunResult {
  int status = 0;
  std::string out;  // standard output
  std::string err;  // standard error: one message line on failure
};

// Run the tool on its arguments (without the program name).
RunResult run(const std::vector<std::string>& args);

std::string help_text();

}  // namespace hgrvet::calibrate
