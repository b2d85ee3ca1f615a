// The daily weather input file on unit 1: a header (station name; latitude
// degrees, minutes, seconds in three I2 fields; elevation and study period,
// list-directed) and one list-directed record per day.
#pragma once
#include <cstdint>

#include "files/coefficients.h"
#include "runtime/checks.h"

namespace hgrvet::files {

constexpr int kInputUnit = 1;

// The items of one daily record: year, month, day, day of year, precipitation
// and maximum, minimum and average temperature (°F).
struct DailyRecord {
  rt::Var<std::int32_t> NY{"NY"};
  rt::Var<std::int32_t> IM{"IM"};
  rt::Var<std::int32_t> ID{"ID"};
  rt::Var<std::int32_t> JD{"JD"};
  rt::Var<float> PCP{"PCP"};
  rt::Var<float> TMX{"TMX"};
  rt::Var<float> TMN{"TMN"};
  rt::Var<float> TAV{"TAV"};
};

// READ(1,'(A28/3I2)') NAME, (LLAT(I),I=1,3)
void read_station_header(Blk2& blk2, rt::Array<std::int32_t, 3>& LLAT, rt::Var<std::int32_t>& I,
                         const rt::Site& site);
// READ(1,*) ELEV, BEGIN, END1
void read_study_period(rt::Var<float>& ELEV, rt::Var<std::int32_t>& BEGIN, rt::Var<std::int32_t>& END1,
                       const rt::Site& site);
// READ(1,*) NY, IM, ID, JD, PCP, TMX, TMN, TAV
void read_day(DailyRecord& day, const rt::Site& site);

}  // namespace hgrvet::files
