// hgrvet-batch: runs the unchanged hgrvet for every row of a manifest (station,
// input file, output file, coefficient file), several at a time, each in a
// fresh working folder, and moves each output into place only when its run
// succeeded.
#pragma once
#include <string>
#include <vector>

#include "kit/cli/tool.h"

namespace hgrvet::tools::batch {

// The tool is written in the kit's terms: its failures, options, files and weather.
using namespace kit;

// The exit status of a run whose rows are done but for some that another
// run holds (they are neither done nor failed): wait for it, then look again.
inline constexpr int kHeld = 3;

// The most times --retries runs a row again.
inline constexpr int kMostRetries = 100;

std::string help_text();
// The options it takes.
const std::vector<OptionDef>& options();
// Runs the program on its arguments (without the program name); standard
// output goes through `emit` before any file is renamed into place.
RunResult run(const std::vector<std::string>& args, const StdoutSink& emit = {});

}  // namespace hgrvet::tools::batch
