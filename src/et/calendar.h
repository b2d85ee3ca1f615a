// The calendar: the year set-up, the leap-year rule and IDATE over BLK1 and
// BLK3. The stores into MON(2) are subscript-checked at the main program's
// statement, which the caller names.
//
// The leap-year rule is a computed branch on IX = MOD(IYEAR, 4) + 1:
//   IX 1 (divisible by 4) and every value outside 1..4 (negative years not
//   divisible by 4: IX −2, −1, 0)  → MON(2) = 29, NDYR = 366;
//   IX 2 (remainder 1)             → MON(2) = 28, NDYR = 365;
//   IX 3, 4 (remainder 2 or 3)     → nothing: the previous year's values stay.
// Taken in ascending order after the year set-up, every year from 1 on has 366
// days exactly when divisible by 4 (centuries included), every year ≤ 0 has 366.
#pragma once
#include <cstdint>

#include "et/groups.h"
#include "runtime/site.h"

namespace hgrvet::et {

// Before the year loop: NDYR = 365, then MON(2) = 28 (store checked at mon2).
void set_up_years(Blk1& blk1, Blk3& blk3, const rt::Site& mon2);

// The selector statement: IX = MOD(IYEAR, 4) + 1, remainder truncating toward
// zero (−3..0 for negative years).
std::int32_t leap_selector(std::int32_t IYEAR);

enum class YearKind : std::uint8_t { Leap, Common, Keep };
// Where the computed branch on IX goes.
YearKind year_kind(std::int32_t IX);

// The two branches: MON(2) = 29, NDYR = 366 and MON(2) = 28, NDYR = 365.
void set_leap_year(Blk1& blk1, Blk3& blk3, const rt::Site& mon2);
void set_common_year(Blk1& blk1, Blk3& blk3, const rt::Site& mon2);

// The main program's statements of the leap-year rule: the store sites of its
// two MON(2) assignments.
struct LeapYearSites {
  rt::Site leap_mon2;
  rt::Site common_mon2;
};
// The whole rule for BLK1's IYEAR: sets IX and, by it, NDYR and MON(2).
void apply_leap_year_rule(Blk1& blk1, Blk3& blk3, std::int32_t& IX, const LeapYearSites& sites);

// IDATE(IM, ID, KM): the month IM and day of month ID of day KM of the year,
// by the current MON. KM ≤ 0 stops in January with ID = KM; KM beyond the
// year's total ends in December with ID > 31. The use of KM is checked for a
// value, the fetches of MON(M) and MON(IM) for subscript and value.
void IDATE(std::int32_t& IM, std::int32_t& ID, const std::int32_t& KM, Blk3& blk3);

}  // namespace hgrvet::et
