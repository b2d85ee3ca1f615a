// ASCE-EWRI (2005) Standardized Reference Evapotranspiration, daily time step:
// ETos (short grass, Cn 900, Cd 0.34) and ETrs (tall alfalfa, Cn 1600, Cd 0.38),
// all in double precision. Equation numbers are those of the ASCE-EWRI report.
#pragma once

namespace hgrvet::kit {

enum class Reference : int { Short = 0, Tall = 1 };  // ETos, ETrs
constexpr int kReferences = 2;
constexpr const char* reference_name(Reference r) { return r == Reference::Short ? "ETos" : "ETrs"; }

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
};

// The intermediate terms, kept for the report and for checking against
// published worked examples.
struct AsceTerms {
  double tmean, delta, pressure, gamma, es, ea;
  double dr, declination, sunset_angle, ra, rso, fcd, rns, rnl, rn, g, u2;
};

// Saturation vapour pressure e°(T), kPa (eq. 7).
double saturation_vapour_pressure(double t_c);
// Actual vapour pressure from the daily extremes of relative humidity (eq. 11).
double ea_from_rh(double tmax_c, double tmin_c, double rhmax_pct, double rhmin_pct);
// Wind speed at 2 m from a measurement at height zw metres (eq. 33).
double wind_at_2m(double uz_ms, double zw_m);

AsceTerms asce_terms(const AsceDay& d);
// Standardized reference ET, mm per day (eq. 1).
double asce_et(const AsceTerms& t, Reference r);

}  // namespace hgrvet::kit
