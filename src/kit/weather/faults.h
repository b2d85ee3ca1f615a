// The faults found reading a weather file, gathered so that one read reports
// all of them, and grouped so that a fault repeated on thousands of rows is
// one line: the first place and its words, how many more there are with the
// next few lines, and the option that would mend them.
//
//   x.csv:2:1: date: "07/01/2015" is not a date YYYY-MM-DD; 2,912 more like it (lines 3, 4, 5, ...);
//       try --date-format %m/%d/%Y
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace hgrvet::kit {

class Faults {
 public:
  // A fault at `place` ("FILE:LINE:COL: NAME", from place()); faults of one
  // `kind` are one group, whose hint is the first non-empty one given.
  void add(const std::string& kind, int line, const std::string& place, const std::string& text,
           const std::string& hint = {});
  // The hint of group `kind`, when it has none yet and the group exists (a
  // hint that needs every fault of its kind seen first).
  void set_hint(const std::string& kind, const std::string& hint);
  bool empty() const { return groups_.empty(); }
  std::size_t count() const { return count_; }
  // One line per kind, in the order of each kind's first fault in the file.
  std::vector<std::string> lines() const;
  // Throws a Failure holding the lines (one message line each), and after
  // them `closing` when given, when there are faults.
  void raise_if_any(const std::string& closing = {}) const;

 private:
  struct Group {
    int first_line = 0;
    std::string first;  // the first fault's place and words
    std::string hint;
    std::vector<int> more;  // the lines of the others
    std::size_t order = 0;
  };
  std::map<std::string, Group> groups_;
  std::size_t count_ = 0;
};

// 2913 as "2,913".
std::string with_thousands(std::size_t n);

}  // namespace hgrvet::kit
