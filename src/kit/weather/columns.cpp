#include "kit/weather/columns.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "kit/cli/failure.h"
#include "kit/weather/units.h"
#include "runtime/platform_process.h"

namespace hgrvet::kit {

namespace {

struct UnitDef {
  const char* suffix;
  double scale;
  double offset;
};

struct QuantityDef {
  Quantity q;
  const char* base;
  UnitDef units[3];
};

// Working units: degrees Celsius, mm, kPa, percent, MJ m-2 d-1, m s-1, mm d-1.
constexpr double kF = 1.0 / 1.8;
const QuantityDef kDefs[] = {
    {Quantity::Tmax, "tmax", {{"f", kF, -32.0}, {"c", 1, 0}, {}}},
    {Quantity::Tmin, "tmin", {{"f", kF, -32.0}, {"c", 1, 0}, {}}},
    {Quantity::Tavg, "tavg", {{"f", kF, -32.0}, {"c", 1, 0}, {}}},
    {Quantity::Precip, "precip", {{"in", kMmPerInch, 0}, {"mm", 1, 0}, {}}},
    {Quantity::Tdew, "tdew", {{"f", kF, -32.0}, {"c", 1, 0}, {}}},
    {Quantity::Ea, "ea", {{"kpa", 1, 0}, {}, {}}},
    {Quantity::RhMax, "rhmax", {{"pct", 1, 0}, {"frac", 100, 0}, {}}},
    {Quantity::RhMin, "rhmin", {{"pct", 1, 0}, {"frac", 100, 0}, {}}},
    {Quantity::Rs, "rs", {{"mj", 1, 0}, {"langley", kMjPerLangley, 0}, {"wm2", kMjPerWm2Day, 0}}},
    {Quantity::Wind, "wind", {{"ms", 1, 0}, {"mph", kMsPerMph, 0}, {"kmday", kMsPerKmDay, 0}}},
    {Quantity::Etos, "etos", {{"mm", 1, 0}, {"in", kMmPerInch, 0}, {}}},
    {Quantity::Etrs, "etrs", {{"mm", 1, 0}, {"in", kMmPerInch, 0}, {}}},
};

const QuantityDef* find_def(Quantity q) {
  for (const auto& d : kDefs)
    if (d.q == q) return &d;
  return nullptr;
}

const QuantityDef* find_base(std::string_view base) {
  for (const auto& d : kDefs)
    if (base == d.base) return &d;
  return nullptr;
}

std::string names_of(const QuantityDef& d) {
  std::string s;
  int n = 0;
  for (const auto& u : d.units) n += u.suffix != nullptr;
  for (int i = 0; i < n; ++i) {
    if (i > 0) s += i + 1 == n ? " or " : ", ";
    s += std::string(d.base) + "_" + d.units[i].suffix;
  }
  return s;
}

}  // namespace

const char* ColumnUse::unit_label() const {
  static const char* const kLabels[][2] = {{"f", "degrees F"}, {"c", "degrees C"}, {"in", "inches"},
                                           {"mm", "mm"},       {"kpa", "kPa"},      {"pct", "percent"}, {"frac", "fractions"},
                                           {"mj", "MJ/m2"},    {"langley", "langleys"}, {"wm2", "W/m2"},
                                           {"ms", "m/s"},      {"mph", "mph"},
                                           {"kmday", "km/day"}};
  for (const auto& l : kLabels)
    if (suffix == l[0]) return l[1];
  return "";
}

std::string accepted_names(Quantity q) {
  if (q == Quantity::Date) return "date (or year, month and day)";
  for (const auto& d : kDefs)
    if (d.q == q) return names_of(d);
  return {};
}

namespace {

// Another reading of a column's numbers: its values divided by `divide`, in
// the unit of suffix `to` (nullptr: the column's own).
struct OtherReading {
  const char* what;  // what the numbers would then be, for the message
  double divide;
  const char* to;
};
struct ReadingsOf {
  Quantity quantities[4];  // Quantity::kCount after the last
  const char* under;       // the column's own suffix
  OtherReading readings[4];  // the first that fits is named; what == nullptr after the last
};
// Per quantity and unit the readings of numbers beyond the limits, the wider
// unit first: degrees F read as C before tenths (a C maximum in tenths reaches
// 400, past what F brings in), W/m2 before langleys before J/cm2 (a summer's
// langleys, about 800, are past what W/m2 bring in; J/cm2, about 3,000, past
// both). A reading must bring the numbers within the quantity's likely
// limits (weather.h), narrower than its physical ones: a wind run of 300
// km/day is no daily mean of 30 m/s.
constexpr Quantity kNone = Quantity::kCount;
const ReadingsOf kReadings[] = {
    {{Quantity::Tmax, Quantity::Tmin, Quantity::Tavg, Quantity::Tdew},
     "c",
     {{"degrees F", 1, "f"}, {"tenths of a degree", 10, nullptr}}},
    {{Quantity::Tmax, Quantity::Tmin, Quantity::Tavg, Quantity::Tdew}, "f", {{"tenths of a degree", 10, nullptr}}},
    {{Quantity::Precip, kNone}, "mm", {{"tenths of a mm", 10, nullptr}}},
    {{Quantity::Precip, kNone}, "in", {{"mm", 1, "mm"}, {"hundredths of an inch", 100, nullptr}}},
    {{Quantity::Ea, kNone}, "kpa", {{"hPa (mbar)", 10, nullptr}, {"Pa", 1000, nullptr}}},
    {{Quantity::RhMax, Quantity::RhMin, kNone}, "pct", {{"tenths of a percent", 10, nullptr}}},
    {{Quantity::Rs, kNone},
     "mj",
     {{"W/m2", 1, "wm2"}, {"langleys", 1, "langley"}, {"J/cm2", 100, nullptr}, {"kJ/m2", 1000, nullptr}}},
    {{Quantity::Rs, kNone}, "langley", {{"J/cm2", 100, "mj"}, {"kJ/m2", 1000, "mj"}}},
    {{Quantity::Rs, kNone}, "wm2", {{"langleys", 1, "langley"}, {"J/cm2", 100, "mj"}, {"kJ/m2", 1000, "mj"}}},
    {{Quantity::Wind, kNone}, "ms", {{"tenths of a m/s", 10, nullptr}, {"a wind run in km/day", 1, "kmday"}}},
    {{Quantity::Wind, kNone}, "mph", {{"tenths of a mph", 10, nullptr}, {"a wind run in miles/day", 24, nullptr}}},
    {{Quantity::Etos, Quantity::Etrs, kNone},
     "mm",
     {{"tenths of a mm", 10, nullptr}, {"hundredths of a mm", 100, nullptr}}},
    {{Quantity::Etos, Quantity::Etrs, kNone}, "in", {{"mm", 1, "mm"}, {"hundredths of an inch", 100, nullptr}}},
};

std::string lower(const std::string& s) {
  std::string o;
  for (char c : s) o += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return o;
}

// Two columns for one quantity: one is left out, by the file or by --column
// (which passes over a header unlike the other's).
std::string two_columns_mend(const std::string& header, const std::string& other) {
  std::string mend = "remove one of the two columns from the file";
  if (lower(header) != lower(other)) mend += ", or pass this one over with --column ignore=" + header;
  return mend;
}

bool date_part(const std::string& name) { return name == "year" || name == "month" || name == "day"; }

bool known_name(const std::string& name) {
  if (name == "date" || name == "ignore" || date_part(name)) return true;
  const std::size_t us = name.rfind('_');
  if (us == std::string::npos) return false;
  const QuantityDef* def = find_base(name.substr(0, us));
  if (!def) return false;
  for (const auto& u : def->units)
    if (u.suffix && name.substr(us + 1) == u.suffix) return true;
  return false;
}
}  // namespace

std::string column_name(Quantity q, const char* suffix) {
  const QuantityDef* d = find_def(q);
  return d == nullptr ? std::string() : std::string(d->base) + "_" + suffix;
}

std::string rename_mend(const ColumnUse& c, Quantity q, const std::string& name) {
  if (lower(c.name) == column_name(q, c.suffix.c_str())) return "name the column " + name;
  return "give --column " + name + "=" + c.name;
}

std::string range_hint(Quantity q, const ColumnUse& c, double lo, double hi, double limit_lo, double limit_hi) {
  const QuantityDef* def = find_def(q);
  if (def == nullptr) return {};
  for (const ReadingsOf& r : kReadings) {
    if (c.suffix != r.under || std::find(std::begin(r.quantities), std::end(r.quantities), q) == std::end(r.quantities))
      continue;
    for (const OtherReading& o : r.readings) {
      if (o.what == nullptr) break;
      ColumnUse as = c;
      if (o.to != nullptr)
        for (const auto& u : def->units)
          if (u.suffix != nullptr && std::string_view(u.suffix) == o.to) as = ColumnUse{c.index, u.scale, u.offset, c.name, u.suffix};
      const double a = as.convert(lo / o.divide), b = as.convert(hi / o.divide);
      if (!(a >= limit_lo && a <= limit_hi && b >= limit_lo && b <= limit_hi)) continue;
      std::string mend;
      if (o.divide != 1) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "divide the column's values by %g", o.divide);
        mend = buf;
      }
      if (as.suffix != c.suffix) mend += (mend.empty() ? "" : " and ") + rename_mend(c, q, column_name(q, as.suffix.c_str()));
      return std::string("it looks like ") + o.what + ": " + mend;
    }
  }
  return {};
}

Columns map_columns(const CsvTable& t) { return map_columns(t, {}); }

Columns map_columns(const CsvTable& t, const std::vector<ColumnAlias>& aliases) {
  std::vector<std::string> names(t.header.size());
  for (std::size_t i = 0; i < t.header.size(); ++i) names[i] = lower(t.header[i]);
  for (const ColumnAlias& a : aliases) {
    const std::string name = lower(a.name);
    if (!known_name(name))
      throw Failure("--column " + a.name + "=" + a.header + ": " + quote_text(a.name) +
                        " is not a column name of this tool (see --help)",
                    kUsage);
    bool found = false;
    // The header given on the command line is UTF-8; the file's may be the
    // ANSI code page's (Windows: a CSV saved by Excel as plain CSV).
    for (std::size_t i = 0; i < t.header.size(); ++i)
      if (lower(platform::utf8_or_ansi(t.header[i])) == lower(a.header)) {
        names[i] = name;
        found = true;
      }
    if (!found)
      throw Failure(place(t.file, t.header_line) + ": no column " + quote_text(a.header) + " for --column " + a.name +
                        "=" + a.header + ": give the header as the file's header row spells it",
                    kUsage);
  }
  Columns cols;
  for (std::size_t i = 0; i < t.header.size(); ++i) {
    const std::string& raw = t.header[i];
    const std::string& name = names[i];
    const int column = static_cast<int>(i) + 1;
    auto claim = [&](Quantity q, double scale, double offset, const char* suffix) {
      ColumnUse& use = cols[q];
      if (use.present())
        throw Failure(place(t.file, t.header_line, column, raw) + ": the file already has column " +
                      std::to_string(use.index + 1) + " (" + use.name +
                      ") for the same quantity: " + two_columns_mend(raw, use.name));
      use = ColumnUse{static_cast<int>(i), scale, offset, raw, suffix};
    };
    if (name == "date") {
      claim(Quantity::Date, 1, 0, "");
      continue;
    }
    if (name == "ignore") continue;  // --column ignore=HEADER
    if (date_part(name)) {
      ColumnUse& use = name == "year" ? cols.year : name == "month" ? cols.month : cols.day;
      if (use.present())
        throw Failure(place(t.file, t.header_line, column, raw) + ": the file already has column " +
                      std::to_string(use.index + 1) + " (" + use.name + ") for the " + name + ": " +
                      two_columns_mend(raw, use.name));
      use = ColumnUse{static_cast<int>(i), 1, 0, raw, ""};
      continue;
    }
    const std::size_t us = name.rfind('_');
    const std::string base = us == std::string::npos ? name : name.substr(0, us);
    const QuantityDef* def = find_base(base);
    if (!def) continue;  // a column this tool does not use
    if (us == std::string::npos)
      throw Failure(place(t.file, t.header_line, column, raw) + ": column name needs a unit suffix: " + names_of(*def));
    const std::string suffix = name.substr(us + 1);
    const UnitDef* unit = nullptr;
    for (const auto& u : def->units)
      if (u.suffix && suffix == u.suffix) unit = &u;
    if (!unit)
      throw Failure(place(t.file, t.header_line, column, raw) + ": unknown unit suffix \"_" + suffix + "\" (use " +
                    names_of(*def) + ")");
    claim(def->q, unit->scale, unit->offset, unit->suffix);
  }
  return cols;
}

}  // namespace hgrvet::kit
