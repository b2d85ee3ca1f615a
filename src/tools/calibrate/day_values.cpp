/*
 * Prepares each weather day for the fit, by way of hgrvet's RA table and the ASCE terms; the
 * station is held by reference, so it must outlive the object.
 */
#include "tools/calibrate/day_values.h"

#include "kit/weather/calendar.h"
#include "kit/base/units.h"
#include "tools/calibrate/hargreaves_base.h"

namespace hgrvet::calibrate {

DayValues::DayValues(const Station& st, double rs_factor)
    : st_(st),
      rs_factor_(rs_factor),
      latitude_rad_(degrees_to_radians(st.latitude_deg)),
      wind_at_2m_(st.wind_height_m) {}

float DayValues::ra(const WeatherDay& d) {
  // Days in calendar order cost one table a year; a day that steps back to an earlier year still
  // gets the right table, at the price of a rebuild.
  if (d.date.year != ra_year_) {
    ra_year_ = d.date.year;
    ra_ = hgrvet_ra_table(st_.xltd, days_in_year(ra_year_));
  }
  return ra_[static_cast<std::size_t>(d.doy - 1)];
}

AsceTerms DayValues::terms(const WeatherDay& d) {
  AsceDay a;
  a.tmax_c = d.tmax_c;
  a.tmin_c = d.tmin_c;
  a.ea_kpa = d.ea_kpa;
  a.rs_mj = d.rs_mj * rs_factor_;
  a.u2_ms = wind_at_2m_(d.uz_ms);
  a.elevation_m = st_.elevation_m;
  a.latitude_rad = latitude_rad_;
  a.doy = d.doy;
  a.clear_sky = st_.full_clear_sky ? ClearSky::Full : ClearSky::Simple;
  return asce_terms(a, sun_.of(a));
}

}  // namespace hgrvet::calibrate
