// A daily input file and a coefficient file judged as hgrvet will read them:
// every problem that would stop or spoil a run, each with its file, line and
// column. hgrvet-check prints these findings; hgrvet-convert holds the daily
// file it is about to write against them.
#pragma once
#include <string>
#include <vector>

#include "kit/cli/tool.h"

namespace hgrvet::kit {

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

}  // namespace hgrvet::kit
