// hgrvet-check: reads a daily input file (and optionally the coefficient file
// and the station) exactly as hgrvet will, and lists every problem that would
// stop or spoil the run, each with its file, line and column (the findings of
// kit/check/check.h).
#pragma once
#include <string>
#include <vector>

#include "kit/cli/tool.h"
#include "kit/check/check.h"

namespace hgrvet::tools::check {

// The tool is written in the kit's terms: its failures, options, files and weather.
using namespace kit;

std::string help_text();
// The options it takes.
const std::vector<OptionDef>& options();
// Runs the program on its arguments (without the program name); standard
// output goes through `emit` before any file is renamed into place.
RunResult run(const std::vector<std::string>& args, const StdoutSink& emit = {});

}  // namespace hgrvet::tools::check
