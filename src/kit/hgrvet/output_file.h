// hgrvet's output file read back: line 1 the station name, line 2 the twelve
// ETrs coefficients, then one daily line per day in the columns of
// (I4,I5,2I4,2F7.3,F6.2). hgrvet never reads this file, so no READ statement
// of hgrvet decides what it means: the integers are read with the run-time's
// Iw input rules and the fixed-point fields as the exact decimal texts hgrvet
// printed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/hgrvet/records.h"

namespace hgrvet::kit {

struct OutputLine {
  int line = 0;
  std::int32_t year = 0, doy = 0, month = 0, day = 0;
  // The printed values as counts of their last digit: ETos and ETrs in
  // thousandths of an inch (F7.3), precipitation in hundredths (F6.2).
  std::int64_t eto_th = 0, etr_th = 0, pcp_hu = 0;
};
// Reads line 1 (the station name, A28), line 2 (the coefficients, 12F6.3) and
// every daily line of an output file, field by field in the columns of
// (I4,I5,2I4,2F7.3,F6.2): the integers with the Iw input rules, the fixed-point
// fields as the exact decimal texts hgrvet printed. Throws Failure naming the
// line and column of a line that is not hgrvet's.
struct OutputFile {
  std::string name;
  std::vector<OutputLine> days;
};
OutputFile read_output_file(const LineFile& file, const std::string& file_name);

}  // namespace hgrvet::kit
