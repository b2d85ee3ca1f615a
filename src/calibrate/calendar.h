// Dates as hgrvet counts them: every year divisible by 4 has 366 days (1900
// and 2100 included), because hgrvet's leap-year rule has no century
// exception. A day of the year runs from 1 (1 January) to 365 or 366.
#pragma once
#include <compare>

namespace hgrvet::calibrate {

inline bool hgrvet_leap(int year) { return year % 4 == 0; }
inline int days_in_year(int year) { return hgrvet_leap(year) ? 366 : 365; }
int days_in_month(int year, int month);
int day_of_year(int year, int month, int day);

struct Date {
  int year = 0, month = 0, day = 0;
  bool operator==(const Date&) const = default;
  auto operator<=>(const Date&) const = default;
};
Date next_day(Date d);
const char* month_name(int month);  // "January"
const char* month_abbrev(int month);  // "Jan"

}  // namespace hgrvet::calibrate
