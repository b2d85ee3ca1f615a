// The calibration's dates take hgrvet's year lengths: every year divisible by
// 4 has a 29 February, centuries included (1900 and 2100 as well as 2000).
#include "kit/weather/calendar.h"

#include <cstdio>
#include <string>

#include "kit/weather/weather.h"
#include <gtest/gtest.h>

namespace hgrvet::kit {
namespace {

TEST(CalendarTest, HgrvetsYearLengths) {
  struct Case {
    int year, days, february;
  } const cases[] = {{2019, 365, 28}, {2020, 366, 29}, {1900, 366, 29}, {2100, 366, 29},
                     {2000, 366, 29}, {1901, 365, 28}, {2023, 365, 28}};
  for (const Case& c : cases) {
    EXPECT_EQ(days_in_year(c.year), c.days) << c.year;
    EXPECT_EQ(days_in_month(c.year, 2), c.february) << c.year;
    EXPECT_EQ(day_of_year(c.year, 12, 31), c.days) << c.year;
    EXPECT_EQ(day_of_year(c.year, 3, 1), 31 + c.february + 1) << c.year;
  }
  // Years asked for out of order each keep their own length.
  EXPECT_EQ(days_in_year(1900), 366);
  EXPECT_EQ(days_in_year(1901), 365);
  EXPECT_EQ(days_in_year(1900), 366);
}

// The one table of month names: hgrvet-check names a record's month by it,
// and a month number out of 1..12 (a damaged record) reads as "?".
TEST(CalendarTest, MonthNamesAndNoMonth) {
  EXPECT_STREQ(month_name(1), "January");
  EXPECT_STREQ(month_name(9), "September");
  EXPECT_STREQ(month_name(12), "December");
  EXPECT_STREQ(month_abbrev(2), "Feb");
  EXPECT_STREQ(month_abbrev(12), "Dec");
  for (const int m : {0, 13, -1, 99}) {
    EXPECT_STREQ(month_name(m), "?") << m;
    EXPECT_STREQ(month_abbrev(m), "?") << m;
  }
}

TEST(CalendarTest, NextDayWalksHgrvetsCalendar) {
  EXPECT_EQ(next_day({1900, 2, 28}), (Date{1900, 2, 29}));
  EXPECT_EQ(next_day({1900, 2, 29}), (Date{1900, 3, 1}));
  EXPECT_EQ(next_day({2019, 2, 28}), (Date{2019, 3, 1}));
  EXPECT_EQ(next_day({2019, 12, 31}), (Date{2020, 1, 1}));
  EXPECT_EQ(next_day({2020, 4, 30}), (Date{2020, 5, 1}));
}


// A date is written as "%04d-%02d-%02d" prints it, whatever its fields hold
// (a year of five digits or below zero too).
TEST(CalendarTest, DateTextIsPrintfsForm) {
  for (const int year : {-12345, -1, 0, 7, 99, 100, 999, 1000, 1900, 2024, 9999, 10000, 123456})
    for (const int month : {-3, 0, 1, 9, 10, 12, 99, 100})
      for (const int day : {-1, 0, 1, 9, 10, 29, 31, 99, 100}) {
        char want[64];
        std::snprintf(want, sizeof want, "%04d-%02d-%02d", year, month, day);
        EXPECT_EQ(date_text(Date{year, month, day}), std::string(want)) << want;
      }
}

}  // namespace
}  // namespace hgrvet::kit
