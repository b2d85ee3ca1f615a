// The one way the calibration tool fails: a message line that names what was
// wrong and where (file, line, column, or the option), and the exit status.
// Nothing is written to any output file before every check has passed, so a
// failure never leaves a file changed.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace hgrvet::kit {

enum ExitStatus : int { kOk = 0, kBadData = 1, kUsage = 2 };

struct Failure : std::runtime_error {
  int status;
  Failure(const std::string& message, int exit_status = kBadData) : std::runtime_error(message), status(exit_status) {}
};

// A usage error: the message with a pointer to --help, status 2.
[[noreturn]] inline void usage(const std::string& what) { throw Failure(what + " (see --help)", kUsage); }

// "FILE:LINE:COL: NAME" (the column and its name left out when not given):
// the place of a fault in a file, as compilers write it, so that an editor
// can jump to it.
std::string place(const std::string& file, int line, int column = 0, const std::string& column_name = {});

// A cell or other text of the input as a message shows it: between quotation
// marks, control bytes, quotation marks and backslashes escaped (\t, \n, \x00),
// and cut after 40 characters with "…" so that a huge cell stays one line.
std::string quote_text(std::string_view text);

}  // namespace hgrvet::kit
