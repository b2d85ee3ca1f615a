// A daily input file and a coefficient file judged as hgrvet will read them:
// every problem that would stop or spoil a run, each with its file, line and
// column. hgrvet-check prints these findings; hgrvet-convert holds the daily
// file it is about to write against them.
#pragma once
#include <string>
#include <vector>

#include "kit/cli/tool.h"
#include "kit/hgrvet/hgrvet_files.h"

namespace hgrvet::kit {

struct Finding {
  std::string file;
  int line = 0;
  int column = 0;
  bool warning = false;
  std::string text;
  bool implausible = false;  // data that look mislabelled, not a fault of the file's form
  bool straight_line = false;  // a warning of temperatures that look filled, not measured
};

// The fewest consecutive days whose temperatures lie on one straight line
// (within the daily file's 0.01) that hgrvet-check warns of: a week, as a gap
// filled by interpolation leaves it.
constexpr int kStraightLineDays = 7;

// The physical limits of a daily record's values, in the daily file's units:
// 2,000 mm of precipitation, and -90 to 60 C.
inline constexpr float kMaxPrecipIn = 78.74f;
inline constexpr float kMinTempF = -130.0f, kMaxTempF = 140.0f;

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
// The findings of check_daily for a file the kit has just written, whose
// daily records are `days`, one a line from line 4 on: the same findings in
// the same order, but for the warnings of temperatures on a straight line
// (whether the values the writer was given look filled is a warning for the
// user of a file, not of its writer), the header read as hgrvet reads it and
// each record taken from the values its line was written from instead of
// being read again.
// When the header does not end on line 3 or the file has another number of
// lines, every record is read from the text. The text is lent to the check,
// not copied, and is the same when it returns.
std::vector<Finding> check_written_daily(const std::string& file, std::string& bytes,
                                         const std::vector<WrittenDay>& days);
// Every finding for the coefficient file text; with station 1..15 also the
// coefficients of that station (0: none chosen).
std::vector<Finding> check_coefficients(const std::string& file, const std::string& bytes, int station);

// A warning when the daily file's station `daily_name` and the description of
// block `station` of the coefficient file share no word (same_station_name in
// station.h): hgrvet would give that station another station's coefficients.
// It names the blocks whose descriptions do share one, each a choice for
// `choose` ("give --station"; hgrvet-batch's "set the row's station to").
// None when they match, when no station is chosen, or when the file does not
// hold that block.
std::vector<Finding> check_station_block(const std::string& file, const std::string& bytes, int station,
                                         const std::string& daily_name, const std::string& choose = "give --station");
// The same for blocks already read: the warning's text, or "" when they match.
std::string station_block_mismatch(const std::vector<std::string>& descriptions, int station,
                                   const std::string& daily_name, const std::string& choose = "give --station");

// The line a finding is printed as: "FILE:LINE:COLUMN: [warning: ]TEXT".
std::string finding_line(const Finding& f);

}  // namespace hgrvet::kit
