#include "run/usage.h"

#include <string_view>

#include "hgrvet_version.h"

namespace hgrvet::run {
namespace {

constexpr std::string_view kUsage =
    "Usage: hgrvet             (the three answers on the console or on standard input)\n"
    "       hgrvet --help | -h | --version\n"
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
    "\n"
    "Scripted:  printf '1\\ndaily.txt\\nresult.txt\\n' | hgrvet\n"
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
    if (word == "--help" || word == "-h") return std::string(kUsage) + "hgrvet " HGRVET_VERSION "\n";
    if (word == "--version") return std::string("hgrvet " HGRVET_VERSION "\n");
  }
  return std::nullopt;
}

}  // namespace hgrvet::run
