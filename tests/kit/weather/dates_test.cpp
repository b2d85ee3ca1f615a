// The date readers: the ISO fast path held against the compiled form walked
// step by step, the forms' widths and checks, and three-column dates, all in
// hgrvet's calendar (29 February in every year divisible by 4).
#include "kit/weather/dates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace hgrvet::kit {
namespace {

// Month lengths written out here, not taken from the calendar under test.
int month_days(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && year % 4 == 0 ? 29 : kDays[month - 1];
}

std::string iso_text(int y, int m, int d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

// Both readers on one cell: the fast path reads exactly the ten-character
// cells the walked form reads, as the same date.
void expect_same_reading(const DateForm& iso, const std::string& cell) {
  Date fast{-7, -7, -7}, walked{-7, -7, -7};
  const bool f = parse_iso_date(cell, &fast);
  const bool w = cell.size() == 10 && iso.read(cell, &walked);
  ASSERT_EQ(f, w) << '"' << cell << '"';
  if (f) {
    EXPECT_EQ(fast, walked) << '"' << cell << '"';
  }
}

TEST(DatesTest, IsoFastPathReadsEveryDayOf1600To2400AsTheWalkedForm) {
  const DateForm iso("%Y-%m-%d");
  ASSERT_TRUE(iso.iso());
  int days = 0;
  for (int y = 1600; y <= 2400; ++y)
    for (int m = 0; m <= 13; ++m)
      for (int d = 0; d <= 32; ++d) {
        const std::string cell = iso_text(y, m, d);
        const bool exists = m >= 1 && m <= 12 && d >= 1 && d <= month_days(y, m);
        Date fast, walked;
        ASSERT_EQ(parse_iso_date(cell, &fast), exists) << cell;
        ASSERT_EQ(iso.read(cell, &walked), exists) << cell;
        if (!exists) continue;
        ++days;
        ASSERT_EQ(fast, (Date{y, m, d})) << cell;
        ASSERT_EQ(walked, (Date{y, m, d})) << cell;
      }
  // 801 years, 201 of them with 366 days (every fourth, centuries included).
  EXPECT_EQ(days, 801 * 365 + 201);
}

TEST(DatesTest, IsoFastPathAgreesWithTheWalkedFormOnMalformedTexts) {
  const DateForm iso("%Y-%m-%d");
  for (const char* cell : {"",           "2019-01-0",   "2019-01-011", "0000-01-01", "2019-1-01",
                           "2019-01-1",  "2019-01-01 ", " 2019-01-01", "2019/01/01", "2019-0a-01",
                           "+019-01-01", "2019--1-01",  "20190-1-01",  "2019-00-10", "2019-13-10",
                           "2019-02-29", "2020-02-29",  "1900-02-29",  "2019-04-31", "9999-12-31",
                           "0001-01-01", "2019-01-00"})
    expect_same_reading(iso, cell);
  // Random texts near the form: digits, dashes and a few other characters at
  // every place, of every length 0..12, and valid dates with one character
  // changed.
  std::mt19937 rng(20270103);
  const std::string alphabet = "0123456789--/ .x";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int n = 0; n < 200000; ++n) {
    std::string cell;
    if (n % 2 == 0) {
      const std::size_t size = static_cast<std::size_t>(n / 2 % 13);
      for (std::size_t k = 0; k < size; ++k) cell += alphabet[pick(rng)];
    } else {
      cell = iso_text(static_cast<int>(rng() % 3000), static_cast<int>(rng() % 14), static_cast<int>(rng() % 33));
      cell[rng() % 10] = alphabet[pick(rng)];
    }
    expect_same_reading(iso, cell);
  }
}

TEST(DatesTest, FormsReadTheirWidths) {
  struct Case {
    const char* form;
    const char* cell;
    bool ok;
    Date date;
  } const cases[] = {
      {"%m/%d/%Y", "1/2/2019", true, {2019, 1, 2}},  // followed by a literal: 1 or 2 digits
      {"%m/%d/%Y", "12/31/2019", true, {2019, 12, 31}},
      {"%m/%d/%Y", "123/1/2019", false, {}},  // three digits for a month
      {"%m/%d/%Y", "1/2/19", false, {}},      // %Y takes four
      {"%d.%m.%Y", "31.04.2019", false, {}},  // April has 30 days
      {"%d.%m.%Y", "29.02.1900", true, {1900, 2, 29}},
      {"%Y%m%d", "20190102", true, {2019, 1, 2}},  // followed by a field: full width
      {"%Y%m%d", "2019012", true, {2019, 1, 2}},   // the last field is followed by the end
      {"%Y%m%d", "201912", false, {}},
      {"%Y-%m-%d", "2019-1-1", true, {2019, 1, 1}},  // the walked ISO form takes short fields
      {"%Y-%m-%d", "2019-01-01x", false, {}},        // text left over
      {"%Y-%j", "2019-60", true, {2019, 3, 1}},
      {"%Y-%j", "1900-060", true, {1900, 2, 29}},
      {"%Y-%j", "2019-365", true, {2019, 12, 31}},
      {"%Y-%j", "2019-366", false, {}},
      {"%Y-%j", "2100-366", true, {2100, 12, 31}},
      {"%Y-%j", "2019-000", false, {}},
      {"%Y-%j", "2019-1000", false, {}},
      {"%Y %q", "2019 1", false, {}},                    // an unknown field reads nothing
      {"%Y-%m-%d%", "2019-01-02%", true, {2019, 1, 2}},  // a trailing % is a literal
  };
  for (const Case& c : cases) {
    Date d{-7, -7, -7};
    EXPECT_EQ(DateForm(c.form).read(c.cell, &d), c.ok) << c.form << " " << c.cell;
    if (c.ok) {
      EXPECT_EQ(d, c.date) << c.form << " " << c.cell;
    }
  }
}

TEST(DatesTest, FormsAreCheckedOnce) {
  struct Case {
    const char* form;
    DateForm::Check check;
  } const cases[] = {
      {"%Y-%m-%d", DateForm::Check::Ok},
      {"%d.%m.%Y", DateForm::Check::Ok},
      {"%Y-%j", DateForm::Check::Ok},
      {"%Y%m%d", DateForm::Check::Ok},
      {"%Y-%m", DateForm::Check::Incomplete},
      {"%m/%d", DateForm::Check::Incomplete},
      {"%Y-%j-%m-%d", DateForm::Check::Incomplete},
      {"", DateForm::Check::Incomplete},
      {"%Y-%b-%d", DateForm::Check::UnknownField},
      {"%Y-%m-%d%", DateForm::Check::UnknownField},
      {"%Y%%m%d", DateForm::Check::UnknownField},
      {"%Y-%m", DateForm::Check::Incomplete},
  };
  for (const Case& c : cases) EXPECT_EQ(DateForm(c.form).check(), c.check) << c.form;
}

TEST(DatesTest, ThreeColumnDatesReadTheirParts) {
  struct Case {
    const char *y, *m, *d;
    bool ok;
    Date date;
  } const cases[] = {
      {"2019", "2", "3", true, {2019, 2, 3}},
      {"2019", "02", "03", true, {2019, 2, 3}},
      {"1900", "2", "29", true, {1900, 2, 29}},
      {"2019", "2", "29", false, {}},
      {"19", "1", "1", false, {}},
      {"02019", "1", "1", false, {}},
      {"2019", "001", "1", false, {}},
      {"2019", "1", "031", false, {}},
      {"2019", " 1", "1", false, {}},
      {"2019", "", "1", false, {}},
      {"2019", "1", "", false, {}},
      {"0000", "1", "1", false, {}},
      {"2019", "13", "1", false, {}},
      {"2019", "0", "1", false, {}},
      {"2019", "1", "0", false, {}},
      {"2019", "+1", "1", false, {}},
  };
  for (const Case& c : cases) {
    Date d{-7, -7, -7};
    EXPECT_EQ(date_from_parts(c.y, c.m, c.d, &d), c.ok) << c.y << " " << c.m << " " << c.d;
    if (c.ok) {
      EXPECT_EQ(d, c.date) << c.y << " " << c.m << " " << c.d;
    }
  }
}

}  // namespace
}  // namespace hgrvet::kit
