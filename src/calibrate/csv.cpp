#include "calibrate/csv.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "calibrate/failure.h"

namespace hgrvet::calibrate {

std::string place(const std::string& file, int line, int column, const std::string& column_name) {
  std::string s = file + ", line " + std::to_string(line);
  if (column > 0) {
    s += ", column " + std::to_string(column);
    if (!column_name.empty()) s += " (" + column_name + ")";
  }
  return s;
}

std::string read_file_bytes(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw Failure(path + ": cannot open: " + std::strerror(errno));
  std::string bytes;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed) throw Failure(path + ": cannot read: " + std::strerror(err));
  return bytes;
}

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Split one line into cells. A quoted cell keeps its inner text; a quote that
// is not closed on its line is refused (a day is one line).
std::vector<std::string> split_line(std::string_view line, const std::string& file, int line_no) {
  std::vector<std::string> cells;
  std::size_t i = 0;
  int column = 1;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::string cell;
    if (i < line.size() && line[i] == '"') {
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
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i < line.size() && line[i] != ',')
        throw Failure(place(file, line_no, column) + ": text after the closing quote");
    } else {
      const std::size_t start = i;
      while (i < line.size() && line[i] != ',') ++i;
      cell = std::string(trim(line.substr(start, i - start)));
    }
    cells.push_back(std::move(cell));
    if (i >= line.size()) break;
    ++i;  // the comma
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
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view content = trim(line);
    if (content.empty() || content.front() == '#') continue;
    std::vector<std::string> cells = split_line(line, file, line_no);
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

}  // namespace hgrvet::calibrate
