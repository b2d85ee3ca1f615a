// The network's own reference ET, where its export gives it (AgriMet's ETRS
// and ETOS, CoAgMET's et_asce and et_asce0), held against calibrate's ASCE
// computation from the same day's weather: the mean and the largest daily
// difference, and the days that differ by more than kNetworkTolerance.
#pragma once
#include <string>
#include <vector>

#include "kit/weather/asce.h"
#include "kit/weather/columns.h"
#include "kit/weather/weather.h"
#include "tools/calibrate/fit.h"

namespace hgrvet::calibrate {

using namespace kit;

// A day beyond 0.2 mm is listed: above the rounding of the networks'
// exports (CoAgMET 0.1 mm, AgriMet 0.01 in = 0.254 mm, so half of it).
constexpr double kNetworkTolerance = 0.2;

struct NetworkDay {
  std::size_t day = 0;  // index into the series
  Reference r = Reference::Short;
  double ours = 0, theirs = 0;  // mm/day
};

struct NetworkComparison {
  bool compared[kReferences] = {false, false};  // the file has the network's column and the ASCE one was computed
  std::string column[kReferences];              // the network's column, as the header names it
  int days[kReferences] = {0, 0};               // days both have
  double mean_diff[kReferences] = {0, 0};       // mean of ours - theirs, mm/day
  double largest[kReferences] = {0, 0};         // the difference of largest size, signed
  std::size_t largest_day[kReferences] = {0, 0};
  std::vector<NetworkDay> beyond;               // days differing by more than kNetworkTolerance, in day order
  bool any() const { return compared[0] || compared[1]; }
  // The mean difference as the report shows it: 0 where %+.3f would print -0.000.
  double shown_mean_diff(int k) const;
  // How many of the days beyond the tolerance are of reference k.
  int beyond_of(int k) const;
};

// `fit` and `computable` day by day as check_days makes them.
NetworkComparison compare_with_network(const WeatherSeries& s, const Columns& cols, const std::vector<FitDay>& fit,
                                       const std::vector<unsigned char>& computable);

// The report's lines ("Network   ETos against et_asce0: ..."); empty when nothing was compared.
std::string network_report(const WeatherSeries& s, const NetworkComparison& c);

// The quality-control file's rows of the days beyond the tolerance: check
// network_etos or network_etrs, action differs, value calibrate's ASCE and
// limit the network's own, unit mm.
std::string network_qc_rows(const WeatherSeries& s, const NetworkComparison& c);

}  // namespace hgrvet::calibrate
