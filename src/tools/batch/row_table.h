// The table of a manifest's rows that hgrvet-batch writes for a run, for
// --status and for --dry-run: one layout, a line a row (row number, manifest
// line, station, the row's status or state, the days when the listing has
// them, then a free text), each column as wide as its heading's slot and
// wider where a cell is longer.
#pragma once
#include <string>

#include "kit/batch/manifest.h"

namespace hgrvet::tools::batch {

class RowTable {
 public:
  // `state`: the heading of the status column ("Status", "State"); `days`:
  // whether the table has the days column; `text`: the last column's heading.
  RowTable(const char* state, bool days, const char* text);
  // The heading line.
  std::string head() const;
  // A row's line; `days` is left out when the table has no days column.
  std::string line(const kit::ManifestRow& row, const std::string& state, int days, const std::string& text) const;

 private:
  std::string state_;
  bool days_;
  std::string text_;
};

}  // namespace hgrvet::tools::batch
