// hgrvet's input files read as hgrvet reads them: the same READ statements of
// src/files (the same formats, the same list-directed reader) over memory
// units, each statement with the lines it used, so that a companion tool judges
// a file exactly as hgrvet will, and can name the line of every finding.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/hgrvet/records.h"

namespace hgrvet::kit {

// --- The daily weather input file ---

struct DailyHeader {
  Statement name_lat;  // READ(1,'(A28/3I2)') NAME, LLAT
  Statement period;    // READ(1,*) ELEV, BEGIN, END1 (not run when the first failed)
  std::string name;    // NAME without its trailing blanks
  std::array<std::int32_t, 3> lat{};
  float elev = 0;
  std::int32_t begin = 0, end1 = 0;
  bool lat_read() const { return !name_lat.fault; }
  bool period_read() const { return lat_read() && !period.fault && begin_given && end_given; }
  bool begin_given = false, end_given = false, elev_given = false;  // not left without a value
};

// The eight fields of a daily record and which of them the READ gave a value
// (a field left as it was by a slash or a null value has none).
enum DayField : int { kNY, kIM, kID, kJD, kPCP, kTMX, kTMN, kTAV, kDayFields };
const char* day_field_name(int field);  // "NY", ..., "TAV" as hgrvet declares them

struct DayRecord {
  Statement st;
  std::int32_t NY = 0, IM = 0, ID = 0, JD = 0;
  float PCP = 0, TMX = 0, TMN = 0, TAV = 0;
  std::array<bool, kDayFields> given{};
};

// A daily record as the kit writes it, on a line of its own: year, month, day,
// day of the year and the four REAL values hgrvet's READ of that line stores.
struct WrittenDay {
  std::int32_t NY = 0, IM = 0, ID = 0, JD = 0;
  float PCP = 0, TMX = 0, TMN = 0, TAV = 0;
};

class DailyInput {
 public:
  explicit DailyInput(const LineFile& file) : file_(file) {}
  DailyHeader read_header();
  // The next READ of a daily record, from the line after the last one used.
  // False when no line is left; a READ that meets the end of the file in the
  // middle of a record is returned with its fault.
  bool read_day(DayRecord* day);
  int next_line() const { return next_; }

 private:
  const LineFile& file_;
  int next_ = 1;
};

// --- The coefficient file COEFHGRV.DAT ---

constexpr int kStations = 15;
constexpr int kMonths = 12;

struct CoefRow {
  Statement st;
  std::array<float, kMonths> v{};
  std::array<bool, kMonths> given{};  // false: left by a null value or a slash (hgrvet keeps 0)
};
struct CoefBlock {
  Statement description;
  std::string text;  // the 28 characters of the description record
  CoefRow etrs, etos;
};
struct CoefFile {
  std::vector<CoefBlock> blocks;  // the complete blocks, in order
  std::optional<Statement> stop;  // the statement that raised a report, if any
  enum Part { kDescription, kEtrsRow, kEtosRow };
  Part stop_in = kDescription;  // which statement of block blocks.size() + 1 it was
};
// The station table as hgrvet loads it: 15 blocks, stopping at the first report.
// `blocks` below 15 reads only the first ones (a single block just written,
// read back without meeting the end of its text).
CoefFile read_coefficient_file(const LineFile& file, int blocks = kStations);

}  // namespace hgrvet::kit
