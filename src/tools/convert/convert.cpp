#include "tools/convert/convert.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>

#include "kit/hgrvet/calendar.h"
#include "kit/hgrvet/check.h"
#include "kit/hgrvet/station_options.h"
#include "kit/output/input_file.h"
#include "kit/output/output_file.h"
#include "kit/weather/columns.h"
#include "kit/weather/csv.h"
#include "kit/weather/daily_file.h"
#include "kit/weather/units.h"
#include "kit/weather/weather.h"

namespace hgrvet::tools::convert {

std::string help_text() {
  return R"HELP(Usage: hgrvet-convert WEATHER.csv --name TEXT --lat LAT --elev VALUE -o DAILY [--fill N]

Writes hgrvet's daily weather input file from a CSV file of daily temperatures,
the records this method needs. The CSV file has a header row naming its
columns with their unit, as hgrvet-calibrate reads them:
  date                    YYYY-MM-DD, one row per day, in calendar order
  tmax_f | tmax_c         daily maximum temperature
  tmin_f | tmin_c         daily minimum temperature
  tavg_f | tavg_c         optional: average temperature (else the mean of max and min)
  precip_in | precip_mm   optional: precipitation (else 0)
Other columns are ignored. The file written has temperatures in degrees F and
precipitation in inches, with two decimals. hgrvet's calendar gives every year divisible by 4 a
29 February. The file written covers the whole calendar years of the CSV file
(days of a partial first or last year are left out, and listed).

A day with no row, an empty cell and a missing-value code (NA, N/A, NaN, null,
M, -99, -99.9, -999, -9999) are missing. Missing days, unreadable cells and
impossible days (a date that does not exist, a day out of order or twice, a
maximum below the minimum, a temperature outside -90..60 C, precipitation
outside 0..2000 mm) are refused, all of them listed at once, and nothing is
written. --fill N fills each run of at most N missing days of a column
linearly between the days on either side, and lists every filled day;
impossible values are never filled.

Options:
  --name TEXT     station name, at most 28 characters (line 1)
  --lat LAT       latitude as DD:MM:SS, the three two-column fields of line 2
                  as hgrvet adds them (-6:30:00 is 5.5 S), or as decimal degrees
                  (40.5872), written to the nearest second; the fields and the
                  latitude hgrvet takes from them are printed
  --elev VALUE    elevation with its unit, 1500ft or 457.2m (written in feet)
  -o, --output DAILY  the daily input file to write (- for standard output,
                  and the report then goes to standard error)
  --fill N        fill runs of at most N missing days (default 0: none)
  --help          show this text
  --version       show the version

The file is written through a temporary file renamed into place, and only when
every check has passed. Exit status: 0 written; 1 bad data (nothing written);
2 a usage error.

Example:
  hgrvet-convert temps.csv --name "NORTH VALLEY (SAMPLE)" --lat 40.5867 \
      --elev 1500ft --fill 3 -o NV.DAT
)HELP";
}

namespace {

using kit::ColumnUse;
using kit::CsvTable;
using kit::Quantity;

constexpr int kTmax = 0, kTmin = 1, kTavg = 2, kPrecip = 3, kValues = 4;
const Quantity kQuantity[kValues] = {Quantity::Tmax, Quantity::Tmin, Quantity::Tavg, Quantity::Precip};

struct Date {
  int year = 0, month = 0, day = 0;
  auto operator<=>(const Date&) const = default;
};

std::string date_text(const Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

Date next_day(const Date& d) {
  const YearDays y = year_days(d.year);
  if (d.day < y.month[static_cast<std::size_t>(d.month - 1)]) return {d.year, d.month, d.day + 1};
  if (d.month < 12) return {d.year, d.month + 1, 1};
  return {d.year + 1, 1, 1};
}

// YYYY-MM-DD of a day that exists in hgrvet's calendar.
std::optional<Date> parse_date(const std::string& s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (s[static_cast<std::size_t>(i)] < '0' || s[static_cast<std::size_t>(i)] > '9') return std::nullopt;
  const Date d{std::stoi(s.substr(0, 4)), std::stoi(s.substr(5, 2)), std::stoi(s.substr(8, 2))};
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1) return std::nullopt;
  if (d.day > year_days(d.year).month[static_cast<std::size_t>(d.month - 1)]) return std::nullopt;
  return d;
}

bool is_missing_code(const std::string& cell) {
  std::string c;
  for (char ch : cell) c += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  static const char* const kCodes[] = {"",      "na",    "n/a",  "nan",    "null",   "m",     "-99",
                                       "-99.0", "-99.9", "-999", "-999.0", "-999.9", "-9999", "-9999.0"};
  return std::any_of(std::begin(kCodes), std::end(kCodes), [&](const char* k) { return c == k; });
}

// One day of the series: where it stands in the CSV file (line 0: no row)
// and each value in its column's own unit.
struct Day {
  Date date;
  int line = 0;
  std::array<std::optional<double>, kValues> v{};
  std::array<bool, kValues> bad{};  // a cell that is present but impossible
  std::array<bool, kValues> filled{};
};

class Converter {
 public:
  Converter(const CsvTable& t, const kit::Columns& cols, int fill) : t_(t), cols_(cols), fill_(fill) {}

  void error(int line, int column, const std::string& text) {
    errors_.push_back({line, at(t_.file, line, column) + ": " + text});
  }
  // The problems in line order.
  std::vector<std::string> errors() const {
    std::vector<std::pair<int, std::string>> e = errors_;
    std::stable_sort(e.begin(), e.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> out;
    for (auto& [line, text] : e) out.push_back(text);
    return out;
  }
  bool failed() const { return !errors_.empty(); }

  const ColumnUse& col(int q) const { return cols_[kQuantity[q]]; }
  bool has(int q) const { return cols_.has(kQuantity[q]); }

  void read_rows() {
    for (int q : {kTmax, kTmin})
      if (!has(q)) {
        error(t_.header_line, 0, "missing column " + kit::accepted_names(kQuantity[q]));
      }
    if (!cols_.has(Quantity::Date)) error(t_.header_line, 0, "missing column date");
    columns_ok_ = !failed();
    if (!columns_ok_) return;
    const ColumnUse& dc = cols_[Quantity::Date];
    for (const kit::CsvRow& row : t_.rows) {
      const std::string& dcell = row.cells[static_cast<std::size_t>(dc.index)];
      const auto date = parse_date(dcell);
      if (!date) {
        error(row.line, dc.index + 1, "\"" + dcell + "\" is not a day YYYY-MM-DD of hgrvet's calendar");
        continue;
      }
      if (!days_.empty() && *date <= days_.back().date) {
        error(row.line, dc.index + 1,
              *date == days_.back().date
                  ? "day " + dcell + " again (also on line " + std::to_string(days_.back().line) + ")"
                  : "day " + dcell + " comes after " + date_text(days_.back().date) +
                        " (days must be in calendar order)");
        continue;
      }
      // Days between the previous row and this one have no row.
      if (!days_.empty())
        for (Date d = next_day(days_.back().date); d < *date; d = next_day(d)) days_.push_back(Day{d, 0, {}, {}, {}});
      Day day{*date, row.line, {}, {}, {}};
      for (int q = 0; q < kValues; ++q) {
        if (!has(q)) continue;
        const ColumnUse& c = col(q);
        const std::string& cell = row.cells[static_cast<std::size_t>(c.index)];
        if (is_missing_code(cell)) continue;
        const auto v = kit::parse_number(cell);
        const double lo = q == kPrecip ? 0 : -90, hi = q == kPrecip ? 2000 : 60;
        if (!v) {
          error(row.line, c.index + 1, c.name + " \"" + cell + "\" is not a number");
          day.bad[static_cast<std::size_t>(q)] = true;
          continue;
        }
        const double w = c.convert(*v);
        if (!(w >= lo && w <= hi)) {
          char buf[96];
          std::snprintf(buf, sizeof buf, " %s is outside %.4g..%.4g %s", cell.c_str(), c.unconvert(lo), c.unconvert(hi),
                        c.unit_label());
          error(row.line, c.index + 1, c.name + buf);
          day.bad[static_cast<std::size_t>(q)] = true;
          continue;
        }
        day.v[static_cast<std::size_t>(q)] = *v;
      }
      if (day.v[kTmax] && day.v[kTmin] && col(kTmax).convert(*day.v[kTmax]) < col(kTmin).convert(*day.v[kTmin]))
        error(row.line, col(kTmax).index + 1,
              "maximum " + number(*day.v[kTmax], 2) + " is below minimum " + number(*day.v[kTmin], 2) + " on " + dcell);
      days_.push_back(day);
    }
  }

  // The whole calendar years of the series: the index range [begin, end).
  bool whole_years(std::size_t* begin, std::size_t* end, std::string* left_out) const {
    if (days_.empty()) return false;
    std::size_t b = 0, e = days_.size();
    while (b < e && !(days_[b].date.month == 1 && days_[b].date.day == 1)) ++b;
    while (e > b && !(days_[e - 1].date.month == 12 && days_[e - 1].date.day == 31)) --e;
    auto span = [&](std::size_t from, std::size_t to) {
      return date_text(days_[from].date) + " to " + date_text(days_[to - 1].date) + " (" + std::to_string(to - from) +
             (to - from == 1 ? " day)" : " days)");
    };
    if (b > 0) *left_out += "  " + span(0, b) + "\n";
    if (e < days_.size() && e > b) *left_out += "  " + span(e, days_.size()) + "\n";
    *begin = b;
    *end = e;
    return b < e;
  }

  // Runs of missing days within [b, e): filled when short enough and held
  // between two days with values, else refused.
  void fill_gaps(std::size_t b, std::size_t e) {
    // Days with no row, reported once per run.
    for (std::size_t i = b; i < e;) {
      if (days_[i].line != 0) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < e && days_[j].line == 0) ++j;
      if (!fillable(i, j, b, e)) {
        const int line = j < days_.size() && days_[j].line != 0 ? days_[j].line : t_.rows.back().line;
        const std::size_t n = j - i;
        error(line, cols_[Quantity::Date].index + 1,
              (n == 1 ? date_text(days_[i].date) + " is"
                      : date_text(days_[i].date) + " to " + date_text(days_[j - 1].date) + " (" + std::to_string(n) +
                            " days) are") +
                  " not in the file" + fill_hint(n));
      }
      i = j;
    }
    for (int q = 0; q < kValues; ++q) {
      if (!has(q)) continue;
      const auto qi = static_cast<std::size_t>(q);
      for (std::size_t i = b; i < e;) {
        if (days_[i].v[qi] || days_[i].bad[qi]) {
          ++i;
          continue;
        }
        std::size_t j = i;
        while (j < e && !days_[j].v[qi] && !days_[j].bad[qi]) ++j;
        if (fillable(i, j, b, e, q)) {
          const double a = *days_[i - 1].v[qi], z = *days_[j].v[qi];
          const double steps = static_cast<double>(j - i + 1);
          for (std::size_t k = i; k < j; ++k) {
            days_[k].v[qi] = a + (z - a) * static_cast<double>(k - i + 1) / steps;
            days_[k].filled[qi] = true;
          }
        } else {
          // The cells of this run that stand in rows (days without a row are reported above).
          std::size_t first = i;
          while (first < j && days_[first].line == 0) ++first;
          if (first < j) {
            std::string what = col(q).name + " is missing on " + date_text(days_[first].date);
            if (j - i > 1)
              what = col(q).name + " is missing on " + date_text(days_[i].date) + " to " +
                     date_text(days_[j - 1].date) + " (" + std::to_string(j - i) + " days)";
            error(days_[first].line, col(q).index + 1, what + fill_hint(j - i));
          }
        }
        i = j;
      }
    }
    // A maximum below the minimum made by filling one of them.
    for (std::size_t i = b; i < e; ++i) {
      const Day& d = days_[i];
      if (!(d.filled[kTmax] || d.filled[kTmin]) || !d.v[kTmax] || !d.v[kTmin]) continue;
      if (col(kTmax).convert(*d.v[kTmax]) < col(kTmin).convert(*d.v[kTmin]))
        error(d.line != 0 ? d.line : t_.header_line, col(kTmax).index + 1,
              "filling gives a maximum below the minimum on " + date_text(d.date));
    }
  }

  std::string fill_hint(std::size_t n) const {
    if (static_cast<int>(n) <= fill_) return " (no day with a value on both sides to fill between)";
    return " (--fill " + std::to_string(n) + " would fill " + (n == 1 ? "it" : "them") + ")";
  }

  // A run [i, j) can be filled when it is short enough and has a day on
  // either side within [b, e) (with a value of quantity q, when given).
  bool fillable(std::size_t i, std::size_t j, std::size_t b, std::size_t e, int q = -1) const {
    if (static_cast<int>(j - i) > fill_ || i <= b || j >= e) return false;
    if (q < 0) return true;
    const auto qi = static_cast<std::size_t>(q);
    return days_[i - 1].v[qi].has_value() && days_[j].v[qi].has_value();
  }

  // The filled days, one line each: the date, its CSV line and the columns.
  std::string filled_list(std::size_t b, std::size_t e) const {
    std::string s;
    for (std::size_t i = b; i < e; ++i) {
      std::string cols;
      for (int q = 0; q < kValues; ++q)
        if (days_[i].filled[static_cast<std::size_t>(q)]) cols += (cols.empty() ? "" : ", ") + col(q).name;
      if (cols.empty()) continue;
      s += "  " + date_text(days_[i].date) + " " + cols +
           (days_[i].line != 0 ? " (line " + std::to_string(days_[i].line) + ")" : " (no row)") + "\n";
    }
    return s;
  }

  // The series as the daily file writer of hgrvet-calibrate takes it.
  kit::WeatherSeries series(std::size_t b, std::size_t e) const {
    kit::WeatherSeries s;
    s.file = t_.file;
    auto fahrenheit = [&](int q, double v) {
      return col(q).suffix == "f" ? v : kit::celsius_to_fahrenheit(col(q).convert(v));
    };
    std::vector<YearDays> years;
    for (std::size_t i = b; i < e; ++i) {
      const Day& d = days_[i];
      if (years.empty() || years.back().year != d.date.year) years.push_back(year_days(d.date.year));
      kit::WeatherDay w;
      w.line = d.line;
      w.date = kit::Date{d.date.year, d.date.month, d.date.day};
      w.doy = day_of_year(years.back(), d.date.month, d.date.day);
      w.tmax_f = fahrenheit(kTmax, *d.v[kTmax]);
      w.tmin_f = fahrenheit(kTmin, *d.v[kTmin]);
      w.tmax_c = col(kTmax).convert(*d.v[kTmax]);
      w.tmin_c = col(kTmin).convert(*d.v[kTmin]);
      w.tavg_f = has(kTavg) ? fahrenheit(kTavg, *d.v[kTavg]) : (w.tmax_f + w.tmin_f) / 2.0;
      w.precip_mm = has(kPrecip) ? col(kPrecip).convert(*d.v[kPrecip]) : 0.0;
      s.days.push_back(w);
    }
    return s;
  }

  bool columns_ok() const { return columns_ok_; }

 private:
  const CsvTable& t_;
  const kit::Columns& cols_;
  int fill_;
  std::vector<Day> days_;
  std::vector<std::pair<int, std::string>> errors_;
  bool columns_ok_ = false;
};

RunResult convert(const Args& a, OutputSet& files) {
  if (a.positional.empty()) usage("no weather CSV file named");
  if (a.positional.size() > 1) usage("one weather CSV file at a time: " + a.positional[0] + " and " + a.positional[1]);
  if (!a.has("output")) usage("missing option -o DAILY (the daily input file to write)");
  LatitudeFields lat;
  const kit::Station st = station_options(a, &lat);
  const int fill = a.has("fill") ? static_cast<int>(option_integer(a, "fill", 0, 366)) : 0;
  const std::string& csv = a.positional[0];
  const std::string& out = a.get("output");
  // -o - writes the daily file on standard output, and the report goes to
  // standard error.
  const bool to_stdout = out == "-";
  FilesInUse in_use;
  in_use.input(csv, "the weather CSV file");
  in_use.output(out, "-o");
  if (!to_stdout) check_target(out);

  const CsvTable table = kit::parse_csv(read_existing_file(csv, "weather CSV file"), csv);
  const kit::Columns cols = kit::map_columns(table);
  Converter c(table, cols, fill);
  c.read_rows();
  std::size_t b = 0, e = 0;
  std::string left_out;
  // Every problem is listed at once: the gaps are judged beside bad cells.
  if (c.columns_ok()) {
    if (c.whole_years(&b, &e, &left_out))
      c.fill_gaps(b, e);
    else
      c.error(table.header_line, 0, "the file holds no whole calendar year (1 January to 31 December)");
  }
  RunResult res;
  if (c.failed()) {
    const std::vector<std::string> errors = c.errors();
    for (const std::string& line : errors) res.err += "hgrvet-convert: " + line + "\n";
    const std::size_t n = errors.size();
    res.err += "hgrvet-convert: " + std::to_string(n) + (n == 1 ? " problem" : " problems") + "; " + out +
               " was not written\n";
    res.status = kBadData;
    return res;
  }
  const kit::WeatherSeries series = c.series(b, e);
  std::vector<kit::DailyRecord> records;
  records.reserve(series.days.size());
  for (const kit::WeatherDay& d : series.days) records.push_back(kit::daily_record(d));
  const int first = series.days.front().date.year, last = series.days.back().date.year;
  const std::string text = kit::daily_file_text(st, series, records, first, last);
  // The file written must be one hgrvet reads without a finding.
  const std::vector<Finding> found = check_daily(out, text);
  if (!found.empty())
    throw Failure("the daily file made from " + csv + " does not pass the check: " + finding_line(found[0]));

  if (to_stdout)
    res.out = text;
  else
    files.stage(out, text);
  std::string report = "Latitude line: " + latitude_note(lat) + "\n";
  const std::string filled = c.filled_list(b, e);
  if (!filled.empty()) report += "Filled by linear interpolation:\n" + filled;
  if (!left_out.empty()) report += "Left out (not whole calendar years):\n" + left_out;
  report += "Wrote " + (to_stdout ? std::string("standard output") : out) + ": " + std::to_string(first) + " to " +
            std::to_string(last) + ", " + std::to_string(series.days.size()) + " days\n";
  put_report(&res, "hgrvet-convert", report, to_stdout);
  return res;
}

}  // namespace

RunResult run(const std::vector<std::string>& args, const StdoutSink& emit) {
  static const Program program{
      "hgrvet-convert",
      help_text(),
      {{"name", 0, true}, {"lat", 0, true}, {"elev", 0, true}, {"output", 'o', true}, {"fill", 0, true}}};
  return run_program(program, args, convert, emit);
}

}  // namespace hgrvet::tools::convert
