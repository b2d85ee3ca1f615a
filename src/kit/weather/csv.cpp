#include "kit/weather/csv.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kit/cli/failure.h"
#include "kit/output/input_file.h"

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

// Split one line into cells. A quoted cell keeps its inner text; a quote that
// is not closed on its line is refused (a day is one line).
std::vector<std::string> split_line(std::string_view line, char delim, const std::string& file, int line_no,
                                    std::size_t expected) {
  auto blank = [&](char c) { return c == ' ' || (c == '\t' && delim != '\t'); };
  std::vector<std::string> cells;
  cells.reserve(expected);
  std::size_t i = 0;
  int column = 1;
  for (;;) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i >= line.size() || line[i] != '"') {
      const std::size_t start = i;
      while (i < line.size() && line[i] != delim) ++i;
      cells.emplace_back(trim(line.substr(start, i - start), delim));
    } else {
      std::string cell;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        cell += line[i++];
      }
      if (!closed) throw Failure(place(file, line_no, column) + ": quoted cell not closed on its line");
      while (i < line.size() && blank(line[i])) ++i;
      if (i < line.size() && line[i] != delim)
        throw Failure(place(file, line_no, column) + ": text after the closing quote");
      cells.push_back(std::move(cell));
    }
    if (i >= line.size()) break;
    ++i;  // the delimiter
    ++column;
  }
  return cells;
}

}  // namespace

CsvTable parse_csv(std::string_view text, const std::string& file) {
  CsvTable t;
  t.file = file;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 byte order mark
  int line_no = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (line.size() > kMaxLineBytes)
      throw Failure(place(file, line_no) + ": line longer than 1 MiB (1048576 bytes); this is not a weather file");
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view content = trim(line, ',');
    if (content.empty() || content.front() == '#') continue;
    if (t.header_line == 0) t.delimiter = detect_delimiter(line);
    std::vector<std::string> cells = split_line(line, t.delimiter, file, line_no, t.header.size());
    if (t.header_line == 0) {
      t.header_line = line_no;
      t.header = std::move(cells);
      continue;
    }
    if (cells.size() != t.header.size())
      throw Failure(place(file, line_no) + ": " + std::to_string(cells.size()) + " cells, but the header on line " +
                    std::to_string(t.header_line) + " names " + std::to_string(t.header.size()) + " columns");
    t.rows.push_back(CsvRow{line_no, std::move(cells)});
  }
  if (t.header_line == 0) throw Failure(file + ": no header row (the file is empty)");
  if (t.rows.empty()) throw Failure(file + ": no daily rows after the header on line " + std::to_string(t.header_line));
  return t;
}

}  // namespace hgrvet::kit
