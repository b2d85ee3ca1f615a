// DAYLIT: the day tables of a year, its first-entry marking, its checks and the
// polar latitudes where the sunset-angle root fails.
#include "et/daylit.h"

#include <gtest/gtest.h>

#include <ostream>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "report_lines.h"
#include "support/capture.h"
#include "et/hargreaves.h"
#include "et/real.h"
#include "runtime/diagnostics.h"

namespace hgrvet::et {
namespace {

constexpr rt::Site kCall{rt::ProgUnit::Main, 77};

// The main program's side of the call: the two shared arguments and the tables.
struct Year {
  DaylitState st;
  Solar solar;
  Blk1 blk1;
  Blk5 blk5;

  void run(float latitude, std::int32_t days) {
    blk1.NDYR = days;
    blk5.XLTD = latitude;
    call_daylit(st, kCall, blk1.NDYR, blk5.XLTD, solar);
  }
};

// Nearness at the printed precision: half a unit of the last digit shown.
#define EXPECT_SHOWN(actual, shown, unit) EXPECT_NEAR(actual, shown, (unit) / 2.0)

TEST(Daylit, WorkedYear) {
  auto y = std::make_unique<Year>();
  y->run(latitude_of(39, 45, 30), 365);
  const Solar& s = y->solar;
  EXPECT_SHOWN(s.H.raw(1), 9.24097, 1e-5);
  EXPECT_SHOWN(s.RA.raw(1), 13.9574, 1e-4);
  EXPECT_SHOWN(s.H.raw(172), 14.8206, 1e-4);
  EXPECT_SHOWN(s.RA.raw(172), 41.8750, 1e-4);
  EXPECT_SHOWN(s.H.raw(182), 14.7743, 1e-4);
  EXPECT_SHOWN(s.RA.raw(182), 41.6734, 1e-4);
  EXPECT_SHOWN(y->st.SUMH.unchecked(), 4379.997, 1e-3);
  EXPECT_SHOWN(s.PDAY.raw(172), 0.338371, 1e-6);
  // The shares add up to 100 apart from rounding; element 366 is not touched.
  double total = 0;
  for (int i = 1; i <= 365; ++i) total += s.PDAY.raw(i);
  EXPECT_NEAR(total, 100.0, 1e-3);
  EXPECT_EQ(s.H.raw(366), 0.0f);
  EXPECT_EQ(s.RA.raw(366), 0.0f);
}

TEST(Daylit, EquatorHasTwelveHourDays) {
  for (std::int32_t days : {365, 366}) {
    SCOPED_TRACE(days);
    auto y = std::make_unique<Year>();
    y->run(0.0f, days);
    EXPECT_EQ(y->st.OMEGA.unchecked(), 1.57079506f);
    EXPECT_EQ(y->st.SUMH.unchecked(), 12.0f * static_cast<float>(days));
    for (int i = 1; i <= days; ++i) {
      ASSERT_EQ(y->solar.H.raw(i), 12.0f) << "day " << i;
      ASSERT_EQ(y->solar.PDAY.raw(i), y->solar.PDAY.raw(1)) << "day " << i;
    }
    EXPECT_NEAR(y->solar.PDAY.raw(1), 100.0 / days, 1e-7);
    if (days == 365) {
      EXPECT_SHOWN(y->solar.RA.raw(1), 35.7363, 1e-4);
      EXPECT_SHOWN(y->solar.RA.raw(172), 33.3621, 1e-4);
    }
  }
}

TEST(Daylit, HemispheresMirrorTheSeasons) {
  auto north = std::make_unique<Year>();
  auto south = std::make_unique<Year>();
  north->run(45.0f, 365);
  south->run(-45.0f, 365);
  EXPECT_GT(north->solar.H.raw(172), 15.0f);
  EXPECT_LT(north->solar.H.raw(355), 9.0f);
  EXPECT_GT(south->solar.H.raw(355), 15.0f);
  EXPECT_LT(south->solar.H.raw(172), 9.0f);
  for (int i : {1, 80, 172, 266, 355})
    EXPECT_NEAR(north->solar.H.raw(i) + south->solar.H.raw(i), 24.0, 2e-4) << "day " << i;
}

TEST(Daylit, YearLengthMovesTheDeclinationOnly) {
  auto y = std::make_unique<Year>();
  y->run(39.7583351f, 366);
  const float h366 = y->solar.H.raw(366), ra366 = y->solar.RA.raw(366), p366 = y->solar.PDAY.raw(366);
  const float h100 = y->solar.H.raw(100);
  EXPECT_GT(h366, 0.0f);
  y->run(39.7583351f, 365);
  EXPECT_NE(y->solar.H.raw(100), h100);
  // A common year after a leap year leaves element 366 as the leap year left it.
  EXPECT_EQ(y->solar.H.raw(366), h366);
  EXPECT_EQ(y->solar.RA.raw(366), ra366);
  EXPECT_EQ(y->solar.PDAY.raw(366), p366);
}

// A year whose length and latitude an earlier call already had gets that
// call's results again: every element of the three tables and every local
// afterwards are those of working the year out, element 366 included (left
// from the call before), and a call with no day changes only SUMH and I.
TEST(Daylit, RepeatedArgumentsGiveWhatWorkingItOutGives) {
  const float north = 39.7583351f, south = -20.0f;
  const struct {
    float latitude;
    std::int32_t days;
  } calls[] = {{north, 365}, {north, 365}, {north, 366}, {north, 365}, {north, 366}, {north, 366},
               {south, 365}, {north, 365}, {north, 0},   {north, 366}, {south, 366}, {north, 365}};
  auto y = std::make_unique<Year>();
  for (const auto& c : calls) {
    const std::string what = std::to_string(c.latitude) + " " + std::to_string(c.days);
    if (c.days < 1) {
      const DaylitState before = y->st;
      const Solar tables = y->solar;
      y->run(c.latitude, c.days);
      EXPECT_EQ(y->st.SUMH.unchecked(), 0.0f);
      EXPECT_EQ(y->st.I.unchecked(), 1);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(y->st.OMEGA.unchecked()), std::bit_cast<std::uint32_t>(before.OMEGA.unchecked()));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(y->st.PHI.unchecked()), std::bit_cast<std::uint32_t>(before.PHI.unchecked()));
      for (int i = 1; i <= kDaysMax; ++i) EXPECT_EQ(y->solar.RA.raw(i), tables.RA.raw(i)) << i;
      continue;
    }
    auto fresh = std::make_unique<Year>();  // nothing kept: the statements run
    fresh->solar = y->solar;
    fresh->run(c.latitude, c.days);
    y->run(c.latitude, c.days);
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    for (int i = 1; i <= kDaysMax; ++i) {
      ASSERT_EQ(bits(y->solar.H.raw(i)), bits(fresh->solar.H.raw(i))) << what << " H " << i;
      ASSERT_EQ(bits(y->solar.RA.raw(i)), bits(fresh->solar.RA.raw(i))) << what << " RA " << i;
      ASSERT_EQ(bits(y->solar.PDAY.raw(i)), bits(fresh->solar.PDAY.raw(i))) << what << " PDAY " << i;
    }
    const DaylitState& a = y->st;
    const DaylitState& b = fresh->st;
    EXPECT_EQ(a.I.unchecked(), b.I.unchecked()) << what;
    for (const auto& [x, z] : {std::pair{a.SUMH.unchecked(), b.SUMH.unchecked()}, {a.PHI.unchecked(), b.PHI.unchecked()}, {a.DR.unchecked(), b.DR.unchecked()},
                               {a.DELTA.unchecked(), b.DELTA.unchecked()}, {a.A.unchecked(), b.A.unchecked()}, {a.OMEGA.unchecked(), b.OMEGA.unchecked()}, {a.B.unchecked(), b.B.unchecked()}})
      EXPECT_EQ(bits(x), bits(z)) << what;
  }
}

TEST(Daylit, LocalsAreMarkedAtTheFirstEntryOnly) {
  auto y = std::make_unique<Year>();
  y->run(39.7583351f, 0);  // no pass: the marked locals stay as marked
  EXPECT_TRUE(rt::is_undefined(y->st.PHI.unchecked()));
  EXPECT_TRUE(rt::is_undefined(y->st.OMEGA.unchecked()));
  EXPECT_EQ(y->st.SUMH.unchecked(), 0.0f);
  y->run(39.7583351f, 365);
  const float last_omega = y->st.OMEGA.unchecked();
  y->run(39.7583351f, 0);  // later entries keep the previous call's values
  EXPECT_EQ(y->st.OMEGA.unchecked(), last_omega);
  EXPECT_FALSE(rt::is_undefined(y->st.PHI.unchecked()));
}

// FAO-56 Example 8: 20°S on 3 September (day 246), Ra = 32.2 MJ m⁻² day⁻¹.
// The rounder π and 37.586 of the program stay well within 0.5 %.
TEST(Daylit, AgreesWithFao56Example8) {
  auto y = std::make_unique<Year>();
  y->run(-20.0f, 365);
  EXPECT_NEAR(y->solar.RA.raw(246), 32.2, 32.2 * 0.005);
}

// Faults inside DAYLIT: message, the location in _daylit_, the caller line.
struct DaylitFault {
  const char* what;
  float latitude;
  std::int32_t days;
  std::int32_t fault_day;  // the day I at the fault
  std::string message;     // empty: the negative root of the fault day
  int line;
  int status;
};

void PrintTo(const DaylitFault& f, std::ostream* os) { *os << f.what; }

class DaylitFaults : public ::testing::TestWithParam<DaylitFault> {};

TEST_P(DaylitFaults, EndInsideDaylit) {
  const DaylitFault& f = GetParam();
  auto y = std::make_unique<Year>();
  test::Capture cap;
  EXPECT_EQ(cap.run([&] { y->run(f.latitude, f.days); }), f.status);
  std::string message = f.message;
  if (message.empty()) {
    // The value shown is 1 − A×A of the day, A being that day's value.
    const float A = y->st.A.unchecked();
    std::string value = rt::value_insert(sgl(1.0 - dbl(A) * dbl(A)));
    for (char& c : value) c = c == 'E' ? 'e' : c;
    message = "In SQRT(x), x.lt.0.0 (x=" + value + ").";
    EXPECT_EQ(value[0], '-');
  }
  EXPECT_EQ(test::line_of(cap.err, 0), message);
  EXPECT_EQ(test::line_of(cap.err, 1), " Error occurs at or near line " + std::to_string(f.line) + " of _daylit_  ");
  EXPECT_EQ(test::line_of(cap.err, 2), " Called from or near line 77 of _MAIN__   ");
  if (f.fault_day > 0) {
    EXPECT_EQ(y->st.I.unchecked(), f.fault_day);
    // Days before the fault are in the tables; the failing day is not.
    if (f.fault_day > 1) {
      EXPECT_GT(y->solar.RA.raw(f.fault_day - 1), 0.0f);
    }
    if (f.fault_day <= kDaysMax) {
      EXPECT_EQ(y->solar.H.raw(f.fault_day), 0.0f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Daylit, DaylitFaults,
    ::testing::Values(
        // Beyond a polar circle the sunset-angle root fails on the first day without a sunset.
        DaylitFault{"north_66_6", 66.6f, 365, 169, "", 210, rt::kError},
        DaylitFault{"north_67", 67.0f, 365, 1, "", 210, rt::kError},
        DaylitFault{"north_70", 70.0f, 366, 1, "", 210, rt::kError},
        DaylitFault{"south_67", -67.0f, 365, 1, "", 210, rt::kError},
        DaylitFault{"south_70", -70.0f, 365, 1, "", 210, rt::kError},
        // The day tables hold 366 days.
        DaylitFault{"day_367", 0.0f, 367, 367,
                    "The subscript or substring H is out of the specified range (reference value: 367, "
                    "specification value: 1:366).",
                    211, rt::kWarning},
        // Arguments holding the undefined mark.
        DaylitFault{"ndyr_undefined", 0.0f, rt::kUndefinedInteger, 0,
                    "The variable (NDYR) has an undefined value.", 205, rt::kWarning},
        DaylitFault{"xltd_undefined", std::bit_cast<float>(rt::kUndefinedRealBits), 365, 0,
                    "The variable (XLTD) has an undefined value.", 206, rt::kWarning}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace hgrvet::et
