// Comma-separated weather files: a header row naming the columns, then one row
// per day. Cells are trimmed; a cell may be quoted ("a, b" with "" for a quote).
// Blank lines and lines starting with '#' are passed over; line numbers count
// every line of the file, so messages point at the line as an editor shows it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace hgrvet::calibrate {

struct CsvRow {
  int line = 0;
  std::vector<std::string> cells;
};

struct CsvTable {
  std::string file;  // the name used in messages
  int header_line = 0;
  std::vector<std::string> header;
  std::vector<CsvRow> rows;
};

// Parse the text of a CSV file; `file` names it in messages. Throws Failure.
CsvTable parse_csv(std::string_view text, const std::string& file);

// Read the whole file as bytes. Throws Failure naming the file.
std::string read_file_bytes(const std::string& path);

}  // namespace hgrvet::calibrate
