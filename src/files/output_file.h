// The output file on unit 15: the station name (A28), the station's twelve
// ETrs coefficients (12F6.3), then one 37-column line per day
// (I4,I5,2I4,2F7.3,F6.2): year, day of year, month, day, ETos, ETrs, precipitation.
#pragma once
#include <cstdint>

#include "runtime/chars.h"
#include "runtime/site.h"

namespace hgrvet::files {

constexpr int kOutputUnit = 15;

void write_station_name(const rt::Chars<28>& NAME, const rt::Site& site);
void write_coefficient_row(const float (&row)[12], const rt::Site& site);
void write_day(std::int32_t IYEAR, std::int32_t DOY, std::int32_t IM, std::int32_t ID, float ETO, float ETR,
               float PCP, const rt::Site& site);

}  // namespace hgrvet::files
