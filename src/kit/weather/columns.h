// The columns of a weather CSV file, named with their unit: tmax_f, rs_mj,
// wind_mph... A name whose first part is a known quantity must carry one of
// that quantity's unit suffixes; other columns (station ids, quality flags)
// are passed over.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "kit/weather/csv.h"
#include "kit/base/units.h"

namespace hgrvet::kit {

enum class Quantity : int { Date, Tmax, Tmin, Tavg, Precip, Tdew, Ea, RhMax, RhMin, Rs, Wind, Etos, Etrs, RhMean,
                            // A network's own reference ET, read to compare with the ASCE computation.
                            EtosNet, EtrsNet, kCount };

struct ColumnUse {
  int index = -1;     // 0-based position in the row; -1 when the file has no such column
  double scale = 1;   // working unit = (value + offset) * scale
  double offset = 0;
  std::string name;   // as the header spells it
  std::string suffix; // the unit suffix, lower case ("f", "mj")
  bool present() const { return index >= 0; }
  // Degrees F, the one unit that is not a scale and an offset (its suffix
  // tested by its one letter: convert runs for every cell read).
  bool fahrenheit() const { return suffix.size() == 1 && suffix[0] == 'f'; }
  double convert(double v) const { return fahrenheit() ? fahrenheit_to_celsius(v) : (v + offset) * scale; }
  // A value in working units back in the column's own unit, for messages.
  double unconvert(double w) const { return fahrenheit() ? celsius_to_fahrenheit(w) : w / scale - offset; }
  // The column's unit in words: "degrees F", "langleys".
  const char* unit_label() const;
};

struct Columns {
  std::array<ColumnUse, static_cast<int>(Quantity::kCount)> of{};
  // A date made of three columns (year, month, day), as some network exports
  // give it, used when there is no date column.
  ColumnUse year, month, day;
  bool date_in_parts() const { return !of[0].present() && year.present() && month.present() && day.present(); }
  // The column a message about a day's date names.
  const ColumnUse& date_column() const { return date_in_parts() ? year : of[0]; }
  const ColumnUse& operator[](Quantity q) const { return of[static_cast<int>(q)]; }
  ColumnUse& operator[](Quantity q) { return of[static_cast<int>(q)]; }
  bool has(Quantity q) const { return (*this)[q].present(); }
};

// Map the header of the table to quantities. Throws Failure naming the header
// line and column for an unknown unit suffix, a missing suffix or a quantity
// named twice. Which columns are required is decided by the caller.
Columns map_columns(const CsvTable& table);

// A header of another name taken as one of this tool's column names
// (--column tmax_f="Max Air Temp"), or passed over (--column ignore=ETRS: a
// column whose name would otherwise be taken for a quantity without its unit).
struct ColumnAlias {
  std::string name;    // this tool's name: date, tmax_f, rs_wm2...
  std::string header;  // the header cell as the file spells it (compared ignoring case)
};
// The same with aliases. Throws Failure (usage) for an alias whose name is not
// one of this tool's or whose header the file does not have.
Columns map_columns(const CsvTable& table, const std::vector<ColumnAlias>& aliases);

// The text in lower case (ASCII), as headers and column names are compared.
std::string lower_case(std::string_view s);

// Whether the name (lower case) is one of this tool's column names: date,
// year, month, day, ignore, or a quantity with one of its unit suffixes.
bool is_column_name(const std::string& name);
// The quantity a column name (lower case) stands for: Quantity::Date for date,
// year, month and day; Quantity::kCount for ignore and for no column name.
Quantity quantity_of_name(const std::string& name);

// The names a quantity may be given under, "tmax_f or tmax_c", for messages.
std::string accepted_names(Quantity q);

// The column's name with another unit suffix: "rs_langley".
std::string column_name(Quantity q, const char* suffix);
// How to take column `c` as `name` (one of this tool's column names): "name
// the column rs_langley", or "give --column rs_langley=SR" when the file's
// header is another name.
std::string rename_mend(const ColumnUse& c, Quantity q, const std::string& name);

// The likely unit or scale of a column whose values as written from `lo` to
// `hi` fall outside the quantity's limits (`limit_lo` to `limit_hi`, working
// units): the first of the quantity's other readings (another unit suffix,
// tenths, J/cm2 for MJ/m2, a wind run...) that brings both into the limits,
// as "it looks like langleys: name the column rs_langley"; "" when none does.
std::string range_hint(Quantity q, const ColumnUse& c, double lo, double hi, double limit_lo, double limit_hi);

}  // namespace hgrvet::kit
