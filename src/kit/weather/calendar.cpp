#include "kit/weather/calendar.h"

#include "kit/hgrvet/calendar.h"
#include "kit/hgrvet/library_call.h"

namespace hgrvet::kit {

namespace {
constexpr const char* kNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The year as hgrvet's year loop sets it up, inside a library call (a report
// there would be this tool's error, not hgrvet's ending); days of one year are
// asked for in runs, so the last year is kept.
YearDays set_up(int year) {
  LibraryCalls calls;
  return year_days(year);
}
const YearDays& year_of(int year) {
  thread_local YearDays last = set_up(year);
  if (last.year != year) last = set_up(year);
  return last;
}
}  // namespace

int days_in_year(int year) { return year_of(year).days; }

int days_in_month(int year, int month) { return year_of(year).month[static_cast<std::size_t>(month - 1)]; }

int day_of_year(int year, int month, int day) { return day_of_year(year_of(year), month, day); }

Date next_day_late_in_month(Date d) {
  if (d.day < days_in_month(d.year, d.month)) return {d.year, d.month, d.day + 1};
  if (d.month < 12) return {d.year, d.month + 1, 1};
  return {d.year + 1, 1, 1};
}

const char* month_name(int month) { return month >= 1 && month <= 12 ? kNames[month - 1] : "?"; }
const char* month_abbrev(int month) { return month >= 1 && month <= 12 ? kAbbrev[month - 1] : "?"; }

}  // namespace hgrvet::kit
