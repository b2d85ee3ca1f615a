/*
 * Subtracts the network's daily reference ET from the ASCE value already in the fit days, for each
 * reference the file lets it compare. One pass over the days gathers sums, extremes and outlying
 * days into a NetworkComparison. The two text writers then read it together with the same series,
 * since it holds day indices rather than dates.
 */
#include "tools/calibrate/network_check.h"

#include <cmath>

#include "kit/base/text_out.h"

namespace hgrvet::calibrate {

// Small values of either sign become plain 0: -0.0004 is shown as +0.000, while -0.0006 passes
// through and prints as -0.001.
double NetworkComparison::shown_mean_diff(int k) const {
  return std::fabs(mean_diff[k]) < 0.0005 ? 0.0 : mean_diff[k];
}

int NetworkComparison::beyond_of(int k) const {
  int over = 0;
  for (const NetworkDay& n : beyond) over += static_cast<int>(n.r) == k;
  return over;
}

namespace {
// Index 0 is ETos and any other ETrs, here and in check_of; both must keep the order of Reference.
Quantity network_quantity(int k) { return k == 0 ? Quantity::EtosNet : Quantity::EtrsNet; }
const char* check_of(int k) { return k == 0 ? "network_etos" : "network_etrs"; }
}  // namespace

NetworkComparison compare_with_network(const WeatherSeries& s, const Columns& cols, const std::vector<FitDay>& fit,
                                       const std::vector<unsigned char>& computable) {
  NetworkComparison c;
  double sum[kReferences] = {0, 0};
  for (int k = 0; k < kReferences; ++k) {
    // A reference taken from the file is not computed: nothing to compare.
    c.compared[k] = s.network[k] && s.weather && !s.given[k];
    if (c.compared[k]) c.column[k] = cols[network_quantity(k)].name;
  }
  for (std::size_t i = 0; i < s.days.size(); ++i) {
    const WeatherDay& d = s.days[i];
    // The index i is shared, so computable and fit need an entry for every day of the series.
    if (!computable[i]) continue;
    for (int k = 0; k < kReferences; ++k) {
      if (!c.compared[k] || d.lacks(network_quantity(k))) continue;
      const double ours = fit[i].asce_mm[k], theirs = d.network_mm[k];
      const double diff = ours - theirs;
      sum[k] += diff;
      // The first day compared sets the extreme even at a difference of 0, so largest_day is valid
      // once days is above 0. Ties keep the earlier day: +0.3 then -0.3 stays +0.3.
      if (c.days[k]++ == 0 || std::fabs(diff) > std::fabs(c.largest[k])) {
        c.largest[k] = diff;
        c.largest_day[k] = i;
      }
      if (std::fabs(diff) > kNetworkTolerance) c.beyond.push_back({i, static_cast<Reference>(k), ours, theirs});
    }
  }
  // With no shared day the mean stays 0 instead of dividing by zero.
  for (int k = 0; k < kReferences; ++k)
    if (c.days[k] > 0) c.mean_diff[k] = sum[k] / c.days[k];
  return c;
}

std::string network_report(const WeatherSeries& s, const NetworkComparison& c) {
  std::string o;
  for (int k = 0; k < kReferences; ++k) {
    if (!c.compared[k]) continue;
    const char* name = reference_name(static_cast<Reference>(k));
    if (c.days[k] == 0) {
      o += fmt("Network   %s against %s: no day has both\n", name, c.column[k].c_str());
      continue;
    }
    const int over = c.beyond_of(k);
    const double mean = c.shown_mean_diff(k);
    o += fmt("Network   %s against the file's %s over %d days: mean difference %+.3f mm/day, largest %+.3f on %s; "
             "%d day%s beyond %.1f mm (--qc-report lists them)\n",
             name, c.column[k].c_str(), c.days[k], mean, c.largest[k],
             date_text(s.days[c.largest_day[k]].date).c_str(), over, over == 1 ? "" : "s", kNetworkTolerance);
  }
  return o;
}

std::string network_qc_rows(const WeatherSeries& s, const NetworkComparison& c) {
  std::string o;
  for (const NetworkDay& n : c.beyond) {
    const WeatherDay& d = s.days[n.day];
    // The empty field is the corrected column, keeping the eight columns of qc_report_csv.
    o += fmt("%s,%d,%s,differs,%.3f,%.3f,,mm\n", date_text(d.date).c_str(), d.line, check_of(static_cast<int>(n.r)),
             n.ours, n.theirs);
  }
  return o;
}

}  // namespace hgrvet::calibrate
