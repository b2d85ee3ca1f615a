#include "kit/weather/weather.h"

#include <optional>
#include <type_traits>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kit/base/failure.h"
#include "kit/base/text_out.h"
#include "kit/weather/dates.h"
#include "kit/weather/faults.h"
#include "kit/weather/number_texts.h"
#include "kit/base/units.h"

namespace hgrvet::kit {

std::string missing_counts_text(const std::vector<MissingCount>& counts) {
  std::string t;
  for (const MissingCount& c : counts)
    t += std::string(t.empty() ? "" : ", ") + std::to_string(c.cells) + " " +
         (c.text.empty() ? (c.cells == 1 ? "empty cell" : "empty cells") : quote_text(c.text));
  return t;
}

Limits likely_limits(Quantity q) {
  switch (q) {
    case Quantity::Tmax:
    case Quantity::Tmin:
    case Quantity::Tavg:
    case Quantity::Tdew: return {-60, 60};
    case Quantity::Precip: return {0, 1000};
    case Quantity::Ea: return {0.001, 8};
    case Quantity::RhMax:
    case Quantity::RhMin:
    case Quantity::RhMean: return {0, 105};
    case Quantity::Rs: return {0, 40};
    case Quantity::Wind: return {0, 25};
    case Quantity::Etos:
    case Quantity::Etrs:
    case Quantity::EtosNet:
    case Quantity::EtrsNet: return {-5, 20};
    default: return physical_limits(q);
  }
}

char* put_unusual_date_text(char* at, Date d) {
  const std::string text = fmt("%04d-%02d-%02d", d.year, d.month, d.day);
  const std::size_t size = std::min<std::size_t>(text.size(), 15);
  std::memcpy(at, text.data(), size);
  return at + size;
}

void DailyDays::keep_whole(const DailyDay& d) {
  Packed p = packed(d, kWhole);
  p.values[0] = std::bit_cast<double>(static_cast<std::uint64_t>(whole_.size()));
  whole_.push_back(d);
  packed_.push_back(p);
}

std::string date_text(Date d) {
  char buf[16];
  return std::string(buf, put_date_text(buf, d));
}

namespace {

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The --date-format that reads a date cell the given form does not: the first
// of the usual forms that reads it (a day above 12 first: day/month/year).
std::string date_format_hint(std::string_view cell, const std::string& given) {
  static const DateForm kForms[] = {DateForm("%Y-%m-%d"), DateForm("%m/%d/%Y"), DateForm("%d/%m/%Y"),
                                    DateForm("%d.%m.%Y"), DateForm("%Y%m%d"),   DateForm("%Y-%j")};
  for (const DateForm& f : kForms) {
    Date d;
    if (f.text() != given && f.read(cell, &d)) return "try --date-format " + f.text();
  }
  return {};
}

// A number out of a quantity's limits that has the look of a network's code
// for no value: -99, -999.00, 9999, -99.9 (its digits nines, then zeros).
bool placeholder_like(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative || (!text.empty() && text[0] == '+')) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  if (whole.size() < (negative ? 2u : 3u) || whole.find_first_not_of('9') != std::string_view::npos) return false;
  if (point == std::string_view::npos) return true;
  const std::string_view decimals = text.substr(point + 1);
  const std::size_t zeros = decimals.find_first_not_of('9');
  return zeros == std::string_view::npos || decimals.find_first_not_of('0', zeros) == std::string_view::npos;
}

// The numbers of a column beyond its limits, as written: the lowest and the
// highest, from which its likely unit is told.
struct OutOfRange {
  bool any = false;
  double lo = 0, hi = 0;
  void add(double v) {
    lo = any ? std::fmin(lo, v) : v;
    hi = any ? std::fmax(hi, v) : v;
    any = true;
  }
};

struct RowReader {
  const CsvTable& t;
  const CsvRow& row;
  std::span<const std::string_view> cells;  // the row's, as the table gives them
  const WeatherOptions& o;
  DailyDay& d;
  Faults& faults;
  const Placeholders& placeholders;
  // Whether a cell's first character is, in lower case, the first letter
  // (lower case) of a missing-value text that is not a number: a cell that
  // starts otherwise is none of them, seen without comparing it to each.
  const std::array<bool, 256>& missing_start;
  std::vector<MissingCount>& counts;
  std::vector<SuspectPlaceholder>& suspects;
  std::array<OutOfRange, static_cast<std::size_t>(Quantity::kCount)>& out_of_range;
  bool decimal_comma;
  NumberTexts& numbers;

  // A number as the file writes it: with a decimal comma, the comma is the point.
  NumberReading number(std::string_view text) const {
    if (!decimal_comma || text.find(',') == std::string_view::npos) return numbers(text);
    std::string point(text);
    for (char& ch : point)
      if (ch == ',') ch = '.';
    return numbers.classify(parse_number(point));
  }

  // A value of the default list read as data, counted per column.
  [[gnu::noinline]] void suspect(Quantity q, std::string_view text) const {
    for (SuspectPlaceholder& x : suspects)
      if (x.quantity == q) {
        ++x.cells;
        return;
      }
    suspects.push_back({q, row.line, std::string(text), 1});
  }

  // Each text that stands for no value, counted as the file spells it.
  [[gnu::noinline]] void count_missing(std::string_view text) const {
    for (MissingCount& c : counts)
      if (c.text == text) {
        ++c.cells;
        return;
      }
    counts.push_back({std::string(text), 1});
  }

  void fail(const std::string& kind, const ColumnUse& c, const std::string& what, const std::string& hint = {}) const {
    faults.add(kind + ":" + c.name, row.line, place(t.file, row.line, c.index + 1, c.name), what, hint);
  }
  std::string_view cell(const ColumnUse& c) const { return cells[static_cast<std::size_t>(c.index)]; }
  bool is_missing_text(std::string_view text) const {
    if (text.empty()) return true;
    if (!missing_start[static_cast<unsigned char>(text[0])]) return false;
    return std::any_of(placeholders.texts.begin(), placeholders.texts.end(),
                       [&](const std::string& m) { return same_letters(m, text); });
  }
  // The cell as a number in working units, checked against the quantity's
  // physical limits; a missing value (an empty cell, a text of --missing, or a
  // number equal to one of its numbers) marks the day and gives 0, and so
  // does a cell that is a fault (the read then fails as a whole). "T" (or
  // "Trace") in the precipitation column is a trace: 0. With `as_written`,
  // the number as the file writes it, before its conversion and range check
  // (0 when the cell holds none).
  double value(Quantity q, const ColumnUse& c, double* as_written = nullptr) const {
    const std::string_view text = cell(c);
    const unsigned bit = 1u << static_cast<int>(q);
    if (is_missing_text(text)) {
      d.missing |= bit;
      count_missing(text);
      return 0;
    }
    if (q == Quantity::Precip && (same_letters(text, "T") || same_letters(text, "Trace") ||
                                  std::find(o.trace.begin(), o.trace.end(), text) != o.trace.end()))
      return 0;
    const NumberReading v = number(text);
    if (v.kind == NumberKind::Missing) {
      d.missing |= bit;
      count_missing(text);
      return 0;
    }
    if (v.kind != NumberKind::None && as_written != nullptr) *as_written = v.value;
    if (v.kind == NumberKind::None) return not_a_number(q, c, text);
    const double w = c.convert(v.value);
    const Limits l = physical_limits(q);
    if (!(w >= l.lo && w <= l.hi)) return beyond_limits(q, c, text, v, l);
    if (v.kind == NumberKind::Suspect) suspect(q, text);
    return w;
  }

  // The faults of a cell, out of the way of the values read (every cell of
  // the file passes value()): each marks the day and gives 0.
  [[gnu::cold]] [[gnu::noinline]] double not_a_number(Quantity q, const ColumnUse& c, std::string_view text) const {
    d.bad |= 1u << static_cast<int>(q);
    // A text without a digit is a network's code for no value, more likely
    // than a mistyped number.
    const bool code = std::none_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    fail("number", c, quote_text(text) + " is not a number", code ? "if it stands for no value, add it to --missing" : "");
    return 0;
  }
  [[gnu::cold]] [[gnu::noinline]] double beyond_limits(Quantity q, const ColumnUse& c, std::string_view text,
                                                       const NumberReading& v, const Limits& l) const {
    const std::string outside = fmt(" is outside %.4g..%.4g %s", c.unconvert(l.lo), c.unconvert(l.hi), c.unit_label());
    d.bad |= 1u << static_cast<int>(q);
    // A number of at most 64 characters: shown as it stands. A code for no
    // value is named at once; any other number's likely unit is told when
    // every such number of its column is known (read_weather's end).
    if (v.kind == NumberKind::Suspect || placeholder_like(text)) {
      fail("placeholder", c, std::string(text) + outside,
           "it looks like a missing-value placeholder: add " + std::string(text) + " to --missing");
    } else {
      fail("range", c, std::string(text) + outside);
      out_of_range[static_cast<std::size_t>(q)].add(v.value);
    }
    return 0;
  }
};

std::string missing_for(Reference r) {
  const Quantity q = r == Reference::Short ? Quantity::Etos : Quantity::Etrs;
  return std::string(reference_name(r)) + " needs a column " + accepted_names(q) +
         ", or the weather columns of the ASCE computation";
}

}  // namespace

WeatherSeries read_weather(const CsvTable& t, const Columns& cols) { return read_weather(t, cols, WeatherOptions{}); }

WeatherSeries read_weather(const CsvTable& t, const Columns& cols, const WeatherOptions& opt) {
  Faults faults;
  WeatherSeries s = read_weather(t, cols, opt, &faults);
  faults.raise_if_any();
  return s;
}

namespace {

// The columns every read needs: a date (or its three parts), the two
// temperatures, and both daily extremes of relative humidity when one is
// given without a mean.
void require_columns(const CsvTable& t, const Columns& cols) {
  auto require = [&](Quantity q) {
    if (!cols.has(q))
      throw Failure(place(t.file, t.header_line) + ": missing column " + accepted_names(q));
  };
  if (!cols.date_in_parts()) require(Quantity::Date);
  require(Quantity::Tmax);
  require(Quantity::Tmin);
  if (cols.has(Quantity::RhMax) != cols.has(Quantity::RhMin) && !cols.has(Quantity::RhMean))
    throw Failure(place(t.file, t.header_line) + ": missing column " +
                  accepted_names(cols.has(Quantity::RhMax) ? Quantity::RhMin : Quantity::RhMax) +
                  " (relative humidity needs both daily extremes; else give the humidity as ea_kpa, tdew_c or "
                  "tdew_f)");
}

// The column(s) ea comes from, in the order of preference: ea itself, the dew
// point, the daily extremes of relative humidity, their mean.
void take_humidity_columns(const Columns& cols, SeriesShape& s) {
  if (cols.has(Quantity::Ea)) {
    s.humidity[0] = Quantity::Ea;
    s.humidity_source = cols[Quantity::Ea].name;
  } else if (cols.has(Quantity::Tdew)) {
    s.humidity[0] = Quantity::Tdew;
    s.humidity_source = cols[Quantity::Tdew].name;
  } else if (cols.has(Quantity::RhMax) && cols.has(Quantity::RhMin)) {
    s.humidity[0] = Quantity::RhMax;
    s.humidity[1] = Quantity::RhMin;
    s.humidity_source = cols[Quantity::RhMax].name + " and " + cols[Quantity::RhMin].name;
  } else if (cols.has(Quantity::RhMean)) {
    s.humidity[0] = Quantity::RhMean;
    s.humidity_source = cols[Quantity::RhMean].name + " (mean relative humidity: ea by FAO-56 eq. 19)";
  }
}

// A reference ET the file does not give is computed from the weather: its
// columns must all be there (every one lacking named at once).
void require_weather_columns(const CsvTable& t, const Columns& cols, SeriesShape& s) {
  std::string missing;
  auto need = [&](bool ok, const std::string& what) {
    if (ok) return;
    missing += missing.empty() ? "" : "; ";
    missing += what;
  };
  need(s.humidity[0] != Quantity::kCount, "humidity: tdew_f, tdew_c, ea_kpa, or rhmax_pct with rhmin_pct");
  need(cols.has(Quantity::Rs), "solar radiation: " + accepted_names(Quantity::Rs));
  need(cols.has(Quantity::Wind), "wind: " + accepted_names(Quantity::Wind));
  if (!missing.empty())
    throw Failure(place(t.file, t.header_line) + ": missing columns: " +
                  missing_for(s.given[0] ? Reference::Tall : Reference::Short) + " (" + missing + ")");
  s.weather = true;
}

// The series' shape, from its columns alone: what is given, what is read to
// compare with, where ea comes from, and whether the weather is read.
template <class Day, class List>
BasicSeries<Day, List> series_of_columns(const CsvTable& t, const Columns& cols, const WeatherOptions& opt) {
  require_columns(t, cols);
  BasicSeries<Day, List> s;
  s.file = t.file;
  s.header_line = t.header_line;
  s.given[0] = cols.has(Quantity::Etos);
  s.given[1] = cols.has(Quantity::Etrs);
  // The network's own reference ET is read only to compare with the ASCE values.
  s.network[0] = opt.references && cols.has(Quantity::EtosNet);
  s.network[1] = opt.references && cols.has(Quantity::EtrsNet);
  s.has_tavg = cols.has(Quantity::Tavg);
  s.has_precip = cols.has(Quantity::Precip);
  take_humidity_columns(cols, s);
  if (opt.references && (!s.given[0] || !s.given[1])) require_weather_columns(t, cols, s);
  return s;
}

// A semicolon file whose numbers hold commas and no period writes decimal commas.
bool writes_decimal_comma(const CsvTable& t, const Columns& cols) {
  if (t.delimiter != ';') return false;
  bool period = false, comma = false;
  std::vector<std::string_view> scratch;
  for (const CsvRow& row : t.rows) {
    const std::span<const std::string_view> cells = t.cells_of(row, &scratch);
    for (int q = static_cast<int>(Quantity::Tmax); q < static_cast<int>(Quantity::kCount); ++q) {
      const ColumnUse& c = cols.of[static_cast<std::size_t>(q)];
      if (!c.present() || static_cast<std::size_t>(c.index) >= cells.size()) continue;
      const std::string_view cell = cells[static_cast<std::size_t>(c.index)];
      period = period || cell.find('.') != std::string_view::npos;
      comma = comma || cell.find(',') != std::string_view::npos;
    }
  }
  return comma && !period;
}

// What a read keeps from row to row: the missing-value texts and numbers,
// each cell text's number, the date form compiled once, each year's days
// before its months, and the numbers of each column beyond its limits.
template <class Day, class List>
struct SeriesReading {
  SeriesReading(const CsvTable& t, const Columns& c, const WeatherOptions& o, BasicSeries<Day, List>& series, Faults& f)
      : table(t), cols(c), opt(o), s(series), faults(f), placeholders(placeholders_of(o.missing)),
        suspect_values(suspects_left_out(placeholders)), missing_start(missing_starts(placeholders)),
        numbers(t.rows.size() * t.header.size(), placeholders, suspect_values), form(o.date_format),
        iso(form.iso()), date_form(o.date_format == "%Y-%m-%d" ? "YYYY-MM-DD" : o.date_format) {}

  const CsvTable& table;
  const Columns& cols;
  const WeatherOptions& opt;
  BasicSeries<Day, List>& s;
  Faults& faults;
  const Placeholders placeholders;
  const std::vector<double> suspect_values;  // the default list's numbers that the list given leaves out
  const std::array<bool, 256> missing_start;
  NumberTexts numbers;
  std::array<OutOfRange, static_cast<std::size_t>(Quantity::kCount)> out_of_range{};
  const DateForm form;  // compiled once for every cell; the ISO form has fixed widths
  const bool iso;
  const std::string date_form;  // as messages name it
  int months_year = 0;
  int days_before[12] = {};
  // The last day kept, which the next must follow.
  struct Previous {
    Date date;
    int line;
  };
  std::optional<Previous> previous_;
  std::vector<std::string_view> scratch;  // the cells of a row split again

  static std::vector<double> suspects_left_out(const Placeholders& placeholders) {
    std::vector<double> v;
    for (const double x : default_placeholder_values())
      if (!placeholders.has_value(x)) v.push_back(x);
    return v;
  }
  // Each character looked up once in lower case here, not once a cell.
  static std::array<bool, 256> missing_starts(const Placeholders& placeholders) {
    std::array<bool, 256> first_letters{};
    for (const std::string& m : placeholders.texts)
      if (!m.empty()) first_letters[static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(m[0])))] = true;
    std::array<bool, 256> starts{};
    for (int c = 0; c < 256; ++c) starts[static_cast<std::size_t>(c)] = first_letters[static_cast<unsigned char>(std::tolower(c))];
    return starts;
  }

  // Every row in turn; a row whose date is refused is left out.
  void read_rows() {
    s.days.reserve(table.rows.size());
    Day aside;
    for (const CsvRow& row : table.rows) {
      Day& d = start_day(aside);
      RowReader r{table,  row,          table.cells_of(row, &scratch), opt,          d,
                  faults, placeholders, missing_start,                 s.missing_counts, s.suspects,
                  out_of_range, s.decimal_comma, numbers};
      d.line = row.line;
      if (!read_date(r, d) || !in_order(r, d)) {
        drop_day();
        continue;
      }
      previous_ = Previous{d.date, d.line};
      take_day_of_year(d);
      read_temperatures(r, d);
      read_references(r, d);
      keep_day(d);
    }
  }

  // A day of a list of the day records themselves is made in its place in
  // the series (room for every row was made above), and taken back when its
  // row is refused; a packed day is made aside and packed once it is read.
  static constexpr bool kInPlace = std::is_same_v<List, std::vector<Day>>;
  Day& start_day(Day& aside) {
    if constexpr (kInPlace) {
      return s.days.emplace_back();
    } else {
      aside = Day();
      return aside;
    }
  }
  void drop_day() {
    if constexpr (kInPlace) s.days.pop_back();
  }
  void keep_day(const Day& d) {
    if constexpr (!kInPlace) s.days.push_back(d);
  }

  // The weather of the ASCE computation and the reference ET the file gives.
  // A day kept for the daily input file alone holds neither; the cells of
  // the reference ET it has are still read, for their faults and counts.
  void read_references(const RowReader& r, WeatherDay& d) const {
    if (s.weather) read_weather_inputs(r, d);
    if (s.given[0]) d.given_mm[0] = r.value(Quantity::Etos, cols[Quantity::Etos]);
    if (s.given[1]) d.given_mm[1] = r.value(Quantity::Etrs, cols[Quantity::Etrs]);
    if (s.network[0]) d.network_mm[0] = r.value(Quantity::EtosNet, cols[Quantity::EtosNet]);
    if (s.network[1]) d.network_mm[1] = r.value(Quantity::EtrsNet, cols[Quantity::EtrsNet]);
  }
  void read_references(const RowReader& r, DailyDay&) const {
    if (s.given[0]) r.value(Quantity::Etos, cols[Quantity::Etos]);
    if (s.given[1]) r.value(Quantity::Etrs, cols[Quantity::Etrs]);
  }

  // The row's date, from its column or its three; false when it is refused.
  bool read_date(const RowReader& r, DailyDay& d) const {
    if (cols.date_in_parts()) {
      // Year, month and day in three columns: whole numbers, a day that exists.
      const std::string_view y = r.cell(cols.year);
      const std::string_view m = r.cell(cols.month);
      const std::string_view dd = r.cell(cols.day);
      if (date_from_parts(y, m, dd, &d.date)) return true;
      r.fail("date", cols.year,
             quote_text(y) + ", " + quote_text(m) + ", " + quote_text(dd) + " (" + cols.year.name + ", " +
                 cols.month.name + ", " + cols.day.name + ") is not a date");
      return false;
    }
    const ColumnUse& dc = cols[Quantity::Date];
    const std::string_view dcell = r.cell(dc);
    if (iso ? parse_iso_date(dcell, &d.date) : form.read(dcell, &d.date)) return true;
    r.fail("date", dc, quote_text(dcell) + " is not a date " + date_form + (iso ? "" : " (--date-format)"),
           date_format_hint(dcell, opt.date_format));
    return false;
  }

  // The day after the one before it; false for a day again or out of order.
  bool in_order(const RowReader& r, const DailyDay& d) const {
    if (!previous_) return true;
    const ColumnUse& dc = cols.date_column();
    const Previous& prev = *previous_;
    if (d.date == prev.date) {
      r.fail("again", dc, "day " + date_text(d.date) + " is duplicated (also on line " + std::to_string(prev.line) + ")",
             "remove one of the two rows for " + date_text(d.date) + " from the CSV file");
      return false;
    }
    if (d.date < prev.date) {
      r.fail("order", dc,
             "day " + date_text(d.date) + " comes after " + date_text(prev.date) + " (days must be in calendar order)",
             "sort the rows of the CSV file by date");
      return false;
    }
    return true;
  }

  // The days before each month of the year, taken when the year changes.
  void take_day_of_year(DailyDay& d) {
    if (d.date.year != months_year) {
      months_year = d.date.year;
      for (int m = 1; m <= 12; ++m) days_before[m - 1] = day_of_year(months_year, m, 1) - 1;
    }
    d.doy = days_before[d.date.month - 1] + d.date.day;
  }

  // The temperatures in degrees C and, for the daily input file, in degrees F
  // as the file gives them, so that it carries the measured digits; and the
  // precipitation.
  void read_temperatures(const RowReader& r, DailyDay& d) const {
    const ColumnUse& tx = cols[Quantity::Tmax];
    const ColumnUse& tn = cols[Quantity::Tmin];
    double written[3] = {0, 0, 0};  // the temperatures as the file writes them
    d.tmax_c = r.value(Quantity::Tmax, tx, &written[0]);
    d.tmin_c = r.value(Quantity::Tmin, tn, &written[1]);
    auto fahrenheit = [&](Quantity q, const ColumnUse& c, double celsius, double as_written) {
      if (d.lacks(q)) return 0.0;
      if (!c.fahrenheit()) return celsius_to_fahrenheit(celsius);
      return as_written;
    };
    d.tmax_f = fahrenheit(Quantity::Tmax, tx, d.tmax_c, written[0]);
    d.tmin_f = fahrenheit(Quantity::Tmin, tn, d.tmin_c, written[1]);
    if (s.has_tavg) {
      const ColumnUse& ta = cols[Quantity::Tavg];
      const double celsius = r.value(Quantity::Tavg, ta, &written[2]);
      d.tavg_f = fahrenheit(Quantity::Tavg, ta, celsius, written[2]);
    } else {
      d.tavg_f = (d.tmax_f + d.tmin_f) / 2.0;
    }
    if (s.has_precip) d.precip_mm = r.value(Quantity::Precip, cols[Quantity::Precip]);
  }

  // The humidity (as read, and as ea), Rs and the wind of the ASCE computation.
  void read_weather_inputs(const RowReader& r, WeatherDay& d) const {
    switch (s.humidity[0]) {
      case Quantity::Ea:
        d.ea_kpa = d.humidity[0] = r.value(Quantity::Ea, cols[Quantity::Ea]);
        break;
      case Quantity::Tdew:
        d.humidity[0] = r.value(Quantity::Tdew, cols[Quantity::Tdew]);
        d.ea_kpa = saturation_vapour_pressure(d.humidity[0]);
        break;
      case Quantity::RhMax: {
        d.humidity[0] = r.value(Quantity::RhMax, cols[Quantity::RhMax]);
        d.humidity[1] = r.value(Quantity::RhMin, cols[Quantity::RhMin]);
        // A reading above 100 % is flagged by the quality checks; kept, it counts as 100 %.
        d.ea_kpa = ea_from_rh(d.tmax_c, d.tmin_c, std::fmin(d.humidity[0], 100.0), std::fmin(d.humidity[1], 100.0));
        break;
      }
      case Quantity::RhMean:
        d.humidity[0] = r.value(Quantity::RhMean, cols[Quantity::RhMean]);
        d.ea_kpa = ea_from_rh_mean(d.tmax_c, d.tmin_c, std::fmin(d.humidity[0], 100.0));
        break;
      default: break;
    }
    d.rs_mj = r.value(Quantity::Rs, cols[Quantity::Rs]);
    d.uz_ms = r.value(Quantity::Wind, cols[Quantity::Wind]);
  }

  // Each column's numbers beyond its limits, named with the unit or scale
  // that brings all of them in.
  void name_likely_units() {
    for (int q = 0; q < static_cast<int>(Quantity::kCount); ++q) {
      const OutOfRange& x = out_of_range[static_cast<std::size_t>(q)];
      if (!x.any) continue;
      const Quantity qq = static_cast<Quantity>(q);
      const Limits l = likely_limits(qq);
      const std::string hint = range_hint(qq, cols[qq], x.lo, x.hi, l.lo, l.hi);
      faults.set_hint("range:" + cols[qq].name,
                      hint.empty() ? "check the column's unit, or add the value to --missing if it stands for no value"
                                   : hint);
    }
  }
};

}  // namespace

namespace {
template <class Day, class List>
BasicSeries<Day, List> read_series(const CsvTable& t, const Columns& cols, const WeatherOptions& opt, Faults* found) {
  BasicSeries<Day, List> s = series_of_columns<Day, List>(t, cols, opt);
  s.decimal_comma = opt.decimal_comma || writes_decimal_comma(t, cols);
  SeriesReading<Day, List> reading(t, cols, opt, s, *found);
  reading.read_rows();
  reading.name_likely_units();
  return s;
}
}  // namespace

WeatherSeries read_weather(const CsvTable& t, const Columns& cols, const WeatherOptions& opt, Faults* found) {
  return read_series<WeatherDay, std::vector<WeatherDay>>(t, cols, opt, found);
}

DailySeries read_daily_weather(const CsvTable& t, const Columns& cols, const WeatherOptions& opt, Faults* found) {
  WeatherOptions daily = opt;
  daily.references = false;
  return read_series<DailyDay, DailyDays>(t, cols, daily, found);
}

Quantity lacking_for_fit(const WeatherSeries& s, const WeatherDay& d) {
  // The quantities in the order they are named, looked at as they come (no
  // list built: this runs for every day); a day without a missing cell, the
  // usual one, at once.
  if (d.missing == 0) return Quantity::kCount;
  if (d.lacks(Quantity::Tmax)) return Quantity::Tmax;
  if (d.lacks(Quantity::Tmin)) return Quantity::Tmin;
  if (s.has_tavg && d.lacks(Quantity::Tavg)) return Quantity::Tavg;
  if (s.weather)
    for (Quantity q : {s.humidity[0], s.humidity[1], Quantity::Rs, Quantity::Wind})
      if (q != Quantity::kCount && d.lacks(q)) return q;
  if (s.given[0] && d.lacks(Quantity::Etos)) return Quantity::Etos;
  if (s.given[1] && d.lacks(Quantity::Etrs)) return Quantity::Etrs;
  return Quantity::kCount;
}

Quantity lacking_for_daily_file(const WeatherSeries& s, const DailyDay& d) {
  for (Quantity q : {Quantity::Tmax, Quantity::Tmin, Quantity::Tavg, Quantity::Precip})
    if (d.lacks(q)) return q;
  (void)s;
  return Quantity::kCount;
}

}  // namespace hgrvet::kit
