// hgrvet-summary: monthly and annual totals of an hgrvet output file, its
// daily series as CSV with units, and a chart.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/cli/tool.h"
#include "kit/hgrvet/output_file.h"

namespace hgrvet::tools::summary {

// The tool is written in the kit's terms: its failures, options, files and weather.
using namespace kit;

// Sums of printed values, in the units of their last printed digit.
struct Totals {
  std::int64_t etos_th = 0;  // thousandths of an inch
  std::int64_t etrs_th = 0;
  std::int64_t precip_hu = 0;  // hundredths of the input file's unit
  int days = 0;
  void add(const OutputLine& d);
};
Totals total_of(const std::vector<OutputLine>& days, std::size_t begin, std::size_t end);

// Totals as text: inches as printed, or mm as exactly 25.4 times that.
std::string et_text(std::int64_t thousandths, bool mm);
std::string precip_text(std::int64_t hundredths, bool mm);

// The rows of the table: each month of each year, each year, and all the
// years when there are more than one (year "All", label "").
struct TableRow {
  std::string year, label;  // "1991", "Jan" or "Year"
  Totals totals;
};
std::vector<TableRow> table_rows(const OutputFile& f);
std::string table(const OutputFile& f, const std::string& file, bool mm);
std::string daily_csv(const OutputFile& f, bool mm);
std::string chart_svg(const OutputFile& f, bool mm);

// What makes an output that is not whole whole, for an output named on the
// command line (a manifest's row names its own).
inline const std::string kRunAgain = "run hgrvet again for this output";

std::string help_text();
// The options it takes.
const std::vector<OptionDef>& options();
// Runs the program on its arguments (without the program name); standard
// output goes through `emit` before any file is renamed into place.
RunResult run(const std::vector<std::string>& args, const StdoutSink& emit = {});

}  // namespace hgrvet::tools::summary
