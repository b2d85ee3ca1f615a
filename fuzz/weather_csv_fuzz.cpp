// Arbitrary bytes as a weather CSV file with the options that shape its
// reading: the first line is the date form (--date-format; empty for the
// default %Y-%m-%d), the second the missing-value texts (--missing, comma-
// separated; empty for the defaults), the third the column aliases (--column
// NAME=HEADER, separated by '|'), and the rest is the file. The file goes
// through the weather reader as hgrvet-calibrate reads it:
// kit::read_profiled_table (a network's profile found from the header, then
// kit::parse_csv and kit::map_columns with the aliases) and kit::read_weather
// (with the options). Every input ends in a series that passes the reader's own checks
// (days in calendar order, each a date of hgrvet's calendar with its day of
// the year, every value read within its range or marked missing) or in a
// Failure naming a place inside the file; the same bytes read twice give the
// same outcome; the allocations stay within the bound of kit_support.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/kit_support.h"
#include "kit/base/failure.h"
#include "kit/weather/calendar.h"
#include "kit/weather/columns.h"
#include "kit/weather/csv.h"
#include "kit/weather/profiles.h"
#include "kit/weather/weather.h"

namespace kit = hgrvet::kit;
namespace fz = hgrvet::fuzz;
using kit::Quantity;

namespace {

constexpr const char* kFile = "weather.csv";

std::string_view take_line(std::string_view* text) {
  const std::size_t lf = text->find('\n');
  const std::string_view line = text->substr(0, lf);
  text->remove_prefix(lf == std::string_view::npos ? text->size() : lf + 1);
  return line;
}

std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = s.find(sep, pos);
    const std::string_view item = s.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos);
    if (!item.empty()) out.emplace_back(item);
    if (at == std::string_view::npos) return out;
    pos = at + 1;
  }
}

// The working-unit range read_weather holds each quantity to, and where the
// day keeps the value in working units.
struct Range {
  Quantity q;
  double lo, hi;
};
constexpr Range kRanges[] = {{Quantity::Tmax, -90, 60}, {Quantity::Tmin, -90, 60},  {Quantity::Precip, 0, 2000},
                             {Quantity::Tdew, -90, 60}, {Quantity::Ea, 0.001, 10}, {Quantity::RhMax, 0, 110},
                             {Quantity::RhMin, 0, 110}, {Quantity::Rs, 0, 50},     {Quantity::Wind, 0, 100},
                             {Quantity::Etos, -5, 50},  {Quantity::Etrs, -5, 50},  {Quantity::RhMean, 0, 110},
                             {Quantity::EtosNet, -5, 50}, {Quantity::EtrsNet, -5, 50}};

// The value of quantity q the day holds in working units; false when the
// series does not read q into a field of the day.
bool working_value(const kit::WeatherSeries& s, const kit::WeatherDay& d, Quantity q, double* v) {
  switch (q) {
    case Quantity::Tmax: *v = d.tmax_c; return true;
    case Quantity::Tmin: *v = d.tmin_c; return true;
    case Quantity::Precip: *v = d.precip_mm; return s.has_precip;
    case Quantity::Rs: *v = d.rs_mj; return s.weather;
    case Quantity::Wind: *v = d.uz_ms; return s.weather;
    case Quantity::Etos: *v = d.given_mm[0]; return s.given[0];
    case Quantity::Etrs: *v = d.given_mm[1]; return s.given[1];
    case Quantity::EtosNet: *v = d.network_mm[0]; return s.network[0];
    case Quantity::EtrsNet: *v = d.network_mm[1]; return s.network[1];
    default: break;
  }
  for (int k = 0; k < 2; ++k)
    if (s.weather && s.humidity[k] == q) {
      *v = d.humidity[k];
      return true;
    }
  return false;
}

// The reader's own checks, held against the series it returned.
void check_series(const kit::WeatherSeries& s, const kit::CsvTable& t, const kit::Columns& cols) {
  fz::expect(s.file == kFile, "the series names another file");
  fz::expect(s.days.size() == t.rows.size(), "a row of the table is not a day of the series");
  fz::expect((s.given[0] && s.given[1]) || s.weather, "a reference ET without its column or the ASCE inputs");
  fz::expect((cols.has(Quantity::Date) || cols.date_in_parts()) && cols.has(Quantity::Tmax) && cols.has(Quantity::Tmin),
             "a required column is missing, yet no fault");
  for (std::size_t i = 0; i < s.days.size(); ++i) {
    const kit::WeatherDay& d = s.days[i];
    const std::string where = "day " + std::to_string(i + 1) + " (line " + std::to_string(d.line) + ")";
    fz::expect(d.line == t.rows[i].line && d.line > t.header_line, where + ": not the line of its row");
    fz::expect(d.date.year >= 1 && d.date.month >= 1 && d.date.month <= 12 && d.date.day >= 1 &&
                   d.date.day <= kit::days_in_month(d.date.year, d.date.month),
               where + ": not a date of hgrvet's calendar");
    fz::expect(d.doy == kit::day_of_year(d.date.year, d.date.month, d.date.day) && d.doy >= 1 &&
                   d.doy <= kit::days_in_year(d.date.year),
               where + ": day of the year");
    if (i > 0) fz::expect(s.days[i - 1].date < d.date, where + ": not after the day before");
    for (int q = 0; q < static_cast<int>(Quantity::kCount); ++q)
      if (!cols.has(static_cast<Quantity>(q)))
        fz::expect(!d.lacks(static_cast<Quantity>(q)), where + ": a column the file has not is marked missing");
    for (const Range& r : kRanges) {
      double v = 0;
      if (!working_value(s, d, r.q, &v)) continue;
      if (d.lacks(r.q))
        fz::expect(v == 0, where + ": a missing value is not 0");
      else
        fz::expect(v >= r.lo && v <= r.hi, where + ": a value outside its range");
    }
    if (s.weather && !d.lacks(s.humidity[0]) && (s.humidity[1] == Quantity::kCount || !d.lacks(s.humidity[1])) &&
        !d.lacks(Quantity::Tmax) && !d.lacks(Quantity::Tmin))
      fz::expect(d.ea_kpa == d.ea_kpa, where + ": the vapour pressure is not a number");
  }
}

std::string written_down(const kit::WeatherSeries& s) {
  std::string o = s.file + " " + s.humidity_source + " " + std::to_string(s.given[0]) + std::to_string(s.given[1]) +
                  std::to_string(s.weather) + std::to_string(s.has_tavg) + std::to_string(s.has_precip) + "\n";
  for (const kit::WeatherDay& d : s.days) {
    o += std::to_string(d.line) + " " + kit::date_text(d.date) + " " + std::to_string(d.doy) + " " +
         std::to_string(d.missing);
    for (double v : {d.tmax_c, d.tmin_c, d.tmax_f, d.tmin_f, d.tavg_f, d.precip_mm, d.ea_kpa, d.rs_mj, d.uz_ms,
                     d.given_mm[0], d.given_mm[1], d.humidity[0], d.humidity[1]})
      o += " " + fz::bits(v);
    o += "\n";
  }
  return o;
}

// One reading of the input (its allocations counted when `metered`): the
// outcome written down.
std::string read_once(std::string_view csv, const std::vector<kit::ColumnAlias>& aliases,
                      const kit::WeatherOptions& options, std::size_t size, bool metered) {
  try {
    kit::CsvTable table;
    kit::Columns cols;
    kit::WeatherSeries series;
    auto read = [&] {
      kit::ProfiledTable t = kit::read_profiled_table(std::string(csv), kFile, "", false, aliases, options);
      table = std::move(t.table);
      cols = t.columns;
      series = kit::read_weather(table, cols, t.options);
    };
    if (metered)
      fz::within_memory_bound("the weather reader", size, read);
    else
      read();
    check_series(series, table, cols);
    return written_down(series);
  } catch (const kit::Failure& f) {
    // A fault of an alias is a usage error (status 2) whose place is the
    // option; one whose header the file lacks names the header line too.
    const std::string message = f.what();
    if (f.status == kit::kUsage) {
      fz::expect(message.find("--column ") != std::string::npos, "a usage error names no --column: " + message);
      if (message.find(kFile) != std::string::npos) fz::expect_fault_inside(f, csv, kFile, {kit::kUsage});
    } else {
      fz::expect_fault_inside(f, csv, kFile, {kit::kBadData});
    }
    return "status " + std::to_string(f.status) + ": " + f.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  kit::WeatherOptions options;
  const std::string_view form = take_line(&text);
  if (!form.empty()) options.date_format = std::string(form);
  const std::string_view missing = take_line(&text);
  if (!missing.empty()) options.missing = split(missing, ',');
  std::vector<kit::ColumnAlias> aliases;
  for (const std::string& a : split(take_line(&text), '|')) {
    const std::size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == a.size()) continue;  // the option refuses these
    aliases.push_back({a.substr(0, eq), a.substr(eq + 1)});
  }
  fz::read_twice([&](bool metered) { return read_once(text, aliases, options, size, metered); });
  return 0;
}
