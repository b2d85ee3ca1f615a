#include "kit/weather/plausibility.h"

#include <cmath>
#include <type_traits>

#include "kit/base/failure.h"
#include "kit/weather/asce.h"
#include "kit/weather/calendar.h"
#include "kit/weather/plausible_limits.h"
#include "kit/base/units.h"
#include "kit/base/text_out.h"

namespace hgrvet::kit {

namespace {

constexpr int kMonthDays = 10;     // the fewest days with a value a month needs to count
constexpr int kYearDays = 330;     // the same for a year

std::string header_place(const SeriesShape& s, const ColumnUse& c) {
  // The header line is the line before the first row of the table, or 1.
  return place(s.file, s.header_line, c.index + 1, c.name);
}

// A temperature in degrees C shown in the column's unit, with C beside F.
std::string degrees(double c, const ColumnUse& col) {
  if (col.suffix == "f") return fmt("%.1f F (%.1f C)", celsius_to_fahrenheit(c), c);
  return fmt("%.1f C", c);
}

// Monthly means of the temperatures, over the days that hold every one asked for.
struct MonthMeans {
  double sum[12][3] = {};
  int n[12] = {};
  double mean(int k, int m) const { return sum[m][k] / n[m]; }
  void add(int m, double a, double b, double c) {
    double* at = sum[m];
    at[0] += a;
    at[1] += b;
    at[2] += c;
    ++n[m];
  }
};

constexpr unsigned bit(Quantity q) { return 1u << static_cast<int>(q); }

// What the month and year checks need of the days, gathered in one pass.
struct Gathered {
  MonthMeans average;  // tavg (F), tmin, tmax (C) of the days that hold all three
  MonthMeans dew;      // tdew, tmin, tmax (C) of the days that hold all three
  double rh_most = 0;  // the highest relative humidity read, and how many were
  int rh_n = 0;
  struct Year {
    int year;
    double sum;  // mm
    int n;       // days with a value
  };
  std::vector<Year> precip;
  int precip_year = 0;  // the year of precip.back()
  // Which of them the series has to give.
  bool with_average, with_dew, with_rh, with_precip;
  Gathered(const SeriesShape& s, bool rh)
      : with_average(s.has_tavg),
        with_dew(s.weather && s.humidity[0] == Quantity::Tdew),
        with_rh(rh),
        with_precip(s.has_precip) {}

  static constexpr unsigned kExtremes = bit(Quantity::Tmin) | bit(Quantity::Tmax);
  void add(const DailyDay& d) {
    const unsigned gone = d.missing | d.bad;
    const int m = d.date.month - 1;
    if (with_average && !(gone & (kExtremes | bit(Quantity::Tavg)))) average.add(m, d.tavg_f, d.tmin_c, d.tmax_c);
    if (with_precip && !(gone & bit(Quantity::Precip))) {
      if (d.date.year != precip_year) {
        precip.push_back({d.date.year, 0, 0});
        precip_year = d.date.year;
      }
      Year& y = precip.back();
      y.sum += d.precip_mm;
      ++y.n;
    }
  }
  // The humidity of a day read with the weather inputs.
  void add_humidity(const SeriesShape& s, const WeatherDay& d) {
    const unsigned gone = d.missing | d.bad;
    const int m = d.date.month - 1;
    if (with_dew && !(gone & (kExtremes | bit(Quantity::Tdew)))) dew.add(m, d.humidity[0], d.tmin_c, d.tmax_c);
    if (with_rh)
      for (int k = 0; k < 2; ++k)
        if (!(gone & bit(s.humidity[k]))) rh_most = rh_n++ == 0 ? d.humidity[k] : std::fmax(rh_most, d.humidity[k]);
  }
};

// Relative humidity that never exceeds kFractionRhPct is a fraction
// (plausible_limits.h).
bool reads_percent_rh(const SeriesShape& s, const Columns& cols) {
  return s.weather && s.humidity[0] == Quantity::RhMax && cols[Quantity::RhMax].suffix == "pct";
}
void humidity_as_fraction(const SeriesShape& s, const Columns& cols, const Gathered& g,
                          std::vector<Implausible>* found) {
  const double most = g.rh_most;
  const int n = g.rh_n;
  if (!reads_percent_rh(s, cols) || n < kMonthDays || most > kFractionRhPct) return;
  const ColumnUse& hi = cols[Quantity::RhMax];
  const ColumnUse& lo = cols[Quantity::RhMin];
  found->push_back({header_place(s, hi),
                    fmt("relative humidity never exceeds %.1f %% (the highest of %d values is %.3g %%)", kFractionRhPct, n, most),
                    "it looks like fractions (0.93 for 93 %): " + rename_mend(hi, Quantity::RhMax, "rhmax_frac") +
                        " and " + rename_mend(lo, Quantity::RhMin, "rhmin_frac")});
}

// A dew point in degrees C under an F header is read 17.8 C + 0.44 x its
// value too low: every month's mean dew point then lies below (25 - 32) /
// 1.8 = -3.9 C, and a warm month's kDewGapC or more below its mean minimum. A
// dry station's summer has such a gap (Phoenix in June: 28 C), but its humid
// season brings a month's mean dew point above kDewHighestC. A dew point in F
// under a C header lies above the day's maximum, where no air holds it.
void dew_point_unit(const SeriesShape& s, const Columns& cols, const Gathered& g, std::vector<Implausible>* found) {
  if (!s.weather || s.humidity[0] != Quantity::Tdew) return;
  const MonthMeans& t = g.dew;
  const ColumnUse& c = cols[Quantity::Tdew];
  int widest = -1, above = -1;
  double highest = -1e300;
  for (int m = 0; m < 12; ++m) {
    if (t.n[m] < kMonthDays) continue;
    highest = std::fmax(highest, t.mean(0, m));
    if (widest < 0 || t.mean(1, m) - t.mean(0, m) > t.mean(1, widest) - t.mean(0, widest)) widest = m;
    if (above < 0 && t.mean(0, m) > t.mean(2, m)) above = m;
  }
  if (widest < 0) return;
  const double gap = t.mean(1, widest) - t.mean(0, widest);
  if (c.suffix == "f" && gap > kDewGapC && highest < kDewHighestC)
    found->push_back({header_place(s, c),
                      std::string("in ") + month_name(widest + 1) + " the mean dew point is " +
                          degrees(t.mean(0, widest), c) + fmt(", %.1f C below the mean minimum, and no month's mean dew "
                                                              "point reaches %.0f F (%.0f C)",
                                                              gap, celsius_to_fahrenheit(kDewHighestC), kDewHighestC),
                      "it looks like degrees C: " + rename_mend(c, Quantity::Tdew, "tdew_c")});
  if (above >= 0)
    found->push_back({header_place(s, c),
                      std::string("in ") + month_name(above + 1) + " the mean dew point is " +
                          degrees(t.mean(0, above), c) + ", above the mean maximum " + degrees(t.mean(2, above), c),
                      c.suffix == "c" ? "it looks like degrees F: " + rename_mend(c, Quantity::Tdew, "tdew_f")
                                      : std::string("check the unit of the dew point column")});
}

// An average temperature far outside its days' extremes: degrees C under an
// F header with the maximum and minimum right (or the other way round).
void average_outside_extremes(const SeriesShape& s, const Columns& cols, const Gathered& g,
                              std::vector<Implausible>* found) {
  if (!s.has_tavg) return;
  const MonthMeans& t = g.average;
  int first = -1, months = 0, below = 0;
  for (int m = 0; m < 12; ++m) {
    if (t.n[m] < kMonthDays) continue;
    const double average = fahrenheit_to_celsius(t.mean(0, m));
    const bool low = average < t.mean(1, m) - kAverageMarginC;
    if (!low && !(average > t.mean(2, m) + kAverageMarginC)) continue;
    if (first < 0) first = m;
    ++months;
    below += low;
  }
  if (first < 0) return;
  const ColumnUse& c = cols[Quantity::Tavg];
  const ColumnUse& tx = cols[Quantity::Tmax];
  std::string mend = "check the unit of the average temperature column, or leave it out (hgrvet then takes "
                     "(max+min)/2)";
  if (c.suffix == "f" && below == months) mend = "it looks like degrees C: " + rename_mend(c, Quantity::Tavg, "tavg_c");
  if (c.suffix == "c" && below == 0) mend = "it looks like degrees F: " + rename_mend(c, Quantity::Tavg, "tavg_f");
  found->push_back(
      {header_place(s, c),
       "in " + std::to_string(months) + (months == 1 ? " month" : " months") +
           " the mean average temperature lies more than " + fixed_text(kAverageMarginC, 0) +
           " C outside the mean minimum to maximum (" +
           month_name(first + 1) + ": average " + degrees(fahrenheit_to_celsius(t.mean(0, first)), c) +
           ", minimum " + degrees(t.mean(1, first), tx) + ", maximum " + degrees(t.mean(2, first), tx) + ")",
       mend});
}

// A year's precipitation beyond the wettest stations' (plausible_limits.h).
void precipitation_years(const SeriesShape& s, const Columns& cols, const Gathered& g,
                         std::vector<Implausible>* found) {
  if (!s.has_precip) return;
  const ColumnUse& c = cols[Quantity::Precip];
  for (const Gathered::Year& y : g.precip) {
    const int year = y.year, n = y.n;
    const double sum = y.sum;
    if (n < kYearDays) continue;
    const double total = sum / n * days_in_year(year);
    if (total <= kWettestYearMm) continue;
    found->push_back({header_place(s, c),
                      std::to_string(year) +
                          fmt(": the precipitation of the year comes to %.0f mm (%.1f in), more than the wettest "
                              "stations' yearly ",
                              total, total / kMmPerInch) +
                          grouped(static_cast<long>(kWettestYearMm)) + " mm",
                      c.suffix == "in" ? "it looks like mm: " + rename_mend(c, Quantity::Precip, "precip_mm")
                                       : std::string("check the unit of the precipitation column")});
  }
}

// Cells that hold a number of the default --missing list that the --missing
// given leaves out: read as data, and named.
void placeholders_read_as_data(const SeriesShape& s, const Columns& cols, std::vector<Implausible>* found) {
  for (const SuspectPlaceholder& x : s.suspects) {
    const ColumnUse& c = cols[x.quantity];
    found->push_back({header_place(s, c),
                      std::to_string(x.cells) +
                          (x.cells == 1 ? " cell holds " : " cells hold ") + x.text + " (line " +
                          std::to_string(x.first_line) + (x.cells == 1 ? "" : " first") +
                          "), a missing-value code of the default --missing list, read as data because --missing "
                          "leaves it out",
                      "if it stands for no value, add " + x.text + " to --missing"});
  }
}

bool plausible_etos_year(double mm) { return mm >= kEtosYearLowMm && mm <= kEtosYearHighMm; }

}  // namespace

std::string etos_year_range() {
  return grouped(static_cast<long>(kEtosYearLowMm)) + " to " + grouped(static_cast<long>(kEtosYearHighMm));
}

namespace {
template <class Day, class List>
std::vector<Implausible> implausible_of(const BasicSeries<Day, List>& s, const Columns& cols, const Station& st) {
  std::vector<Implausible> found;
  // The warmest calendar month by its mean maximum, over every year.
  double sum[12] = {}, rs_ratio[12] = {};
  int n[12] = {}, rs_n[12] = {};
  AscePlaceDays place;  // the clear sky of the place, once per day of the year
  const bool rs = s.weather && cols.has(Quantity::Rs);
  AsceDay a;
  a.elevation_m = st.elevation_m;
  a.latitude_rad = degrees_to_radians(st.latitude_deg);
  Gathered g(s, reads_percent_rh(s, cols));
  for (const Day& d : s.days) {
    g.add(d);
    const int m = d.date.month - 1;
    if (!d.lacks(Quantity::Tmax) && !(d.bad & (1u << static_cast<int>(Quantity::Tmax)))) {
      sum[m] += d.tmax_c;
      ++n[m];
    }
    // A day kept for the daily input file alone has no weather inputs: its
    // series reads none.
    if constexpr (std::is_same_v<Day, WeatherDay>) {
      g.add_humidity(s, d);
      if (rs && !d.lacks(Quantity::Rs)) {
        a.doy = d.doy;
        const double rso = place.of(a).rso;
        if (rso > 1.0) {  // a day with sunshine to compare with
          rs_ratio[m] += d.rs_mj / rso;
          ++rs_n[m];
        }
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
    const double shown = f ? celsius_to_fahrenheit(mean_c) : mean_c;
    const char* unit = f ? "F" : "C";
    if (mean_c < kWarmestMaxLowC)
      found.push_back({header_place(s, tx),
                       fmt("the warmest month's mean maximum is %.1f ", shown) + unit + " (" + month_name(warmest + 1) +
                           "), below " + (f ? fixed_text(kWarmestMaxLowF, 0) + " F" : fixed_text(kWarmestMaxLowC, 0) + " C"),
                       f ? "it looks like degrees C: name the columns tmax_c and tmin_c"
                         : "check the unit of the temperature columns"});
    else if (mean_c > kWarmestMaxHighC)
      found.push_back({header_place(s, tx),
                       fmt("the warmest month's mean maximum is %.1f ", shown) + unit + " (" + month_name(warmest + 1) +
                           "), above " + (f ? fixed_text(kWarmestMaxHighF, 0) + " F" : fixed_text(kWarmestMaxHighC, 0) + " C"),
                       f ? "check the unit of the temperature columns"
                         : "it looks like degrees F: name the columns tmax_f and tmin_f"});
  }
  if (cols.has(Quantity::Rs)) {
    const ColumnUse& rs = cols[Quantity::Rs];
    for (int m = 0; m < 12; ++m) {
      if (rs_n[m] < kMonthDays) continue;
      const double ratio = rs_ratio[m] / rs_n[m];
      if (ratio >= kRsRsoLow && ratio <= kRsRsoHigh) continue;
      std::string mend = "check the unit of the solar radiation column";
      if (ratio < kRsRsoLow && rs.suffix == "langley") mend = "it looks like MJ/m2 labelled langleys: name the column rs_mj";
      if (ratio < kRsRsoLow && rs.suffix == "wm2") mend = "it looks like MJ/m2 labelled W/m2: name the column rs_mj";
      if (ratio > kRsRsoHigh && rs.suffix == "mj") mend = "it looks like another unit labelled MJ/m2: rs_langley or rs_wm2";
      found.push_back(
          {header_place(s, rs), std::string("the mean Rs/Rso of ") + month_name(m + 1) + fmt(" is %.2f, outside %.1f to %.1f", ratio, kRsRsoLow, kRsRsoHigh),
           mend});
    }
  }
  average_outside_extremes(s, cols, g, &found);
  dew_point_unit(s, cols, g, &found);
  humidity_as_fraction(s, cols, g, &found);
  precipitation_years(s, cols, g, &found);
  placeholders_read_as_data(s, cols, &found);
  return found;
}
}  // namespace

std::vector<Implausible> implausible_columns(const WeatherSeries& s, const Columns& cols, const Station& st) {
  return implausible_of(s, cols, st);
}

std::vector<Implausible> implausible_columns(const DailySeries& s, const Columns& cols, const Station& st) {
  return implausible_of(s, cols, st);
}

std::vector<Implausible> implausible_years(const WeatherSeries& s, const Columns& cols,
                                           const std::vector<double>& etos_mm) {
  std::vector<Implausible> found;
  // A reference ET taken from the file is named by its column, with the unit
  // that brings the year in; a computed one by the weather columns.
  const ColumnUse& given = cols[Quantity::Etos];
  const ColumnUse& other = cols[Quantity::Etrs];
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
    if (plausible_etos_year(total)) continue;
    if (!s.given[0]) {
      found.push_back({header_place(s, cols[Quantity::Tmax]),
                       std::to_string(year) + fmt(": the ASCE ETos of the year comes to %.0f mm, outside ", total) +
                           etos_year_range() + " mm",
                       "check the units of the temperature, humidity, radiation and wind columns"});
      continue;
    }
    // Inches under an mm header make a year 25.4 times too small; mm under
    // an inches header 25.4 times too large.
    const double as_other = given.suffix == "mm" ? total * kMmPerInch : total / kMmPerInch;
    std::string mend = "check the unit of the " + given.name + " column";
    if (plausible_etos_year(as_other)) {
      const char* to = given.suffix == "mm" ? "in" : "mm";
      mend = std::string("it looks like ") + (given.suffix == "mm" ? "inches" : "mm") + ": " +
             rename_mend(given, Quantity::Etos, column_name(Quantity::Etos, to));
      if (other.present() && other.suffix == given.suffix)
        mend += " (and " + rename_mend(other, Quantity::Etrs, column_name(Quantity::Etrs, to)) + ")";
    }
    found.push_back({header_place(s, given),
                     std::to_string(year) + fmt(": the ETos of the year comes to %.0f mm, outside ", total) +
                         etos_year_range() + " mm",
                     mend});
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
