#include "calibrate/weather.h"

#include <cmath>
#include <cstdio>

#include "calibrate/failure.h"
#include "calibrate/units.h"

namespace hgrvet::calibrate {

namespace {

std::string date_text(Date d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

// YYYY-MM-DD, with hgrvet's calendar (29 February in every year divisible by 4).
bool parse_date(const std::string& s, Date* d) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (s[i] < '0' || s[i] > '9') return false;
  d->year = std::stoi(s.substr(0, 4));
  d->month = std::stoi(s.substr(5, 2));
  d->day = std::stoi(s.substr(8, 2));
  return d->year >= 1 && d->month >= 1 && d->month <= 12 && d->day >= 1 &&
         d->day <= days_in_month(d->year, d->month);
}

struct RowReader {
  const CsvTable& t;
  const CsvRow& row;

  [[noreturn]] void fail(const ColumnUse& c, const std::string& what) const {
    throw Failure(place(t.file, row.line, c.index + 1, c.name) + ": " + what);
  }
  // The cell as a number in its column's own unit, checked against the range
  // given in working units.
  double value(const ColumnUse& c, double lo, double hi) const {
    const std::string& cell = row.cells[static_cast<std::size_t>(c.index)];
    if (cell.empty()) fail(c, "empty cell (every day needs a value)");
    const auto v = parse_number(cell);
    if (!v) fail(c, "\"" + cell + "\" is not a number");
    const double w = c.convert(*v);
    if (!(w >= lo && w <= hi)) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "%s is outside %.4g..%.4g %s", cell.c_str(), c.unconvert(lo), c.unconvert(hi),
                    c.unit_label());
      fail(c, buf);
    }
    return w;
  }
};

std::string missing_for(Reference r) {
  const Quantity q = r == Reference::Short ? Quantity::Etos : Quantity::Etrs;
  return std::string(reference_name(r)) + " needs a column " + accepted_names(q) +
         ", or the weather columns of the ASCE computation";
}

}  // namespace

WeatherSeries read_weather(const CsvTable& t, const Columns& cols) {
  WeatherSeries s;
  s.file = t.file;
  auto require = [&](Quantity q) {
    if (!cols.has(q))
      throw Failure(place(t.file, t.header_line) + ": missing column " + accepted_names(q));
  };
  require(Quantity::Date);
  require(Quantity::Tmax);
  require(Quantity::Tmin);
  if (cols.has(Quantity::RhMax) != cols.has(Quantity::RhMin))
    throw Failure(place(t.file, t.header_line) + ": missing column " +
                  accepted_names(cols.has(Quantity::RhMax) ? Quantity::RhMin : Quantity::RhMax) +
                  " (relative humidity needs both daily extremes)");

  s.given[0] = cols.has(Quantity::Etos);
  s.given[1] = cols.has(Quantity::Etrs);
  enum class Humidity { None, Ea, Tdew, Rh } humidity = Humidity::None;
  if (cols.has(Quantity::Ea)) {
    humidity = Humidity::Ea;
    s.humidity_source = cols[Quantity::Ea].name;
  } else if (cols.has(Quantity::Tdew)) {
    humidity = Humidity::Tdew;
    s.humidity_source = cols[Quantity::Tdew].name;
  } else if (cols.has(Quantity::RhMax)) {
    humidity = Humidity::Rh;
    s.humidity_source = cols[Quantity::RhMax].name + " and " + cols[Quantity::RhMin].name;
  }
  if (!s.given[0] || !s.given[1]) {
    std::string missing;
    auto need = [&](bool ok, const std::string& what) {
      if (ok) return;
      missing += missing.empty() ? "" : "; ";
      missing += what;
    };
    need(humidity != Humidity::None, "humidity: tdew_f, tdew_c, ea_kpa, or rhmax_pct with rhmin_pct");
    need(cols.has(Quantity::Rs), "solar radiation: " + accepted_names(Quantity::Rs));
    need(cols.has(Quantity::Wind), "wind: " + accepted_names(Quantity::Wind));
    if (!missing.empty())
      throw Failure(place(t.file, t.header_line) + ": missing columns: " +
                    missing_for(s.given[0] ? Reference::Tall : Reference::Short) + " (" + missing + ")");
    s.weather = true;
  }

  s.days.reserve(t.rows.size());
  for (const CsvRow& row : t.rows) {
    RowReader r{t, row};
    WeatherDay d;
    d.line = row.line;
    const ColumnUse& dc = cols[Quantity::Date];
    const std::string& dcell = row.cells[static_cast<std::size_t>(dc.index)];
    if (!parse_date(dcell, &d.date)) r.fail(dc, "\"" + dcell + "\" is not a date YYYY-MM-DD");
    if (!s.days.empty()) {
      const Date prev = s.days.back().date;
      const Date expected = next_day(prev);
      if (d.date == prev) r.fail(dc, "day " + dcell + " is duplicated (also on line " + std::to_string(s.days.back().line) + ")");
      if (d.date < prev) r.fail(dc, "day " + dcell + " comes after " + date_text(prev) + " (days must be in calendar order)");
      if (d.date != expected) {
        std::string what = "missing day " + date_text(expected);
        if (expected.month == 2 && expected.day == 29 && expected.year % 100 == 0)
          what += " (hgrvet gives every year divisible by 4 a 29 February)";
        r.fail(dc, what + ": the day before " + dcell + " is not in the file");
      }
    }
    d.doy = day_of_year(d.date.year, d.date.month, d.date.day);

    const ColumnUse& tx = cols[Quantity::Tmax];
    const ColumnUse& tn = cols[Quantity::Tmin];
    d.tmax_c = r.value(tx, -90, 60);
    d.tmin_c = r.value(tn, -90, 60);
    if (d.tmax_c < d.tmin_c) r.fail(tx, "maximum temperature below the minimum in column " + std::to_string(tn.index + 1));
    auto fahrenheit = [&](const ColumnUse& c, double celsius) {
      return c.suffix == "f" ? *parse_number(row.cells[static_cast<std::size_t>(c.index)]) : celsius_to_fahrenheit(celsius);
    };
    d.tmax_f = fahrenheit(tx, d.tmax_c);
    d.tmin_f = fahrenheit(tn, d.tmin_c);
    if (cols.has(Quantity::Tavg)) {
      const ColumnUse& ta = cols[Quantity::Tavg];
      d.tavg_f = fahrenheit(ta, r.value(ta, -90, 60));
    } else {
      d.tavg_f = (d.tmax_f + d.tmin_f) / 2.0;
    }
    if (cols.has(Quantity::Precip)) d.precip_mm = r.value(cols[Quantity::Precip], 0, 2000);

    if (s.weather) {
      switch (humidity) {
        case Humidity::Ea: d.ea_kpa = r.value(cols[Quantity::Ea], 0.001, 10); break;
        case Humidity::Tdew: d.ea_kpa = saturation_vapour_pressure(r.value(cols[Quantity::Tdew], -90, 60)); break;
        case Humidity::Rh: {
          // Sensors read a little above 100 % in fog; such a reading counts as 100 %.
          const double hi = std::fmin(r.value(cols[Quantity::RhMax], 0, 110), 100.0);
          const double lo = std::fmin(r.value(cols[Quantity::RhMin], 0, 110), 100.0);
          d.ea_kpa = ea_from_rh(d.tmax_c, d.tmin_c, hi, lo);
          break;
        }
        case Humidity::None: break;
      }
      d.rs_mj = r.value(cols[Quantity::Rs], 0, 50);
      d.uz_ms = r.value(cols[Quantity::Wind], 0, 100);
    }
    if (s.given[0]) d.given_mm[0] = r.value(cols[Quantity::Etos], -5, 50);
    if (s.given[1]) d.given_mm[1] = r.value(cols[Quantity::Etrs], -5, 50);
    s.days.push_back(d);
  }
  return s;
}

}  // namespace hgrvet::calibrate
