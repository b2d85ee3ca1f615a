/*
 * Lays out the heading and the row lines of a table through one helper and one list of column
 * widths, so that headings and cells line up whichever listing is being written.
 */
#include "tools/batch/row_table.h"

#include <string_view>

namespace hgrvet::tools::batch {

namespace {

// The columns before the free text, in order: the blanks before each, the
// width it is padded to, and its side.
enum Col { kRow, kLine, kStation, kState, kDays, kColumns };
struct Column {
  int gap;
  int width;
  bool left;
};
// Entries are in the order of Col, which indexes them; numbers sit to the right and the state to
// the left.
constexpr Column kLayout[kColumns] = {
    {0, 4, false}, {1, 5, false}, {1, 8, false}, {2, 9, true}, {1, 5, false},
};
constexpr int kTextGap = 2;

void put(std::string* o, Col c, std::string_view cell) {
  const Column& k = kLayout[c];
  o->append(static_cast<std::size_t>(k.gap), ' ');
  // A cell longer than its slot gets no padding and pushes the rest of its line right, uncut. The
  // test comes first because the subtraction is unsigned and would wrap to a huge count.
  const std::size_t pad = cell.size() < static_cast<std::size_t>(k.width) ? k.width - cell.size() : 0;
  if (!k.left) o->append(pad, ' ');
  o->append(cell);
  if (k.left) o->append(pad, ' ');
}

}  // namespace

RowTable::RowTable(const char* state, bool days, const char* text) : state_(state), days_(days), text_(text) {}

std::string RowTable::head() const {
  std::string o;
  put(&o, kRow, "Row");
  put(&o, kLine, "Line");
  put(&o, kStation, "Station");
  put(&o, kState, state_);
  if (days_) put(&o, kDays, "Days");
  o.append(kTextGap, ' ');
  o += text_;
  o += '\n';
  return o;
}

std::string RowTable::line(const kit::ManifestRow& row, const std::string& state, int days,
                           const std::string& text) const {
  std::string o;
  put(&o, kRow, std::to_string(row.number));
  put(&o, kLine, std::to_string(row.line));
  put(&o, kStation, row.station);
  put(&o, kState, state);
  if (days_) put(&o, kDays, std::to_string(days));
  o.append(kTextGap, ' ');
  o += text;
  o += '\n';
  return o;
}

}  // namespace hgrvet::tools::batch
