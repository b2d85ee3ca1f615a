// Weather files of delimited text: a header row naming the columns, then one
// row per day. The delimiter is the one of comma, semicolon and tab that the
// header row holds most often (a comma when it holds none). Cells are trimmed;
// a cell may be quoted ("a, b" with "" for a quote). Blank lines, lines whose
// cells are all empty (a spreadsheet's ",,,,") and lines starting with '#'
// are passed over; line numbers count every line of the
// file, so messages point at the line as an editor shows it. A line longer
// than 1 MiB is refused: no weather file has one, and it keeps a file that is
// not text (a device, a binary) from filling the memory.
//
// The table holds the file's text in one block, and every cell is a view of
// its characters there (a quoted cell's inner text, its doubled quotes made
// one, is written over its own place in the block): no cell is a string of
// its own. The rows' cells are views into one array of the table, so a table
// is moved, never copied. The block goes on for kCellPadding NUL bytes past
// the text, so the 8 bytes from the start of any cell may be read at once.
//
// A reader that walks the rows once (the weather reader) may have the cells
// of the usual line, without a quote or a blank, split when it asks for them
// (CsvCells::OnDemand) instead of held: such a line is still checked as the
// table is made (its cells counted, sixteen bytes at a time), but its row
// keeps only its place in the block, whatever its width.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hgrvet::kit {

constexpr std::size_t kCellPadding = 8;

// 16 bytes, whatever the row's width: a row's cells are had from its table.
struct CsvRow {
  static constexpr std::uint32_t kSplitWhenAsked = UINT32_MAX;
  int line = 0;
  std::uint32_t at = 0, size = 0;  // the line in the block of a row split when asked for
  // The first of the row's cells in the table's array of held cells (as many
  // as the header names); kSplitWhenAsked for a row split when asked for
  // (CsvTable::cells_of).
  std::uint32_t first_cell = kSplitWhenAsked;
  bool holds_cells() const { return first_cell != kSplitWhenAsked; }
};
static_assert(sizeof(CsvRow) == 16, "a row is its place in the block and its line");

// Whether a table holds every row's cells or splits the usual ones again.
enum class CsvCells { Held, OnDemand };

struct CsvTable {
  std::string file;  // the name used in messages
  int header_line = 0;
  std::vector<std::string> header;
  std::vector<CsvRow> rows;
  char delimiter = ',';

  CsvTable() = default;
  CsvTable(CsvTable&&) = default;
  CsvTable& operator=(CsvTable&&) = default;

  // The cells of a row of this table: its own, or (a row of an OnDemand
  // table) split into `scratch`, valid until it is used again.
  std::span<const std::string_view> cells_of(const CsvRow& row, std::vector<std::string_view>* scratch) const;
  // The cells of a row that holds them (every row of a table made with
  // CsvCells::Held); empty for a row split when asked for.
  std::span<const std::string_view> held_cells(const CsvRow& row) const {
    if (!row.holds_cells()) return {};
    return std::span<const std::string_view>(cells_).subspan(row.first_cell, header.size());
  }

 private:
  friend CsvTable parse_csv(std::string text, const std::string& file, CsvCells cells);
  std::unique_ptr<std::string> text_;     // the block the cells view
  std::vector<std::string_view> cells_;   // every held row's cells, row after row
};

// Parse the text of a CSV file; `file` names it in messages. Throws Failure.
CsvTable parse_csv(std::string text, const std::string& file, CsvCells cells = CsvCells::Held);
CsvTable parse_csv(std::string_view text, const std::string& file);
inline CsvTable parse_csv(const char* text, const std::string& file) { return parse_csv(std::string_view(text), file); }

// The two ways parse_csv splits a line of its block into cells, appended to
// `cells`, open here so that a test holds the one against the other.
namespace csv_split {
// A line without a quote or a blank, the usual export, split at its
// delimiters alone, sixteen bytes at a time where the processor can
// (kit/weather/simd.h); false, and no cell added, for any other line or on
// any other processor. It reads no byte at or past `block_end`.
bool sixteen_at_a_time(const char* line, std::size_t size, const char* block_end, char delim,
                       std::vector<std::string_view>* cells);
// The number of cells sixteen_at_a_time would make of the line, counted
// without making them; 0 where it makes none. (parse_csv counts the lines of
// a table whose cells it splits on demand with this count, inlined.)
std::size_t plain_cell_count(const char* line, std::size_t size, const char* block_end, char delim);
// Any line, cell by cell: cells trimmed of blanks; a quoted cell keeps its
// inner text, written over its own place in the line; a quote not closed on
// its line, or text after a closing quote, throws Failure.
void cell_by_cell(char* line, std::size_t size, char delim, const std::string& file, int line_no,
                  std::vector<std::string_view>* cells);
}  // namespace csv_split

}  // namespace hgrvet::kit
