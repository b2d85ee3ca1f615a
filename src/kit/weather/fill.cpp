#include "kit/weather/fill.h"

#include "kit/cli/failure.h"

namespace hgrvet::kit {

namespace {

// The daily file's value of a quantity, in the unit the file carries.
double& field(WeatherDay& d, Quantity q) {
  switch (q) {
    case Quantity::Tmax: return d.tmax_f;
    case Quantity::Tmin: return d.tmin_f;
    case Quantity::Tavg: return d.tavg_f;
    default: return d.precip_mm;
  }
}

}  // namespace

WeatherSeries fill_daily_gaps(const WeatherSeries& s, const Columns& cols, int first, int last, int max_run,
                              std::vector<FilledDay>* filled) {
  std::vector<Quantity> quantities{Quantity::Tmax, Quantity::Tmin};
  if (s.has_tavg) quantities.push_back(Quantity::Tavg);
  if (s.has_precip) quantities.push_back(Quantity::Precip);
  unsigned absent_mask = 0;  // what a day without a row lacks
  for (Quantity q : quantities) absent_mask |= 1u << static_cast<int>(q);
  WeatherSeries out = s;
  out.days.clear();
  std::vector<bool> had_row;
  std::size_t k = 0;
  for (Date d{first, 1, 1}; d.year <= last; d = next_day(d)) {
    while (k < s.days.size() && s.days[k].date < d) ++k;
    if (k < s.days.size() && s.days[k].date == d) {
      out.days.push_back(s.days[k]);
      had_row.push_back(true);
    } else {
      WeatherDay w;
      w.date = d;
      w.doy = day_of_year(d.year, d.month, d.day);
      w.missing = absent_mask;
      out.days.push_back(w);
      had_row.push_back(false);
    }
  }
  std::vector<FilledDay> log(out.days.size());
  const std::size_t n = out.days.size();
  for (Quantity q : quantities) {
    for (std::size_t i = 0; i < n;) {
      if (!out.days[i].lacks(q)) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < n && out.days[j].lacks(q)) ++j;
      const std::size_t len = j - i;
      const std::string what = "--fill " + std::to_string(max_run) + ": " + s.file + " has no " + cols[q].name +
                               " from " + date_text(out.days[i].date) + " to " + date_text(out.days[j - 1].date) +
                               " (" + std::to_string(len) + " day" + (len == 1 ? "" : "s");
      if (i == 0 || j == n)
        throw Failure(what + "), at the " + (i == 0 ? "start" : "end") +
                      " of the daily file's years, with no day on that side to fill from");
      if (len > static_cast<std::size_t>(max_run))
        throw Failure(what + "), a longer run than --fill fills");
      const double a = field(out.days[i - 1], q), b = field(out.days[j], q);
      for (std::size_t m = i; m < j; ++m) {
        field(out.days[m], q) = a + (b - a) * static_cast<double>(m - i + 1) / static_cast<double>(len + 1);
        out.days[m].missing &= ~(1u << static_cast<int>(q));
        log[m].quantities.push_back(q);
      }
      i = j;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    WeatherDay& d = out.days[i];
    if (!s.has_tavg && !log[i].quantities.empty()) d.tavg_f = (d.tmax_f + d.tmin_f) / 2.0;
    // The temperatures in degrees C follow the filled degrees F, for the
    // check of the maximum against the minimum.
    d.tmax_c = (d.tmax_f - 32.0) / 1.8;
    d.tmin_c = (d.tmin_f - 32.0) / 1.8;
    if (log[i].quantities.empty()) continue;
    log[i].date = d.date;
    log[i].absent = !had_row[i];
    if (filled) filled->push_back(log[i]);
  }
  return out;
}

}  // namespace hgrvet::kit
