// The calibration's dates take hgrvet's year lengths: every year divisible by
// 4 has a 29 February, centuries included (1900 and 2100 as well as 2000).
#include "kit/weather/calendar.h"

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

TEST(CalendarTest, NextDayWalksHgrvetsCalendar) {
  EXPECT_EQ(next_day({1900, 2, 28}), (Date{1900, 2, 29}));
  EXPECT_EQ(next_day({1900, 2, 29}), (Date{1900, 3, 1}));
  EXPECT_EQ(next_day({2019, 2, 28}), (Date{2019, 3, 1}));
  EXPECT_EQ(next_day({2019, 12, 31}), (Date{2020, 1, 1}));
  EXPECT_EQ(next_day({2020, 4, 30}), (Date{2020, 5, 1}));
}

}  // namespace
}  // namespace hgrvet::kit
