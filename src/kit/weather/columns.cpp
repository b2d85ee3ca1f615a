#include "kit/weather/columns.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <iterator>
#include <string_view>
#include <utility>

#include "kit/base/failure.h"
#include "kit/base/units.h"
#include "kit/base/text_out.h"
#include "runtime/platform_process.h"

namespace hgrvet::kit {

namespace {

struct UnitDef {
  const char* suffix;
  double scale;
  double offset;
  const char* label;  // the unit in words, for messages
  // Whether a message that names a quantity's columns lists this form: the
  // everyday ones are; the forms of networks' exports (tenths, fractions, wind
  // run...) are listed by --help and the README, and keep messages short.
  bool listed = true;
};

struct QuantityDef {
  Quantity q;
  const char* base;
  std::span<const UnitDef> units;
};

// Working units: degrees Celsius, mm, kPa, percent, MJ m-2 d-1, m s-1, mm d-1.
// A unit of a network's export is a row here: its factor to the working unit
// (working = (value + offset) * scale), so that --column and the networks'
// profiles name the same forms.
constexpr double kF = 1.0 / 1.8;
constexpr UnitDef kTemperature[] = {{"f", kF, -32.0, "degrees F"},
                                    {"c", 1, 0, "degrees C"},
                                    {"0.1c", 0.1, 0, "0.1 degrees C", false},
                                    {"0.01c", 0.01, 0, "0.01 degrees C", false}};
constexpr UnitDef kDepth[] = {{"in", kMmPerInch, 0, "inches"}, {"mm", 1, 0, "mm"}, {"0.1mm", 0.1, 0, "0.1 mm", false}};
constexpr UnitDef kEt[] = {{"mm", 1, 0, "mm"}, {"in", kMmPerInch, 0, "inches"}, {"0.1mm", 0.1, 0, "0.1 mm", false}};
constexpr UnitDef kPressure[] = {{"kpa", 1, 0, "kPa"}};
constexpr UnitDef kRelative[] = {{"pct", 1, 0, "percent"}, {"frac", 100, 0, "fractions"}};
constexpr UnitDef kRadiation[] = {{"mj", 1, 0, "MJ/m2"},
                                  {"langley", kMjPerLangley, 0, "langleys"},
                                  {"wm2", kMjPerWm2Day, 0, "W/m2"},
                                  {"jcm2", kMjPerJcm2, 0, "J/cm2", false}};
constexpr UnitDef kSpeed[] = {{"ms", 1, 0, "m/s"},
                              {"mph", kMsPerMph, 0, "mph"},
                              {"0.1ms", 0.1, 0, "0.1 m/s", false},
                              {"kmh", kMsPerKmh, 0, "km/h", false},
                              {"knots", kMsPerKnot, 0, "knots", false},
                              // Wind run: the air's path over the day, read as its mean speed over 86400 s.
                              {"kmday", kMsPerKmDay, 0, "km/day"},
                              {"miday", kMsPerMileDay, 0, "miles/day", false}};
const QuantityDef kDefs[] = {
    {Quantity::Tmax, "tmax", kTemperature},   {Quantity::Tmin, "tmin", kTemperature},
    {Quantity::Tavg, "tavg", kTemperature},   {Quantity::Precip, "precip", kDepth},
    {Quantity::Tdew, "tdew", kTemperature},   {Quantity::Ea, "ea", kPressure},
    {Quantity::RhMax, "rhmax", kRelative},    {Quantity::RhMin, "rhmin", kRelative},
    {Quantity::RhMean, "rhmean", kRelative},  {Quantity::Rs, "rs", kRadiation},
    {Quantity::Wind, "wind", kSpeed},
    {Quantity::Etos, "etos", kEt},            {Quantity::Etrs, "etrs", kEt},
    {Quantity::EtosNet, "etos_net", kEt},     {Quantity::EtrsNet, "etrs_net", kEt},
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

// The listed names of a quantity's columns; every name of them when none is
// listed and `all_if_none`.
void add_names(const QuantityDef& d, std::vector<std::string>* names, bool all_if_none = false) {
  const bool any_listed =
      !all_if_none || std::any_of(d.units.begin(), d.units.end(), [](const UnitDef& u) { return u.listed; });
  for (const auto& u : d.units)
    if (u.listed || !any_listed) names->push_back(std::string(d.base) + "_" + u.suffix);
}

// "a, b or c".
std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) s += i + 1 == names.size() ? " or " : ", ";
    s += names[i];
  }
  return s;
}

std::string names_of(const QuantityDef& d) {
  std::vector<std::string> names;
  add_names(d, &names, true);
  return joined(names);
}

}  // namespace

const char* ColumnUse::unit_label() const {
  for (const auto& d : kDefs)
    for (const auto& u : d.units)
      if (suffix == u.suffix) return u.label;
  return "";
}

std::string accepted_names(Quantity q) {
  if (q == Quantity::Date) return "date (or year, month and day)";
  std::vector<std::string> names;
  for (const auto& d : kDefs)
    if (d.q == q) add_names(d, &names);
  return joined(names);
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

// Two columns for one quantity: one is left out, by the file or by --column
// (which passes over a header unlike the other's).
std::string two_columns_mend(const std::string& header, const std::string& other) {
  std::string mend = "remove one of the two columns from the file";
  if (lower_case(header) != lower_case(other)) mend += ", or pass this one over with --column ignore=" + header;
  return mend;
}

bool date_part(const std::string& name) { return name == "year" || name == "month" || name == "day"; }

}  // namespace

std::string lower_case(std::string_view s) {
  std::string o;
  for (char c : s) o += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return o;
}

bool is_column_name(const std::string& name) {
  if (name == "date" || name == "ignore" || date_part(name)) return true;
  const std::size_t us = name.rfind('_');
  if (us == std::string::npos) return false;
  const QuantityDef* def = find_base(name.substr(0, us));
  if (!def) return false;
  for (const auto& u : def->units)
    if (name.substr(us + 1) == u.suffix) return true;
  return false;
}

Quantity quantity_of_name(const std::string& name) {
  if (name == "date" || date_part(name)) return Quantity::Date;
  if (!is_column_name(name) || name == "ignore") return Quantity::kCount;
  return find_base(name.substr(0, name.rfind('_')))->q;
}

std::string column_name(Quantity q, const char* suffix) {
  const QuantityDef* d = find_def(q);
  return d == nullptr ? std::string() : std::string(d->base) + "_" + suffix;
}

std::string rename_mend(const ColumnUse& c, Quantity q, const std::string& name) {
  if (lower_case(c.name) == column_name(q, c.suffix.c_str())) return "name the column " + name;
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
      if (o.divide != 1) mend = fmt("divide the column's values by %g", o.divide);
      if (as.suffix != c.suffix) mend += (mend.empty() ? "" : " and ") + rename_mend(c, q, column_name(q, as.suffix.c_str()));
      return std::string("it looks like ") + o.what + ": " + mend;
    }
  }
  return {};
}

Columns map_columns(const CsvTable& t) { return map_columns(t, {}); }

Columns map_columns(const CsvTable& t, const std::vector<ColumnAlias>& aliases) {
  // Each column's names: its header's own, or the ones given for it. A
  // network may give one field for two quantities, so a column may be named
  // twice.
  std::vector<std::vector<std::string>> names(t.header.size());
  std::vector<bool> aliased(t.header.size(), false);
  for (std::size_t i = 0; i < t.header.size(); ++i) names[i] = {lower_case(t.header[i])};
  for (const ColumnAlias& a : aliases) {
    const std::string name = lower_case(a.name);
    if (!is_column_name(name))
      throw Failure("--column " + a.name + "=" + a.header + ": " + quote_text(a.name) +
                        " is not a column name of this tool (see --help)",
                    kUsage);
    bool found = false;
    // The header given on the command line is UTF-8; the file's may be the
    // ANSI code page's (Windows: a CSV saved by Excel as plain CSV).
    for (std::size_t i = 0; i < t.header.size(); ++i)
      if (lower_case(platform::utf8_or_ansi(t.header[i])) == lower_case(a.header)) {
        if (!aliased[i]) names[i].clear();
        aliased[i] = true;
        names[i].push_back(name);
        found = true;
      }
    if (!found)
      throw Failure(place(t.file, t.header_line) + ": no column " + quote_text(a.header) + " for --column " + a.name +
                        "=" + a.header + ": give the header as the file's header row spells it",
                    kUsage);
  }
  Columns cols;
  for (std::size_t i = 0; i < t.header.size(); ++i) {
    for (const std::string& name : names[i]) {
      const std::string& raw = t.header[i];
      const int column = static_cast<int>(i) + 1;
      // The column taken for `use` (what it stands for: `of`), unless a
      // column before it was.
      auto take = [&](ColumnUse& use, const std::string& of, ColumnUse next) {
        if (use.present())
          throw Failure(place(t.file, t.header_line, column, raw) + ": the file already has column " +
                        std::to_string(use.index + 1) + " (" + use.name + ") for " + of + ": " +
                        two_columns_mend(raw, use.name));
        use = std::move(next);
      };
      auto claim = [&](Quantity q, double scale, double offset, const char* suffix) {
        take(cols[q], "the same quantity", ColumnUse{static_cast<int>(i), scale, offset, raw, suffix});
      };
      if (name == "date") {
        claim(Quantity::Date, 1, 0, "");
        continue;
      }
      if (name == "ignore") continue;  // --column ignore=HEADER
      if (date_part(name)) {
        take(name == "year" ? cols.year : name == "month" ? cols.month : cols.day, "the " + name,
             ColumnUse{static_cast<int>(i), 1, 0, raw, ""});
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
  }
  return cols;
}

}  // namespace hgrvet::kit
