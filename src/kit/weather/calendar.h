// Dates as hgrvet counts them. The year lengths and months are hgrvet's own,
// from its year set-up and leap-year rule in src/et (kit/hgrvet/calendar.h):
// every year divisible by 4 has 366 days, 1900 and 2100 included. A day of the
// year runs from 1 (1 January) to 365 or 366.
#pragma once
#include <compare>

namespace hgrvet::kit {

int days_in_year(int year);
int days_in_month(int year, int month);
int day_of_year(int year, int month, int day);

struct Date {
  int year = 0, month = 0, day = 0;
  bool operator==(const Date&) const = default;
  auto operator<=>(const Date&) const = default;
};
// The day after the 28th or later of a month (or a day out of range).
Date next_day_late_in_month(Date d);
// Every month of hgrvet's calendar has at least 28 days: the day after one of
// the first 27 needs no look at the month.
inline Date next_day(Date d) {
  if (d.day >= 1 && d.day < 28) return {d.year, d.month, d.day + 1};
  return next_day_late_in_month(d);
}
// A month's name and its three letters; "?" for a number that is no month.
const char* month_name(int month);    // "January"
const char* month_abbrev(int month);  // "Jan"

}  // namespace hgrvet::kit
