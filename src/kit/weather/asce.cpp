#include "kit/weather/asce.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>

#include "kit/base/units.h"

namespace hgrvet::kit {

namespace {
constexpr double kGsc = 0.0820;        // solar constant, MJ m-2 min-1
constexpr double kSigma = 4.901e-9;    // Stefan-Boltzmann, MJ K-4 m-2 d-1
constexpr double kAlbedo = 0.23;
}  // namespace


double ea_from_rh(double tmax, double tmin, double rhmax, double rhmin) {
  return (saturation_vapour_pressure(tmin) * rhmax / 100.0 + saturation_vapour_pressure(tmax) * rhmin / 100.0) / 2.0;
}

double ea_from_rh_mean(double tmax, double tmin, double rhmean) {
  return rhmean / 100.0 * (saturation_vapour_pressure(tmax) + saturation_vapour_pressure(tmin)) / 2.0;
}

WindAt2m::WindAt2m(double zw) : log_(std::log(67.8 * zw - 5.42)) {}

double wind_at_2m(double uz, double zw) { return WindAt2m(zw)(uz); }

AsceTerms asce_place_terms(const AsceDay& d) {
  AsceTerms t{};
  t.pressure = 101.3 * std::pow((293.0 - 0.0065 * d.elevation_m) / 293.0, 5.26);   // eq. 3
  t.gamma = 0.000665 * t.pressure;                                                 // eq. 4
  const double phi = d.latitude_rad;
  const double angle = 2.0 * kPi * d.doy / 365.0;
  t.dr = 1.0 + 0.033 * std::cos(angle);                                            // eq. 23
  t.declination = 0.409 * std::sin(angle - 1.39);                                  // eq. 24
  // Sunset hour angle (eq. 27); beyond the polar circles the cosine leaves
  // -1..1 (midnight sun, polar night) and is held at the bound.
  const double x = std::clamp(-std::tan(phi) * std::tan(t.declination), -1.0, 1.0);
  t.sunset_angle = std::acos(x);
  t.ra = 24.0 * 60.0 / kPi * kGsc * t.dr *
         (t.sunset_angle * std::sin(phi) * std::sin(t.declination) +
          std::cos(phi) * std::cos(t.declination) * std::sin(t.sunset_angle));     // eq. 21
  t.rso = (0.75 + 2e-5 * d.elevation_m) * t.ra;                                    // eq. 19
  return t;
}

AsceTerms asce_terms(const AsceDay& d) { return asce_terms(d, asce_place_terms(d)); }

AsceTerms asce_terms(const AsceDay& d, const AsceTerms& place) {
  AsceTerms t = place;
  t.tmean = (d.tmax_c + d.tmin_c) / 2.0;                                          // eq. 2
  t.delta = 2503.0 * tetens_exp(t.tmean) / ((t.tmean + 237.3) * (t.tmean + 237.3));  // eq. 5
  t.es = (saturation_vapour_pressure(d.tmax_c) + saturation_vapour_pressure(d.tmin_c)) / 2.0;  // eq. 6
  t.ea = d.ea_kpa;
  // The full clear sky depends on the day's vapour pressure, not only on the
  // place and the day of the year.
  if (d.clear_sky == ClearSky::Full)
    t.rso = full_clear_sky_radiation(t.ra, t.pressure, d.ea_kpa, d.latitude_rad, d.doy);
  // Cloudiness function (eq. 18) with Rs/Rso held within 0.3..1.0.
  const double ratio = t.rso > 0 ? std::clamp(d.rs_mj / t.rso, 0.3, 1.0) : 1.0;
  t.fcd = 1.35 * ratio - 0.35;
  const double tx = d.tmax_c + 273.16, tn = d.tmin_c + 273.16;
  t.rnl = kSigma * t.fcd * (0.34 - 0.14 * std::sqrt(t.ea)) *
          (tx * tx * tx * tx + tn * tn * tn * tn) / 2.0;                           // eq. 17
  t.rns = (1.0 - kAlbedo) * d.rs_mj;                                               // eq. 16
  t.rn = t.rns - t.rnl;                                                            // eq. 15
  t.g = d.g_mj;
  t.u2 = d.u2_ms;
  return t;
}

double full_clear_sky_radiation(double ra, double pressure, double ea, double phi, int doy) {
  const double w = 0.14 * ea * pressure + 2.1;  // precipitable water, mm (eq. D.3)
  // Sine of the sun's angle above the horizon, weighted by radiation over the
  // day (eq. D.5). Beyond about 66 degrees its angle turns negative in the
  // polar night, where Ra itself is nil; it is held at 0.01 there, so that
  // the powers below stay defined.
  const double sin_beta =
      std::max(std::sin(0.85 + 0.3 * phi * std::sin(2.0 * kPi * doy / 365.0 - 1.39) - 0.42 * phi * phi), 0.01);
  constexpr double kTurbidity = 1.0;  // Kt: clean air
  const double kb =
      0.98 * std::exp(-0.00146 * pressure / (kTurbidity * sin_beta) - 0.075 * std::pow(w / sin_beta, 0.4));  // D.2
  const double kd = kb >= 0.15 ? 0.35 - 0.36 * kb : 0.18 + 0.82 * kb;                                       // D.4
  return (kb + kd) * ra;                                                                                   // D.1
}

double asce_et(const AsceTerms& t, Reference r) {
  const double cn = r == Reference::Short ? 900.0 : 1600.0;
  const double cd = r == Reference::Short ? 0.34 : 0.38;
  const double deficit = std::max(t.es - t.ea, 0.0);
  return (0.408 * t.delta * (t.rn - t.g) + t.gamma * cn / (t.tmean + 273.0) * t.u2 * deficit) /
         (t.delta + t.gamma * (1.0 + cd * t.u2));
}

}  // namespace hgrvet::kit
