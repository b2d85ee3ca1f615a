// hgrvet-summary's --report: the totals of one output, or the table across
// stations, as one HTML page to open and share (kit/report/html), every
// number the text table's or the CSV file's.
#pragma once
#include <string>
#include <vector>

#include "tools/summary/summary.h"
#include "tools/summary/table.h"

namespace hgrvet::tools::summary {

// One output: the monthly and annual totals, a chart of the monthly totals
// and one of the annual totals.
std::string output_report(const OutputFile& f, const std::string& file, bool mm);

// Across stations: one row per station-year, a chart of annual ETos per
// output file.
std::string stations_report(const std::vector<StationYear>& rows, bool mm, std::size_t outputs);

}  // namespace hgrvet::tools::summary
