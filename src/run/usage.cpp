#include "run/usage.h"

#include <string_view>

#include "hgrvet_version.h"
#include "runtime/platform_text.h"

namespace hgrvet::run {
namespace {

// The text in three pieces around the lines that differ on Windows: the
// usage line of the help words ("/?" there too) and the scripted run (cmd has
// no printf: the answers are a file's lines).
constexpr std::string_view kUsageHead = "Usage: hgrvet             (the three answers on the console or on standard input)\n";
constexpr std::string_view kHelpWords = "       hgrvet --help | -h | --version\n";
constexpr std::string_view kHelpWordsWindows = "       hgrvet --help | -h | /? | --version\n";
constexpr std::string_view kUsage =
    "\n"
    "hgrvet computes daily reference evapotranspiration for one weather station over\n"
    "whole years: ETrs (tall reference) and ETos (short reference), each the 1985\n"
    "Hargreaves temperature method times a calibrated monthly coefficient.\n"
    "\n"
    "It reads the station table from COEFHGRV.DAT in the working folder, lists its 15\n"
    "stations and asks for three answers, one a line:\n"
    "  1. the station number (1 to 15);\n"
    "  2. the daily weather input file;\n"
    "  3. the output file: one line per day with the date, ETos and ETrs in inches\n"
    "     and the precipitation (an existing file is overwritten).\n"
    "A name with blanks, commas or slashes must be quoted ('my data.txt'); only its\n"
    "first 80 characters are used; a name that does not exist is created empty.\n"
    "\n";
constexpr std::string_view kScripted = "Scripted:  printf '1\\ndaily.txt\\nresult.txt\\n' | hgrvet\n";
constexpr std::string_view kScriptedWindows =
    "Scripted:  type answers.txt | hgrvet\n"
    "           (answers.txt holding the three answers, one a line)\n";
constexpr std::string_view kUsageTail =
    "\n"
    "Exit status: 0 done; 4 a warning (a day-number mismatch, a station number\n"
    "outside 1 to 15, an invalid run-time option); 8 an error in the data or in a\n"
    "file name; 12 a file that cannot be read or written; 16 not enough memory.\n"
    "Messages go to standard error, followed by \"Program Completed\".\n"
    "\n"
    "Companion programs, installed beside hgrvet (each with --help): hgrvet-calibrate\n"
    "(coefficients from weather data), hgrvet-check (checks a daily file),\n"
    "hgrvet-convert (a weather CSV to a daily file), hgrvet-summary (monthly and\n"
    "annual totals), hgrvet-batch (many stations).\n"
    "\n";

}  // namespace

std::optional<std::string> command_line_text(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // "/?" is cmd's --help on Windows.
    if (word == "--help" || word == "-h" || (platform::kWindowsConventions && word == "/?")) {
      const bool windows = platform::kWindowsConventions;
      return std::string(kUsageHead) + std::string(windows ? kHelpWordsWindows : kHelpWords) + std::string(kUsage) +
             std::string(windows ? kScriptedWindows : kScripted) + std::string(kUsageTail) +
             "hgrvet " HGRVET_VERSION "\n";
    }
    if (word == "--version") return std::string("hgrvet " HGRVET_VERSION "\n");
  }
  return std::nullopt;
}

}  // namespace hgrvet::run
