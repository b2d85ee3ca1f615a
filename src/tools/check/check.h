// hgrvet-check: reads a daily input file (and optionally the coefficient file
// and the station) exactly as hgrvet will, and lists every problem that would
// stop or spoil the run, each with its file, line and column.
#pragma once
#include <string>
#include <vector>

#include "tools/common/tool.h"

namespace hgrvet::tools::check {

struct Finding {
  std::string file;
  int line = 0;
  int column = 0;
  bool warning = false;
  std::string text;
};

// What hgrvet will read from a daily input file: its station, study period
// and the daily records of that period.
struct DailyExtent {
  std::string name;
  int begin = 0, end1 = 0;
  int days = 0;
};

// Every finding for the daily input file text, in line order; with `extent`,
// also what hgrvet will read.
std::vector<Finding> check_daily(const std::string& file, const std::string& bytes, DailyExtent* extent = nullptr);
// Every finding for the coefficient file text; with station 1..15 also the
// coefficients of that station (0: none chosen).
std::vector<Finding> check_coefficients(const std::string& file, const std::string& bytes, int station);

// The line a finding is printed as: "FILE:LINE:COLUMN: [warning: ]TEXT".
std::string finding_line(const Finding& f);

std::string help_text();
RunResult run(const std::vector<std::string>& args);

}  // namespace hgrvet::tools::check
