// Station blocks of the coefficient file COEFHGRV.DAT: a description record,
// then the ETrs row and the ETos row of 12 values each. The file is read with
// hgrvet's own READ statements (kit/hgrvet/hgrvet_files.h: the same formats
// and list-directed reader, over memory units), so a block is where hgrvet
// finds it and a value is what hgrvet reads.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/base/failure.h"

namespace hgrvet::calibrate {

// The tool is written in the kit's terms: its failures, options, files and weather.
using namespace kit;

constexpr int kStations = 15;

// A coefficient as a (12F6.3) row holds it: hgrvet reads its row list-directed,
// so each six-character field needs a blank before its digits. F6.3 writes
// 0 to 9.9994... as " d.ddd"; from 9.9995 up it writes "10.000" and a negative
// value "-0.001", six characters that run into the field before them ("15.218"
// after " 1.060" reads as one value "1.06015.218", which is no number). The
// REAL hgrvet reads from the text, or nothing when the text has no blank
// before it (or is asterisks).
std::optional<float> coefficient_in_layout(double x);
inline constexpr const char* kLayoutRange = "0 to 9.999";

// Why a coefficient may lie outside what the layout holds, in words for a
// refusal: a coefficient of 10 or more is an ASCE value ten times hgrvet's
// Hargreaves value, a negative one a negative ASCE total.
std::string coefficient_cause(double x);

// One station block as this tool writes it: the description padded to 28
// characters, then each row of 12 coefficients in the (12F6.3) layout, every
// record ending in `eol`. The text is read back with hgrvet's READs before it
// is returned: a value hgrvet would not read back to the same REAL in its
// place is refused (Failure naming the row, the month and the value), so no
// block this tool prints can mislead hgrvet.
std::string block_text(std::string_view description, const float etrs[12], const float etos[12],
                       std::string_view eol);

// Byte range of a block: from the start of its description record to the end
// of the line end after the last record of its ETos row.
struct BlockSpan {
  std::size_t begin = 0, end = 0;
  bool ends_with_line_end = true;  // false when the block is the last text of a file without a final line end
  std::string eol = "\r\n";        // the line end its description record carries
};

// The blocks hgrvet reads from the file, at most 15, up to the end of the file.
// A READ that reports anything but the end of the file (a quote, a
// parenthesis, a bad repeat count, a value that is not a number) throws Failure
// naming the file, line and column.
std::vector<BlockSpan> locate_blocks(std::string_view bytes, const std::string& file);

// A station block as hgrvet reads it.
struct StationBlock {
  std::string description;  // characters 1 to 28 of the description record, blank-padded
  float etrs[12] = {}, etos[12] = {};
  int line = 0;             // line of the description record
};
constexpr float kMaxCoefficient = 10.0f;

// Prove that the text is a whole coefficient file: 15 blocks, each a
// description record and two rows of 12 values that hgrvet reads without a
// diagnostic and that lie within 0..10. Throws Failure naming the file and the
// line of the first fault.
std::vector<StationBlock> read_coefficient_file(std::string_view bytes, const std::string& file);

// The file with block `station` (1-based) replaced by `block`, every other byte
// as it was. Throws Failure when the file holds fewer blocks. The new file is
// read back whole with hgrvet's READs before it is returned: every block must
// read as it did, the replaced one as the description and the REALs given;
// anything else throws Failure naming the block, the row, the month and the
// value, so the file on disk is never replaced by one hgrvet cannot read.
std::string replace_block(std::string_view bytes, const std::string& file, int station, std::string_view description,
                          const float etrs[12], const float etos[12]);

}  // namespace hgrvet::calibrate
