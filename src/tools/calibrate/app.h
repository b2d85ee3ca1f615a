// hgrvet-calibrate: fit a station's monthly coefficients for hgrvet from daily
// weather (or reference ET) in a CSV file, and write hgrvet's daily input file.
#pragma once
#include <string>
#include <vector>

#include "kit/cli/tool.h"

namespace hgrvet::calibrate {

// The tool is written in the kit's terms: its failures, options, files and weather.
using namespace kit;

// Runs the program on its arguments (without the program name); standard
// output goes through `emit` before the first file is renamed into place, and
// when it cannot be written the run fails with no file changed.
RunResult run(const std::vector<std::string>& args, const StdoutSink& emit = {});

std::string help_text();

}  // namespace hgrvet::calibrate
