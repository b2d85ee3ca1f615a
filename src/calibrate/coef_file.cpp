#include "calibrate/coef_file.h"

#include "calibrate/failure.h"
#include "calibrate/number_text.h"

namespace hgrvet::calibrate {

std::string block_text(std::string_view description, const float etrs[12], const float etos[12],
                       std::string_view eol) {
  // The description record as hgrvet holds it: 28 characters, blank-padded.
  std::string s(description);
  if (s.size() < 28) s.resize(28, ' ');
  s += eol;
  for (const float* row : {etrs, etos}) {
    for (int m = 0; m < 12; ++m) s += hgrvet_fixed(row[m], 6, 3);
    s += eol;
  }
  return s;
}

namespace {

// The records of a file as hgrvet's units deliver them: a record is the text up
// to the first CR or LF; the line runs on through the next LF.
struct Line {
  std::size_t begin, end;  // the whole line, its line end included
  std::string_view record;
  bool has_lf;
  std::string_view eol;    // the bytes after the record text
};

std::vector<Line> split_lines(std::string_view b) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < b.size()) {
    std::size_t lf = b.find('\n', pos);
    const bool has_lf = lf != std::string_view::npos;
    const std::size_t end = has_lf ? lf + 1 : b.size();
    std::size_t rec_end = pos;
    while (rec_end < end && b[rec_end] != '\r' && b[rec_end] != '\n') ++rec_end;
    lines.push_back(Line{pos, end, b.substr(pos, rec_end - pos), has_lf, b.substr(rec_end, end - rec_end)});
    pos = end;
  }
  return lines;
}

// One value of a row as a READ takes it: its text ("" for a null value or a
// slash) and the line it stands on.
struct RowValue {
  std::string text;
  std::size_t line = 0;
};

// Where a list-directed READ of 12 REAL items that starts at record `first`
// ends: the index of the record holding the twelfth value (or the slash that
// ends the list). Returns lines.size() when the file ends first. With
// `values_out`, the 12 values as the items receive them.
std::size_t row_end(const std::vector<Line>& lines, std::size_t first, const std::string& file,
                    std::vector<RowValue>* values_out = nullptr) {
  auto take = [&](std::string_view text, std::size_t li, int count) {
    if (!values_out) return;
    for (int k = 0; k < count && values_out->size() < 12; ++k) values_out->push_back({std::string(text), li});
  };
  int values = 0;
  bool comma_pending = true;
  for (std::size_t li = first; li < lines.size(); ++li) {
    const std::string_view r = lines[li].record;
    std::size_t i = 0;
    while (i < r.size()) {
      const char c = r[i];
      if (c == ' ' || c == '\t') {
        ++i;
        continue;
      }
      if (c == ',') {
        if (comma_pending) {
          ++values;  // a null value
          take("", li, 1);
        }
        comma_pending = true;
        ++i;
      } else if (c == '/') {
        take("", li, 12);
        return li;
      } else if (c == '\'' || c == '"' || c == '(' || c == '*') {
        throw Failure(place(file, static_cast<int>(li) + 1, static_cast<int>(i) + 1) +
                      ": not a coefficient row hgrvet can read (\"" + std::string(1, c) + "\")");
      } else {
        std::size_t j = i;
        while (j < r.size() && r[j] != ' ' && r[j] != '\t' && r[j] != ',' && r[j] != '/') ++j;
        const std::string_view v = r.substr(i, j - i);
        const std::size_t star = v.find('*');
        int count = 1;
        if (star != std::string_view::npos) {
          long n = 0;
          bool digits = star > 0;
          for (std::size_t k = 0; k < star; ++k) {
            if (v[k] < '0' || v[k] > '9' || n > 1000000) {
              digits = false;
              break;
            }
            n = n * 10 + (v[k] - '0');
          }
          if (!digits || n <= 0)
            throw Failure(place(file, static_cast<int>(li) + 1, static_cast<int>(i) + 1) +
                          ": not a coefficient row hgrvet can read (repeat count \"" + std::string(v.substr(0, star)) +
                          "\")");
          count = static_cast<int>(n);
        }
        values += count;
        take(star == std::string_view::npos ? v : v.substr(star + 1), li, count);
        comma_pending = false;
        i = j;
      }
      if (values >= 12) return li;
    }
  }
  return lines.size();
}

}  // namespace

std::vector<BlockSpan> locate_blocks(std::string_view bytes, const std::string& file) {
  const std::vector<Line> lines = split_lines(bytes);
  std::vector<BlockSpan> blocks;
  std::size_t li = 0;
  while (blocks.size() < kStations && li < lines.size()) {
    BlockSpan b;
    b.begin = lines[li].begin;
    b.eol = !lines[li].has_lf || (!lines[li].eol.empty() && lines[li].eol[0] == '\r') ? "\r\n" : "\n";
    const std::size_t etrs_end = row_end(lines, li + 1, file);
    if (etrs_end >= lines.size()) break;
    const std::size_t etos_end = row_end(lines, etrs_end + 1, file);
    if (etos_end >= lines.size()) break;
    b.end = lines[etos_end].end;
    b.ends_with_line_end = lines[etos_end].has_lf;
    blocks.push_back(b);
    li = etos_end + 1;
  }
  return blocks;
}

std::vector<StationBlock> read_coefficient_file(std::string_view bytes, const std::string& file) {
  const std::vector<Line> lines = split_lines(bytes);
  std::vector<StationBlock> blocks;
  std::size_t li = 0;
  auto not_coefficients = [&](std::size_t line, const std::string& what) {
    return Failure(place(file, static_cast<int>(line) + 1) + ": " + what +
                   "; this is not a coefficient file (15 blocks of a description and two rows of 12 values 0..10)");
  };
  while (blocks.size() < kStations) {
    const int block_no = static_cast<int>(blocks.size()) + 1;
    if (li >= lines.size())
      throw not_coefficients(lines.empty() ? 0 : lines.size() - 1, "the file ends after " + std::to_string(blocks.size()) +
                                               " complete station blocks");
    StationBlock b;
    b.line = static_cast<int>(li) + 1;
    b.description = std::string(lines[li].record.substr(0, 28));
    b.description.resize(28, ' ');
    std::size_t next = li + 1;
    for (int r = 0; r < 2; ++r) {
      const char* row = r == 0 ? "ETrs" : "ETos";
      std::vector<RowValue> values;
      const std::size_t end = row_end(lines, next, file, &values);
      if (end >= lines.size())
        throw not_coefficients(lines.size() - 1, "the file ends inside the " + std::string(row) + " row of block " +
                                                 std::to_string(block_no));
      for (std::size_t m = 0; m < values.size(); ++m) {
        const RowValue& v = values[m];
        const std::string which = std::string(row) + " value " + std::to_string(m + 1) + " of block " +
                                  std::to_string(block_no);
        if (v.text.empty()) throw not_coefficients(v.line, which + " is not given (a null value or a slash)");
        float x = 0;
        if (!hgrvet_convert_real(v.text, &x)) throw not_coefficients(v.line, which + " " + quote_text(v.text) + " is not a number hgrvet reads");
        if (!(x >= 0.0f && x <= kMaxCoefficient))
          throw not_coefficients(v.line, which + " " + quote_text(v.text) + " is outside 0..10");
        (r == 0 ? b.etrs : b.etos)[m] = x;
      }
      next = end + 1;
    }
    blocks.push_back(b);
    li = next;
  }
  return blocks;
}

std::string replace_block(std::string_view bytes, const std::string& file, int station, std::string_view description,
                          const float etrs[12], const float etos[12]) {
  const std::vector<BlockSpan> blocks = locate_blocks(bytes, file);
  if (station < 1 || station > static_cast<int>(blocks.size()))
    throw Failure(file + ": holds " + std::to_string(blocks.size()) + " complete station block" +
                  (blocks.size() == 1 ? "" : "s") + ", so there is no block " + std::to_string(station) + " to replace");
  const BlockSpan& b = blocks[static_cast<std::size_t>(station - 1)];
  std::string block = block_text(description, etrs, etos, b.eol);
  if (!b.ends_with_line_end) block.resize(block.size() - b.eol.size());
  std::string out;
  out.reserve(bytes.size() + block.size());
  out.append(bytes.substr(0, b.begin));
  out += block;
  out.append(bytes.substr(b.end));
  return out;
}

}  // namespace hgrvet::calibrate
