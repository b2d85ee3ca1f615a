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

// One daily line, held in 32 bytes: a century of them is 1.2 MB.
struct OutputLine {
  int line = 0;
  std::int32_t year = 0, doy = 0, month = 0, day = 0;
  // The printed values as counts of their last digit: ETos and ETrs in
  // thousandths of an inch (F7.3), precipitation in hundredths (F6.2); the
  // seven and six columns hold at most 9,999,999 of them.
  std::int32_t eto_th = 0, etr_th = 0, pcp_hu = 0;
};
// Reads line 1 (the station name, A28), line 2 (the coefficients, 12F6.3) and
// every daily line of an output file, field by field in the columns of
// (I4,I5,2I4,2F7.3,F6.2): the integers with the Iw input rules, the fixed-point
// fields as the exact decimal texts hgrvet printed. Throws Failure naming the
// line and column of a line that is not hgrvet's, with `mend` (what to do
// about a file that is not what hgrvet wrote) when given; asterisks hgrvet
// printed name the daily input's day instead, which a new run would repeat.
struct OutputFile {
  std::string name;
  std::vector<OutputLine> days;
};
OutputFile read_output_file(const LineFile& file, const std::string& file_name, const std::string& mend = {});

// The output of one whole run of hgrvet, read as read_output_file reads it and
// then held to what such a run writes: the file ends with a whole line (CR LF),
// it holds a daily line, the first is day 1 of its year, each later one is the
// day after the line before (the next day of the year, or day 1 of the next
// year after the year's last day by hgrvet's leap-year rule), each gives the
// month and day of its day of the year, and the last is the last day of its
// year. Throws Failure naming the line and column, with `mend` (what makes the
// file whole: run hgrvet again) after the fault.
OutputFile read_whole_output(const LineFile& file, const std::string& file_name, const std::string& mend);

// The study period an output covers against its input's (BEGIN and END1 of the
// input's header, `input` naming it and `period_line` the line that holds
// them); `f` is whole (read_whole_output). Throws Failure naming the output's
// line, with `mend`.
void check_study_period(const OutputFile& f, const std::string& file_name, int begin, int end1,
                        const std::string& input, int period_line, const std::string& mend);

// The bytes of a file that does not change while it is read: its size when
// opened, the count of bytes read and its size at the end are one, and its
// time of last change is the same before and after ("-", standard input, is
// read as it comes). Throws Failure naming the file (a file still being
// written: wait for its writer, then `mend`); `what` names its kind.
std::string read_unchanging_file(const std::string& path, const char* what, const std::string& mend);

}  // namespace hgrvet::kit
