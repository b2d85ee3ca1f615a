// Station blocks of the coefficient file COEFHGRV.DAT: a description record,
// then the ETrs row and the ETos row of 12 values each. The file is read with
// hgrvet's own READ statements (kit/hgrvet/hgrvet_files.h: the same formats
// and list-directed reader, over memory units), so a block is where hgrvet
// finds it and a value is what hgrvet reads.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "kit/cli/failure.h"

namespace hgrvet::calibrate {

// The tool is written in the kit's terms: its failures, options, files and weather.
using namespace kit;

constexpr int kStations = 15;

// One station block as this tool writes it: the description padded to 28
// characters, then each row of 12 coefficients in the (12F6.3) layout, every
// record ending in `eol`.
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
// as it was. Throws Failure when the file holds fewer blocks.
std::string replace_block(std::string_view bytes, const std::string& file, int station, std::string_view description,
                          const float etrs[12], const float etos[12]);

}  // namespace hgrvet::calibrate
