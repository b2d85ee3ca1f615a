#include "kit/weather/csv.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kit/base/failure.h"
#include "kit/output/input_file.h"
#include "kit/weather/simd.h"

namespace hgrvet::kit {

namespace {

std::string_view trim(std::string_view s, char delimiter) {
  auto blank = [&](char c) { return c == ' ' || (c == '\t' && delimiter != '\t'); };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The delimiter the header line uses most, outside quoted cells.
char detect_delimiter(std::string_view line) {
  int count[3] = {0, 0, 0};
  const char kDelims[3] = {',', ';', '\t'};
  bool in_quotes = false;
  for (char c : line) {
    if (c == '"') in_quotes = !in_quotes;
    if (in_quotes) continue;
    for (int k = 0; k < 3; ++k) count[k] += c == kDelims[k];
  }
  int best = 0;
  for (int k = 1; k < 3; ++k)
    if (count[k] > count[best]) best = k;
  return kDelims[best];
}

}  // namespace

namespace csv_split {

#if defined(HGRVET_KIT_SSE2)
namespace {
// The last bytes of the block, copied out to be read sixteen at a time.
simd::Bytes16 last_bytes(const char* at, std::size_t n) {
  char rest[16] = {};
  std::memcpy(rest, at, n);
  return simd::Bytes16(rest);
}

// Inlined into split_line, which runs for every line.
[[gnu::always_inline]] inline bool split_sixteen(const char* line, std::size_t size, const char* block_end, char delim,
                                                 std::vector<std::string_view>* cells) {
  using simd::Bytes16;
  const Bytes16 delims = Bytes16::repeated(delim);
  const Bytes16 quote = Bytes16::repeated('"'), space = Bytes16::repeated(' ');
  // A tab is a blank unless it is the delimiter.
  const Bytes16 tab = Bytes16::repeated(delim == '\t' ? '"' : '\t');
  const std::size_t first = cells->size();
  std::size_t start = 0;
  for (std::size_t i = 0; i < size; i += 16) {
    // The bytes of the block past the line's end are read but not looked
    // at; at the block's end they are copied out, so that none past it is read.
    const Bytes16 w = line + i + 16 <= block_end ? Bytes16(line + i) : last_bytes(line + i, size - i);
    const unsigned in_line = i + 16 <= size ? 0xFFFFu : (1u << (size - i)) - 1;
    if ((w.equal_any(quote, space, tab) & in_line) != 0) {
      cells->resize(first);
      return false;
    }
    for (unsigned at = w.equal(delims) & in_line; at != 0; at &= at - 1) {
      const std::size_t end = i + static_cast<std::size_t>(std::countr_zero(at));
      cells->emplace_back(line + start, end - start);
      start = end + 1;
    }
  }
  cells->emplace_back(line + start, size - start);
  return true;
}

// The cells split_sixteen would make, counted: one more than the delimiters
// of a line without a quote or a blank; 0 for any other line.
[[gnu::always_inline]] inline std::size_t count_sixteen(const char* line, std::size_t size, const char* block_end,
                                                        char delim) {
  using simd::Bytes16;
  const Bytes16 delims = Bytes16::repeated(delim);
  const Bytes16 quote = Bytes16::repeated('"'), space = Bytes16::repeated(' ');
  const Bytes16 tab = Bytes16::repeated(delim == '\t' ? '"' : '\t');
  std::size_t n = 1;
  for (std::size_t i = 0; i < size; i += 16) {
    const Bytes16 w = line + i + 16 <= block_end ? Bytes16(line + i) : last_bytes(line + i, size - i);
    const unsigned in_line = i + 16 <= size ? 0xFFFFu : (1u << (size - i)) - 1;
    if ((w.equal_any(quote, space, tab) & in_line) != 0) return 0;
    // Bit by bit: a build for any x86-64 has no popcount instruction to ask for.
    for (unsigned at = w.equal(delims) & in_line; at != 0; at &= at - 1) ++n;
  }
  return n;
}

// A line count_sixteen counted, split into `out` (room for its cells) at its
// delimiters, the cells written in place with no check of their number.
[[gnu::always_inline]] inline void split_counted(const char* line, std::size_t size, const char* block_end, char delim,
                                                 std::string_view* out) {
  using simd::Bytes16;
  const Bytes16 delims = Bytes16::repeated(delim);
  std::size_t start = 0;
  for (std::size_t i = 0; i < size; i += 16) {
    const Bytes16 w = line + i + 16 <= block_end ? Bytes16(line + i) : last_bytes(line + i, size - i);
    const unsigned in_line = i + 16 <= size ? 0xFFFFu : (1u << (size - i)) - 1;
    for (unsigned at = w.equal(delims) & in_line; at != 0; at &= at - 1) {
      const std::size_t end = i + static_cast<std::size_t>(std::countr_zero(at));
      *out++ = std::string_view(line + start, end - start);
      start = end + 1;
    }
  }
  *out = std::string_view(line + start, size - start);
}
}  // namespace
#else
namespace {
inline bool split_sixteen(const char*, std::size_t, const char*, char, std::vector<std::string_view>*) { return false; }
inline std::size_t count_sixteen(const char*, std::size_t, const char*, char) { return 0; }
// Never reached: without the sixteen-byte compares no line is counted.
inline void split_counted(const char*, std::size_t, const char*, char, std::string_view*) {}
}  // namespace
#endif

std::size_t plain_cell_count(const char* line, std::size_t size, const char* block_end, char delim) {
  return count_sixteen(line, size, block_end, delim);
}

bool sixteen_at_a_time(const char* line, std::size_t size, const char* block_end, char delim,
                       std::vector<std::string_view>* cells) {
  return split_sixteen(line, size, block_end, delim, cells);
}

// Split one line of the block into cells, appended to `cells`. A quoted cell
// keeps its inner text, written over its own place in the block; a quote that
// is not closed on its line is refused (a day is one line).
void cell_by_cell(char* line, std::size_t size, char delim, const std::string& file, int line_no,
                  std::vector<std::string_view>* cells) {
  auto blank = [&](char c) { return c == ' ' || (c == '\t' && delim != '\t'); };
  std::size_t i = 0;
  int column = 1;
  for (;;) {
    while (i < size && blank(line[i])) ++i;
    if (i >= size || line[i] != '"') {
      // The blanks before the cell are passed over already: the ones at its
      // end are trimmed.
      const std::size_t start = i;
      while (i < size && line[i] != delim) ++i;
      std::size_t end = i;
      while (end > start && blank(line[end - 1])) --end;
      cells->emplace_back(line + start, end - start);
    } else {
      ++i;
      char* const inner = line + i;  // the inner text, written at the place it starts
      std::size_t n = 0;
      bool closed = false;
      while (i < size) {
        if (line[i] == '"') {
          if (i + 1 < size && line[i + 1] == '"') {
            inner[n++] = '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        inner[n++] = line[i++];
      }
      if (!closed)
        throw Failure(place(file, line_no, column) +
                      ": quoted cell not closed on its line: add the closing quotation mark in the file");
      while (i < size && blank(line[i])) ++i;
      if (i < size && line[i] != delim)
        throw Failure(place(file, line_no, column) +
                      ": text after the closing quote: correct the cell in the file (a quotation mark inside a quoted "
                      "cell is written twice)");
      cells->push_back(std::string_view(inner, n));
    }
    if (i >= size) break;
    ++i;  // the delimiter
    ++column;
  }
}

}  // namespace csv_split

namespace {

void split_line(char* line, std::size_t size, const char* block_end, char delim, const std::string& file, int line_no,
                std::vector<std::string_view>* cells) {
  if (!csv_split::split_sixteen(line, size, block_end, delim, cells))
    csv_split::cell_by_cell(line, size, delim, file, line_no, cells);
}

}  // namespace

CsvTable parse_csv(std::string_view text, const std::string& file) { return parse_csv(std::string(text), file); }

std::span<const std::string_view> CsvTable::cells_of(const CsvRow& row, std::vector<std::string_view>* scratch) const {
  if (row.holds_cells()) return held_cells(row);
  // A line counted as the table was made: split at its delimiters alone into
  // its header's number of cells.
  if (scratch->size() != header.size()) scratch->resize(header.size());
  const char* const base = text_->data();
  csv_split::split_counted(base + row.at, row.size, base + text_->size() - kCellPadding, delimiter, scratch->data());
  return *scratch;
}

CsvTable parse_csv(std::string text, const std::string& file, CsvCells held) {
  CsvTable t;
  t.file = file;
  // The block lives on the heap, where moving the table leaves it.
  t.text_ = std::make_unique<std::string>(std::move(text));
  const std::size_t size = t.text_->size();
  // NULs past the text: a reader may look at the 8 bytes from any cell's start.
  t.text_->append(kCellPadding, '\0');
  char* const base = t.text_->data();
  std::size_t pos = 0;
  if (std::string_view(base, size).substr(0, 3) == "\xEF\xBB\xBF") pos = 3;  // UTF-8 byte order mark
  // Rows are split again only where their place fits the row's 32 bits, and
  // the held cells are counted in 32 bits as well.
  const bool on_demand = held == CsvCells::OnDemand && size <= UINT32_MAX;
  if (!on_demand && size >= CsvRow::kSplitWhenAsked)
    throw Failure(file + ": larger than 4 GiB; this is not a weather file: correct the name");
  std::size_t columns = 0;
  int line_no = 0;
  while (pos < size) {
    const void* lf = std::memchr(base + pos, '\n', size - pos);
    const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : size;
    char* const line = base + pos;
    std::size_t length = end - pos;
    pos = end + 1;
    ++line_no;
    if (length > kMaxLineBytes)
      throw Failure(place(file, line_no) +
                    ": line longer than 1 MiB (1048576 bytes); this is not a weather file: correct the name");
    if (length > 0 && line[length - 1] == '\r') --length;
    const std::string_view content = trim(std::string_view(line, length), ',');
    if (content.empty() || content.front() == '#') continue;
    if (t.header_line == 0) t.delimiter = detect_delimiter(std::string_view(line, length));
    if (on_demand && t.header_line != 0) {
      // A line without a quote or a blank, counted: its row keeps its place
      // alone. One of delimiters only is a row of empty cells, passed over;
      // another count of cells is split below, to be refused as any row.
      const std::size_t n = csv_split::count_sixteen(line, length, base + size, t.delimiter);
      if (n != 0 && length == n - 1) continue;
      if (n == columns) {
        t.rows.push_back(CsvRow{line_no, static_cast<std::uint32_t>(line - base), static_cast<std::uint32_t>(length),
                                CsvRow::kSplitWhenAsked});
        continue;
      }
    }
    const std::size_t first = t.cells_.size();
    split_line(line, length, base + size, t.delimiter, file, line_no, &t.cells_);
    // A row whose cells are all empty (the ",,,,,," or ";;;;" a spreadsheet
    // writes for the empty rows below its table) is a blank line, wherever
    // it stands and however many cells it has.
    if (std::all_of(t.cells_.begin() + static_cast<std::ptrdiff_t>(first), t.cells_.end(),
                    [](std::string_view cell) { return cell.empty(); })) {
      t.cells_.resize(first);
      continue;
    }
    const std::size_t count = t.cells_.size() - first;
    if (t.header_line == 0) {
      t.header_line = line_no;
      for (std::size_t k = first; k < t.cells_.size(); ++k) t.header.emplace_back(t.cells_[k]);
      t.cells_.clear();
      columns = t.header.size();
      // Every row has the header's cells: room for a row a line of the rest,
      // and never for more cells than the rest has bytes (each cell but the
      // file's last ends in a delimiter or a line end), so that the room
      // stays in proportion to the file.
      std::size_t rest_lines = 1;
      for (std::size_t at = pos; at < size; ++at) {
        const void* next = std::memchr(base + at, '\n', size - at);
        if (next == nullptr) break;
        at = static_cast<std::size_t>(static_cast<const char*>(next) - base);
        ++rest_lines;
      }
      if (!on_demand) t.cells_.reserve(std::min(rest_lines * columns, size - std::min(pos, size) + 1));
      t.rows.reserve(rest_lines);
      continue;
    }
    if (count != columns)
      throw Failure(place(file, line_no) + ": " + std::to_string(count) + " cells, but the header on line " +
                    std::to_string(t.header_line) + " names " + std::to_string(columns) +
                    " columns: correct the row in the file to one cell per column");
    t.rows.push_back(CsvRow{line_no, 0, 0, static_cast<std::uint32_t>(first)});
  }
  if (t.header_line == 0)
    throw Failure(file + ": no header row (the file is empty): write the header row and the daily rows into it");
  if (t.rows.empty()) throw Failure(file + ": no daily rows after the header on line " + std::to_string(t.header_line) +
                                     ": add the rows of the days to the file");
  return t;
}

}  // namespace hgrvet::kit
