// hgrvet's answer to --help, -h and --version. The program takes no arguments
// of its own: every other word of the command line is left to the run-time
// (its options), and a run with none is the usual run.
#pragma once
#include <optional>
#include <string>

namespace hgrvet::run {

// The text for the first --help, -h or --version among the arguments (on
// Windows "/?" too, and the help shows cmd's syntax), or nothing when there
// is none.
std::optional<std::string> command_line_text(int argc, const char* const* argv);

}  // namespace hgrvet::run
