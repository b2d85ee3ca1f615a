// hgrvet's calendar, taken from src/et: the year set-up and the leap-year rule
// run as hgrvet's year loop runs them, so that a year has the length and the
// February that hgrvet gives it (every year divisible by 4 has 366 days,
// centuries included).
#pragma once
#include <array>
#include <utility>
#include <vector>

namespace hgrvet::kit {

struct YearDays {
  int year = 0;
  int days = 0;                 // NDYR: 365 or 366
  std::array<int, 12> month{};  // MON(1..12)
};

// The years first..last as hgrvet's year loop sets them up, in order; empty
// when last < first.
std::vector<YearDays> study_years(int first, int last);

// One year as the loop leaves it when the study period starts with it.
YearDays year_days(int year);

// Day of the year of a date, and the date of a day of the year (1-based).
int day_of_year(const YearDays& y, int month, int day);
void date_of(const YearDays& y, int doy, int* month, int* day);
// The month and day of every day of a year of 365 or 366 days (element doy - 1),
// as date_of gives them, for a reader that walks the year.
using YearDates = std::array<std::pair<int, int>, 366>;
YearDates dates_of(const YearDays& y);

}  // namespace hgrvet::kit
