// hgrvet-convert: hgrvet's daily weather input file from a CSV file of daily
// maximum and minimum temperature (and optionally average temperature and
// precipitation), for whole calendar years, with short gaps filled on request.
#pragma once
#include <string>
#include <vector>

#include "kit/cli/tool.h"

namespace hgrvet::tools::convert {

// The tool is written in the kit's terms: its failures, options, files and weather.
using namespace kit;

std::string help_text();
// The options it takes: its own and the weather reader's.
const std::vector<OptionDef>& options();
// Runs the program on its arguments (without the program name); standard
// output goes through `emit` before any file is renamed into place.
RunResult run(const std::vector<std::string>& args, const StdoutSink& emit = {});

}  // namespace hgrvet::tools::convert
