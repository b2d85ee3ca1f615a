// The shared storage groups of the reference ET computation, one instance of
// each for the whole run, owned by the main program and handed to the calendar
// and to DAYLIT. Members are checked variables and arrays named as declared, so
// that a fault names them; shared members are never marked undefined. Apart
// from BLK3, which carries the calendar table, every group starts with every
// byte zero (numbers 0, texts NUL). BLK2 and BLK4, the station table, are the
// coefficient file's (src/files).
#pragma once
#include <cstdint>

#include "runtime/checks.h"
#include "runtime/chars.h"

namespace hgrvet::et {

// BLK1: the year being processed and its number of days.
struct Blk1 {
  rt::Var<std::int32_t> IYEAR{"IYEAR"};
  rt::Var<std::int32_t> NDYR{"NDYR"};
};

// BLK3: the calendar table. MON(2) is the one element the run changes (the
// leap-year rule); AMN is read by nothing.
struct Blk3 {
  rt::Array<std::int32_t, 12> MON{"MON"};
  rt::Array<rt::Chars<3>, 12> AMN{"AMN"};

  Blk3();
};

inline Blk3::Blk3() {
  constexpr std::int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  constexpr const char* kNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (int m = 1; m <= 12; ++m) {
    MON.raw(m) = kDays[m - 1];
    AMN.raw(m).assign(kNames[m - 1]);
  }
}

// BLK5: the station latitude in decimal degrees, north positive.
struct Blk5 {
  rt::Var<float> XLTD{"XLTD"};
};

// SOLAR: the day tables of the current year, filled by DAYLIT.
inline constexpr int kDaysMax = 366;
struct Solar {
  rt::Array<float, kDaysMax> H{"H"};        // day length, hours
  rt::Array<float, kDaysMax> P{"P"};        // neither written nor read
  rt::Array<float, kDaysMax> RA{"RA"};      // extraterrestrial radiation, MJ m⁻² day⁻¹
  rt::Array<float, kDaysMax> PDAY{"PDAY"};  // day length, percent of the year's sum
};

}  // namespace hgrvet::et
