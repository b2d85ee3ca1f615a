// The year set-up, the leap-year rule over a study period, and IDATE.
#include "et/calendar.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <vector>

#include "report_lines.h"
#include "support/capture.h"
#include "runtime/diagnostics.h"

namespace hgrvet::et {
namespace {

constexpr rt::Site kSetUp{rt::ProgUnit::Main, 60};
constexpr LeapYearSites kRule{{rt::ProgUnit::Main, 66}, {rt::ProgUnit::Main, 69}};

struct Period {
  std::int32_t first, last;
  std::vector<std::int32_t> ndyr;  // per year, in order
  std::vector<std::int32_t> ix;
};

void PrintTo(const Period& p, std::ostream* os) { *os << p.first << ".." << p.last; }

class LeapYear : public ::testing::TestWithParam<Period> {};

TEST_P(LeapYear, YearsOfAStudyPeriod) {
  const Period& p = GetParam();
  Blk1 blk1;
  Blk3 blk3;
  set_up_years(blk1, blk3, kSetUp);
  ASSERT_EQ(blk1.NDYR.unchecked(), 365);
  ASSERT_EQ(blk3.MON.raw(2), 28);
  std::size_t k = 0;
  for (std::int32_t year = p.first; year <= p.last; ++year, ++k) {
    blk1.IYEAR = year;
    std::int32_t IX = 0;
    apply_leap_year_rule(blk1, blk3, IX, kRule);
    SCOPED_TRACE(year);
    EXPECT_EQ(IX, p.ix[k]);
    EXPECT_EQ(blk1.NDYR.unchecked(), p.ndyr[k]);
    EXPECT_EQ(blk3.MON.raw(2), p.ndyr[k] == 366 ? 29 : 28);
  }
  EXPECT_EQ(k, p.ndyr.size());
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, LeapYear,
    ::testing::Values(
        // Century years are leap years: no exception for them.
        Period{1900, 1900, {366}, {1}}, Period{2000, 2000, {366}, {1}},
        Period{2100, 2100, {366}, {1}},
        // Remainders 2 and 3 keep what the set-up or the year before left.
        Period{2002, 2005, {365, 365, 366, 365}, {3, 4, 1, 2}},
        Period{2004, 2006, {366, 365, 365}, {1, 2, 3}},
        Period{2006, 2006, {365}, {3}},
        // Negative remainders leave IX outside 1..4 and fall into the leap branch.
        Period{-4, 0, {366, 366, 366, 366, 366}, {1, -2, -1, 0, 1}},
        Period{-1, -1, {366}, {0}}, Period{-3, -2, {366, 366}, {-2, -1}}));

TEST(LeapYearSelector, RemainderTruncatesTowardZero) {
  EXPECT_EQ(leap_selector(-2147483647 - 1), 1);
  EXPECT_EQ(leap_selector(2147483647), 4);
  EXPECT_EQ(leap_selector(-2147483647), -2);
  EXPECT_EQ(year_kind(5), YearKind::Leap);  // beyond the branch list: falls through
}

TEST(Blk3, InitialCalendarTable) {
  Blk3 blk3;
  std::int32_t total = 0;
  for (int m = 1; m <= 12; ++m) total += blk3.MON.raw(m);
  EXPECT_EQ(total, 365);
  EXPECT_EQ(blk3.AMN.raw(1).view(), "JAN");
  EXPECT_EQ(blk3.AMN.raw(12).view(), "DEC");
}

struct IdateCase {
  std::int32_t feb, KM, IM, ID;
};

void PrintTo(const IdateCase& c, std::ostream* os) { *os << "KM " << c.KM << ", MON(2) " << c.feb; }

class Idate : public ::testing::TestWithParam<IdateCase> {};

TEST_P(Idate, MonthAndDayOfMonth) {
  const IdateCase& c = GetParam();
  Blk3 blk3;
  blk3.MON.raw(2) = c.feb;
  std::int32_t IM = -7, ID = -7;
  IDATE(IM, ID, c.KM, blk3);
  EXPECT_EQ(IM, c.IM);
  EXPECT_EQ(ID, c.ID);
}

INSTANTIATE_TEST_SUITE_P(Calendar, Idate,
                         ::testing::Values(IdateCase{29, 60, 2, 29}, IdateCase{28, 60, 3, 1},
                                           IdateCase{28, 365, 12, 31}, IdateCase{29, 366, 12, 31},
                                           IdateCase{28, 366, 12, 32}, IdateCase{29, 400, 12, 65},
                                           IdateCase{28, 0, 1, 0}, IdateCase{28, -5, 1, -5},
                                           IdateCase{28, 31, 1, 31}, IdateCase{28, 32, 2, 1}));

TEST(Idate, DayWithoutAValueIsReported) {
  test::Capture cap;
  Blk3 blk3;
  std::int32_t IM = 0, ID = 0;
  const std::int32_t KM = rt::kUndefinedInteger;
  EXPECT_EQ(cap.run([&] { IDATE(IM, ID, KM, blk3); }), rt::kWarning);
  EXPECT_EQ(test::line_of(cap.err, 0), "The variable (KM) has an undefined value.");
}

}  // namespace
}  // namespace hgrvet::et
