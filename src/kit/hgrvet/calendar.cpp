#include "kit/hgrvet/calendar.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "et/calendar.h"
#include "et/groups.h"
#include "kit/hgrvet/sites.h"

namespace hgrvet::kit {

std::vector<YearDays> study_years(int first, int last) {
  std::vector<YearDays> out;
  if (last < first) return out;
  et::Blk1 blk1;
  et::Blk3 blk3;
  et::set_up_years(blk1, blk3, site::kSetMon2);
  const et::LeapYearSites sites{site::kLeapMon2, site::kCommonMon2};
  out.reserve(static_cast<std::size_t>(last - first + 1));
  for (int year = first; year <= last; ++year) {
    blk1.IYEAR = year;
    std::int32_t IX = 0;
    et::apply_leap_year_rule(blk1, blk3, IX, sites);
    YearDays y;
    y.year = year;
    y.days = blk1.NDYR.unchecked();
    for (int m = 1; m <= 12; ++m) y.month[static_cast<std::size_t>(m - 1)] = blk3.MON.raw(m);
    out.push_back(y);
  }
  return out;
}

YearDays year_days(int year) { return study_years(year, year).front(); }

int day_of_year(const YearDays& y, int month, int day) {
  int n = day;
  for (int m = 1; m < month; ++m) n += y.month[static_cast<std::size_t>(m - 1)];
  return n;
}

namespace {
// IDATE's month and day of one day of a year laid out as `y`.
std::pair<int, int> idate(const YearDays& y, int doy) {
  et::Blk3 blk3;
  for (int m = 1; m <= 12; ++m) blk3.MON.raw(m) = y.month[static_cast<std::size_t>(m - 1)];
  std::int32_t IM = 0, ID = 0;
  const std::int32_t KM = doy;
  et::IDATE(IM, ID, KM, blk3);
  return {IM, ID};
}
// The same for every day of the year.
struct DateTable {
  std::array<int, 12> month{};
  std::array<std::pair<int, int>, 366> date{};
};
DateTable idate_table(const YearDays& y) {
  DateTable t;
  t.month = y.month;
  for (int doy = 1; doy <= y.days; ++doy) t.date[static_cast<std::size_t>(doy - 1)] = idate(y, doy);
  return t;
}

// IDATE is run once per day of each layout of the months (a common and a
// leap year), not once per record: the last layout of each length is kept.
const DateTable& table_of(const YearDays& y) {
  static DateTable tables[2] = {};
  static bool made[2] = {false, false};
  const std::size_t k = y.days == 366 ? 1 : 0;
  if (!made[k] || tables[k].month != y.month) {
    tables[k] = idate_table(y);
    made[k] = true;
  }
  return tables[k];
}
}  // namespace

void date_of(const YearDays& y, int doy, int* month, int* day) {
  std::pair<int, int> md;
  if (doy < 1 || doy > y.days || (y.days != 365 && y.days != 366))
    md = idate(y, doy);
  else
    md = table_of(y).date[static_cast<std::size_t>(doy - 1)];
  *month = md.first;
  *day = md.second;
}

YearDates dates_of(const YearDays& y) {
  if (y.days == 365 || y.days == 366) return table_of(y).date;
  YearDates out{};
  for (int doy = 1; doy <= std::min(y.days, 366); ++doy) out[static_cast<std::size_t>(doy - 1)] = idate(y, doy);
  return out;
}

}  // namespace hgrvet::kit
