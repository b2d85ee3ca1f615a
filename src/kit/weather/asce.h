// ASCE-EWRI (2005) Standardized Reference Evapotranspiration, daily time step:
// ETos (short grass, Cn 900, Cd 0.34) and ETrs (tall alfalfa, Cn 1600, Cd 0.38),
// all in double precision. Equation numbers are those of the ASCE-EWRI report.
#pragma once
#include <array>
#include <cmath>

#include "kit/weather/remembered.h"

namespace hgrvet::kit {

enum class Reference : int { Short = 0, Tall = 1 };  // ETos, ETrs
constexpr int kReferences = 2;
constexpr const char* reference_name(Reference r) { return r == Reference::Short ? "ETos" : "ETrs"; }

// The clear-sky solar radiation Rso: from the elevation alone (eq. 19), or
// by the full form of Appendix D (eqs. D.1 to D.7: the beam and diffuse
// transmissivities from the air pressure, the day's precipitable water from
// its vapour pressure, and the sun's angle weighted over the day), which
// networks and REF-ET use for their published reference ET.
enum class ClearSky : int { Simple = 0, Full = 1 };

struct AsceDay {
  double tmax_c = 0;
  double tmin_c = 0;
  double ea_kpa = 0;        // actual vapour pressure
  double rs_mj = 0;         // measured solar radiation, MJ m-2 d-1
  double u2_ms = 0;         // wind speed at 2 m
  double elevation_m = 0;
  double latitude_rad = 0;  // north positive
  int doy = 1;              // day of the year, 1 = 1 January
  double g_mj = 0;          // soil heat flux; 0 for daily time steps
  ClearSky clear_sky = ClearSky::Simple;
};

// The intermediate terms, kept for the report and for checking against
// published worked examples.
struct AsceTerms {
  double tmean, delta, pressure, gamma, es, ea;
  double dr, declination, sunset_angle, ra, rso, fcd, rns, rnl, rn, g, u2;
};

// exp(17.27 T / (T + 237.3)), the costly part of e°(T) (eq. 7) and of the
// slope Δ (eq. 5), remembered for the temperatures met.
inline double tetens_exp(double t) {
  thread_local RememberedByValue<double> known;
  return known(t, [](double x) { return std::exp(17.27 * x / (x + 237.3)); });
}
// Saturation vapour pressure e°(T), kPa (eq. 7).
inline double saturation_vapour_pressure(double t_c) { return 0.6108 * tetens_exp(t_c); }
// Actual vapour pressure from the daily extremes of relative humidity (eq. 11).
double ea_from_rh(double tmax_c, double tmin_c, double rhmax_pct, double rhmin_pct);
// The same from the daily mean relative humidity alone, where a network gives
// no extremes: RHmean/100 times the mean of e°(Tmax) and e°(Tmin) (FAO-56
// eq. 19; ASCE-EWRI names it the poorer choice, after the extremes).
double ea_from_rh_mean(double tmax_c, double tmin_c, double rhmean_pct);
// Wind speed at 2 m from a measurement at height zw metres (eq. 33).
double wind_at_2m(double uz_ms, double zw_m);
// The same for the days of one measuring height, its logarithm taken once.
class WindAt2m {
 public:
  explicit WindAt2m(double zw_m);
  double operator()(double uz_ms) const { return uz_ms * 4.87 / log_; }

 private:
  double log_;
};

AsceTerms asce_terms(const AsceDay& d);
// Clear-sky radiation by Appendix D (eq. D.1), MJ m-2 d-1, from Ra, the air
// pressure (kPa), the actual vapour pressure (kPa), the latitude and the day.
double full_clear_sky_radiation(double ra, double pressure_kpa, double ea_kpa, double latitude_rad, int doy);

// The terms that depend on the place and the day of the year alone
// (pressure, gamma, dr, declination, sunset_angle, ra, and the simple rso;
// the others 0; the full rso is the day's),
// and the day's terms from them: asce_terms(d) is
// asce_terms(d, asce_place_terms(d)), so a run over many days of one station
// can compute the place's terms once per day of the year.
AsceTerms asce_place_terms(const AsceDay& d);
AsceTerms asce_terms(const AsceDay& d, const AsceTerms& place);

// The place terms of one station by day of the year, each day's computed
// once: every AsceDay given must have the same elevation and latitude.
class AscePlaceDays {
 public:
  const AsceTerms& of(const AsceDay& d) {
    if (d.doy < 1 || d.doy > 366) return other_ = asce_place_terms(d);
    const auto k = static_cast<std::size_t>(d.doy);
    if (!known_[k]) {
      terms_[k] = asce_place_terms(d);
      known_[k] = true;
    }
    return terms_[k];
  }

 private:
  std::array<AsceTerms, 367> terms_{};
  std::array<bool, 367> known_{};
  AsceTerms other_{};
};
// Standardized reference ET, mm per day (eq. 1). A vapour pressure deficit
// below zero (humidity above saturation: a dew point above the mean
// temperature) counts as zero, as in the standard's reference computations,
// so that the wind term never turns evaporation into condensation.
double asce_et(const AsceTerms& t, Reference r);

}  // namespace hgrvet::kit
