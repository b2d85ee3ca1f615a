#include "kit/weather/plausibility.h"

#include <cstdio>

#include "kit/cli/failure.h"
#include "kit/weather/asce.h"
#include "kit/weather/calendar.h"

namespace hgrvet::kit {

namespace {

constexpr int kMonthDays = 10;     // the fewest days with a value a month needs to count
constexpr int kYearDays = 330;     // the same for a year
constexpr double kPi = 3.14159265358979323846;

std::string header_place(const WeatherSeries& s, const ColumnUse& c) {
  // The header line is the line before the first row of the table, or 1.
  return place(s.file, s.header_line, c.index + 1, c.name);
}

std::string fmt(const char* f, double a, double b = 0, double c = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, f, a, b, c);
  return buf;
}

}  // namespace

std::vector<Implausible> implausible_columns(const WeatherSeries& s, const Columns& cols, const Station& st) {
  std::vector<Implausible> found;
  // The warmest calendar month by its mean maximum, over every year.
  double sum[12] = {}, rs_ratio[12] = {};
  int n[12] = {}, rs_n[12] = {};
  AscePlaceDays place;  // the clear sky of the place, once per day of the year
  const bool rs = s.weather && cols.has(Quantity::Rs);
  AsceDay a;
  a.elevation_m = st.elevation_m;
  a.latitude_rad = st.latitude_deg * kPi / 180.0;
  for (const WeatherDay& d : s.days) {
    const int m = d.date.month - 1;
    if (!d.lacks(Quantity::Tmax) && !(d.bad & (1u << static_cast<int>(Quantity::Tmax)))) {
      sum[m] += d.tmax_c;
      ++n[m];
    }
    if (rs && !d.lacks(Quantity::Rs)) {
      a.doy = d.doy;
      const double rso = place.of(a).rso;
      if (rso > 1.0) {  // a day with sunshine to compare with
        rs_ratio[m] += d.rs_mj / rso;
        ++rs_n[m];
      }
    }
  }
  int warmest = -1;
  for (int m = 0; m < 12; ++m)
    if (n[m] >= kMonthDays && (warmest < 0 || sum[m] / n[m] > sum[warmest] / n[warmest])) warmest = m;
  if (warmest >= 0) {
    const ColumnUse& tx = cols[Quantity::Tmax];
    const bool f = tx.suffix == "f";
    const double mean_c = sum[warmest] / n[warmest];
    const double shown = f ? mean_c * 1.8 + 32.0 : mean_c;
    const char* unit = f ? "F" : "C";
    if (mean_c < 10.0)
      found.push_back({header_place(s, tx),
                       fmt("the warmest month's mean maximum is %.1f ", shown) + unit + " (" + month_name(warmest + 1) +
                           "), below " + (f ? "50 F" : "10 C"),
                       f ? "it looks like degrees C: name the columns tmax_c and tmin_c"
                         : "check the unit of the temperature columns"});
    else if (mean_c > 55.0)
      found.push_back({header_place(s, tx),
                       fmt("the warmest month's mean maximum is %.1f ", shown) + unit + " (" + month_name(warmest + 1) +
                           "), above " + (f ? "130 F" : "55 C"),
                       f ? "check the unit of the temperature columns"
                         : "it looks like degrees F: name the columns tmax_f and tmin_f"});
  }
  if (cols.has(Quantity::Rs)) {
    const ColumnUse& rs = cols[Quantity::Rs];
    for (int m = 0; m < 12; ++m) {
      if (rs_n[m] < kMonthDays) continue;
      const double ratio = rs_ratio[m] / rs_n[m];
      if (ratio >= 0.3 && ratio <= 1.1) continue;
      std::string mend = "check the unit of the solar radiation column";
      if (ratio < 0.3 && rs.suffix == "langley") mend = "it looks like MJ/m2 labelled langleys: name the column rs_mj";
      if (ratio < 0.3 && rs.suffix == "wm2") mend = "it looks like MJ/m2 labelled W/m2: name the column rs_mj";
      if (ratio > 1.1 && rs.suffix == "mj") mend = "it looks like another unit labelled MJ/m2: rs_langley or rs_wm2";
      found.push_back(
          {header_place(s, rs), std::string("the mean Rs/Rso of ") + month_name(m + 1) + fmt(" is %.2f, outside 0.3 to 1.1", ratio),
           mend});
    }
  }
  return found;
}

std::vector<Implausible> implausible_years(const WeatherSeries& s, const Columns& cols,
                                           const std::vector<double>& etos_mm) {
  std::vector<Implausible> found;
  std::size_t i = 0;
  while (i < s.days.size()) {
    const int year = s.days[i].date.year;
    double sum = 0;
    int n = 0;
    for (; i < s.days.size() && s.days[i].date.year == year; ++i)
      if (i < etos_mm.size() && etos_mm[i] >= 0) {
        sum += etos_mm[i];
        ++n;
      }
    if (n < kYearDays) continue;
    const double total = sum / n * days_in_year(year);
    if (total >= 400.0 && total <= 3000.0) continue;
    found.push_back({header_place(s, cols[Quantity::Tmax]),
                     std::to_string(year) + fmt(": the ASCE ETos of the year comes to %.0f mm, outside 400 to "
                                                "3,000 mm", total),
                     "check the units of the temperature, humidity, radiation and wind columns"});
  }
  return found;
}

void refuse_implausible(const std::vector<Implausible>& found, bool accepted, const char* program, std::string* notes) {
  if (found.empty()) return;
  if (accepted) {
    for (const Implausible& x : found) *notes += std::string(program) + ": note: " + x.line() + " (accepted)\n";
    return;
  }
  std::string lines;
  for (const Implausible& x : found) lines += x.line() + "\n";
  throw Failure(lines + std::to_string(found.size()) + (found.size() == 1 ? " finding" : " findings") +
                " of implausible data; give --accept-implausible to go on with them");
}

}  // namespace hgrvet::kit
