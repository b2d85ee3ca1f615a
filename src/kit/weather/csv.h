// Weather files of delimited text: a header row naming the columns, then one
// row per day. The delimiter is the one of comma, semicolon and tab that the
// header row holds most often (a comma when it holds none). Cells are trimmed;
// a cell may be quoted ("a, b" with "" for a quote). Blank lines and lines
// starting with '#' are passed over; line numbers count every line of the
// file, so messages point at the line as an editor shows it. A line longer
// than 1 MiB is refused: no weather file has one, and it keeps a file that is
// not text (a device, a binary) from filling the memory.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace hgrvet::kit {

struct CsvRow {
  int line = 0;
  std::vector<std::string> cells;
};

struct CsvTable {
  std::string file;  // the name used in messages
  int header_line = 0;
  std::vector<std::string> header;
  std::vector<CsvRow> rows;
  char delimiter = ',';
};

// Parse the text of a CSV file; `file` names it in messages. Throws Failure.
CsvTable parse_csv(std::string_view text, const std::string& file);

}  // namespace hgrvet::kit
