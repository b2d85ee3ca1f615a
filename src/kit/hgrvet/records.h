// A file as hgrvet's units deliver it, line by line, and one READ statement of
// hgrvet's run-time run over it with the lines it used.
//
// A record is the text of a line up to its first CR or LF; the line runs on
// through its LF, so every line is one record and line n of an editor is
// record n. A READ statement is run over a memory unit that holds the lines
// from the statement's first record on: the fewest lines with which it does
// not meet the end of that unit are the lines it used (a statement reads the
// same from any unit holding its lines), and the unit's records are the file's.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/diagnostics.h"

namespace hgrvet::kit {

class LineFile {
 public:
  explicit LineFile(std::string bytes);

  int lines() const { return static_cast<int>(starts_.size()); }
  // Line n (1-based) as hgrvet's unit hands it out: up to the first CR or LF.
  std::string_view record(int n) const;
  // The bytes of lines first..last, line ends included.
  std::string_view span(int first, int last) const;
  // Byte offsets of line n: its start, and the end of its line end.
  std::size_t begin_of(int n) const { return starts_[static_cast<std::size_t>(n - 1)]; }
  std::size_t end_of(int n) const;
  const std::string& bytes() const { return bytes_; }
  // The bytes, given back by a file done with: it holds no line after.
  std::string take_bytes() {
    starts_.clear();
    return std::move(bytes_);
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> starts_;
};

// What one READ statement did.
struct Statement {
  int first_line = 0;              // the record the statement started on
  int last_line = 0;               // the record of its last value (or of its fault)
  std::optional<rt::Fault> fault;  // the report it raised, if any
  bool end_of_file() const { return fault && fault->msg == rt::Msg::EndOfFile; }
};

// Runs `read`, one READ statement on `unit`, from line `first` of the file.
// With first beyond the last line the statement meets the end of the file.
// `fewest` is the number of lines the statement takes at the least (a
// formatted READ takes one record for each part of its format between
// slashes): it is first tried over that many, so that a file as it should be
// is read without the statement meeting an end of lines first.
Statement read_statement(const LineFile& file, int first, int unit, const std::function<void()>& read,
                         int fewest = 1);

// Where the values a list-directed READ statement took stand, for messages:
// the first `items` values in order, each with its line, its column and its
// text (what follows a repeat count: 12*1.0 stands for twelve values "1.0" at
// its column; a null value and the items a slash leaves have the text ""). It
// only names places: what the values are, and whether they can be read, is the
// READ's own finding.
struct ListValue {
  int line = 0;
  int column = 0;
  std::string_view text;
};
std::vector<ListValue> list_values(const LineFile& file, const Statement& st, int items);

// The column of a fault in its record: the record display's column, else where
// the insert that quotes the input (a number out of range) or a quote stands.
int fault_column(const rt::Fault& f, std::string_view record);

}  // namespace hgrvet::kit
