#include "calibrate/calendar.h"

namespace hgrvet::calibrate {

namespace {
constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr const char* kNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

int days_in_month(int year, int month) { return month == 2 && hgrvet_leap(year) ? 29 : kDays[month - 1]; }

int day_of_year(int year, int month, int day) {
  int n = day;
  for (int m = 1; m < month; ++m) n += days_in_month(year, m);
  return n;
}

Date next_day(Date d) {
  if (d.day < days_in_month(d.year, d.month)) return {d.year, d.month, d.day + 1};
  if (d.month < 12) return {d.year, d.month + 1, 1};
  return {d.year + 1, 1, 1};
}

const char* month_name(int month) { return kNames[month - 1]; }
const char* month_abbrev(int month) { return kAbbrev[month - 1]; }

}  // namespace hgrvet::calibrate
