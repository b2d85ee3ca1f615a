// hgrvet-summary over many output files: one table across stations, a row per
// output file and year (annual ETos, ETrs, precipitation and days), as CSV,
// and a chart of annual ETos per station.
#pragma once
#include <string>
#include <vector>

#include "tools/summary/summary.h"

namespace hgrvet::tools::summary {

struct StationYear {
  std::string station;  // the station name of the output's first line
  std::string output;   // the output file, as named
  int year = 0;
  Totals totals;
};

// The annual totals of one output file, year by year in the file's order.
std::vector<StationYear> station_years(const OutputFile& f, const std::string& output);

// The table as CSV: station,output,year,days,etos_UNIT,etrs_UNIT,precip_UNIT.
std::string stations_csv(const std::vector<StationYear>& rows, bool mm);
// An SVG chart of annual ETos, one line per output file.
std::string stations_chart(const std::vector<StationYear>& rows, bool mm);

// The whole run over many output files (the positional ones, then those of
// --manifest, each whole and, for a manifest's row, covering its input's study
// period): the CSV on standard output, or in --csv FILE; --chart FILE.svg
// (- for standard output); the files staged in `outputs`.
RunResult stations_run(const Args& a, bool mm, OutputSet& outputs);

}  // namespace hgrvet::tools::summary
