// The output file on unit 15: the station name (A28), the station's twelve
// ETrs coefficients (12F6.3), then one 37-column line per day
// (I4,I5,2I4,2F7.3,F6.2): year, day of year, month, day, ETos, ETrs, precipitation.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/chars.h"
#include "runtime/format.h"
#include "runtime/site.h"

namespace hgrvet::files {

constexpr int kOutputUnit = 15;

// The daily line's format, and its fields as that format lays them out: one
// record of seven fields side by side, no control descriptor, so the walk of
// the format comes down to these widths (tests hold the two together).
inline constexpr rt::FormatText kDayFormat = "(I4,I5,2I4,2F7.3,F6.2)";
struct DayField {
  bool real;
  std::uint32_t w, d;
};
inline constexpr DayField kDayFields[7] = {{false, 4, 0}, {false, 5, 0}, {false, 4, 0}, {false, 4, 0},
                                           {true, 7, 3},  {true, 7, 3},  {true, 6, 2}};
inline constexpr std::size_t kDayLine = 37;

void write_station_name(const rt::Chars<28>& NAME, const rt::Site& site);
void write_coefficient_row(const float (&row)[12], const rt::Site& site);
// WRITE(15,'(I4,I5,2I4,2F7.3,F6.2)') IYEAR, DOY, IM, ID, ETO, ETR, PCP
void write_day(std::int32_t IYEAR, std::int32_t DOY, std::int32_t IM, std::int32_t ID, float ETO, float ETR,
               float PCP, const rt::Site& site);
// The 37 characters of that line, by the Iw and Fw.d field routines.
void lay_out_day(char* line, std::int32_t IYEAR, std::int32_t DOY, std::int32_t IM, std::int32_t ID, float ETO,
                 float ETR, float PCP);

}  // namespace hgrvet::files
