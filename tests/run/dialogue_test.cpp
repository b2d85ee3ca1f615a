// The console texts T1 to T8 as the program writes them: each of the program's
// own formats (dialogue::*()) walked with its items, record by record, against
// the lines the dialogue is made of.
#include "run/dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/chars.h"
#include "runtime/io.h"

namespace hgrvet::run {
namespace {

using Lines = std::vector<std::string>;

// Copies each record into a string of its own, so the lines stay valid after the writer that
// passed the views has finished.
class Records final : public rt::RecordSink {
 public:
  void put(std::string_view r) override { all.emplace_back(r); }
  Lines all;
};

// Walks one format over the items in the order given and returns what it put. An empty string in
// the result is a record without characters, so blank lines are compared as well.
Lines records(const rt::Format& fmt, const std::vector<rt::OutItem>& items = {}) {
  Records r;
  rt::format_write(fmt, items.data(), items.size(), r);
  return r.all;
}

// Makes a character item of fixed length N. The expected lines below rely on a shorter text being
// filled up with blanks: the 21 characters of the first station description are written as 28.
template <std::size_t N>
rt::Chars<N> chars(std::string_view v) {
  rt::Chars<N> c;
  c.assign(v);
  return c;
}

TEST(Dialogue, TextsWithoutItems) {
  // The texts are compared with their leading blank in place, as the format writes them; it is the
  // console unit that leaves out the first column later.
  EXPECT_EQ(records(dialogue::intro()), (Lines{" THIS PROGRAM CALCULATES ETrs and ETos using",
                                                "  the 1985 HARGREAVES times a calibrated Monthly Coefficient.",
                                                "  The coefficients were determined using the ASCE",
                                                "  Standardized Reference ET Equation, (daily) ",
                                                "  at the following locations",
                                                "",
                                                " Sta. No.   Description:",
                                                ""}));
  EXPECT_EQ(records(dialogue::station_prompt()), (Lines{"", "  ENTER the Station No.: ", ""}));
  EXPECT_EQ(records(dialogue::input_prompt()), (Lines{" The INPUT file is a file with daily precipitation,",
                                                       "  maximum, minimum, average & 5-day average temperature ",
                                                       "", "  ENTER the INPUT file name.", ""}));
  EXPECT_EQ(records(dialogue::output_prompt()), (Lines{"", " ENTER the OUTPUT FILE. ", ""}));
}

TEST(Dialogue, StationLineOf39Columns) {
  struct Case {
    std::int32_t number;
    const char* description;
    const char* line;
  };
  const Case cases[] = {
      {3, "FORT COLLINS, CO  CSU", "    3      FORT COLLINS, CO  CSU       "},
      {15, "TWENTY-EIGHT CHARACTERS LONG", "   15      TWENTY-EIGHT CHARACTERS LONG"},
  };
  for (const Case& c : cases) {
    // The chars<28> temporary lives until this whole statement ends, so the item built from it is
    // good for the entire walk.
    const Lines r = records(dialogue::station_line(), {rt::out(c.number), rt::out(chars<28>(c.description))});
    // This has to stop the test, since r[0] below does not exist when no record was put.
    ASSERT_EQ(r.size(), 1u) << c.description;
    EXPECT_EQ(r[0], c.line);
    // 5 columns of number, 6 blanks and 28 of description make 39.
    EXPECT_EQ(r[0].size(), 39u);
  }
}

TEST(Dialogue, ConfirmationShowsAll80CharactersOfTheName) {
  const rt::Chars<80> file = chars<80>("output.txt");
  const Lines r = records(dialogue::confirmation(), {rt::out(file)});
  EXPECT_EQ(r, (Lines{" The Output file is:  ", "   output.txt" + std::string(70, ' '), "",
                      " The program is running.", "", ""}));
  // Three blanks and the untrimmed name: 10 characters of output.txt plus 70 of padding.
  EXPECT_EQ(r[1].size(), 83u);
}

TEST(Dialogue, ElevationAndStudyPeriod) {
  struct Case {
    float elev;
    std::int32_t begin, end;
    const char* elevation_line;
    const char* period_line;
  };
  // The elevation has 7 columns with one decimal and each year has 5. 100000.0 and -10000.0 both
  // need 8 columns, so the field is filled with asterisks. The year 100000 needs 6 and is starred
  // too, while -9999 just fits, its sign taking one column.
  const Case cases[] = {
      {1524.0f, 1991, 1992, "  Elevation =   1524.0", "  Study Period:   1991 TO  1992"},
      {1500.0f, 1990, 1991, "  Elevation =   1500.0", "  Study Period:   1990 TO  1991"},
      {100000.0f, 100000, -9999, "  Elevation =  *******", "  Study Period:  ***** TO -9999"},
      {-10000.0f, 1990, 1991, "  Elevation =  *******", "  Study Period:   1990 TO  1991"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(records(dialogue::period(), {rt::out(c.elev), rt::out(c.begin), rt::out(c.end)}),
              (Lines{"", c.elevation_line, c.period_line, ""}))
        << c.elev;
}

TEST(Dialogue, DayNumberMismatch) {
  // The items are two pairs of year and day, the calculated pair first and the input pair second.
  const Lines r = records(dialogue::mismatch(), {rt::out(1991), rt::out(32), rt::out(1991), rt::out(33)});
  EXPECT_EQ(r, (Lines{" The JULIAN DATES DO NOT MATCH,  i.e. calculated versus input data.",
                      " Calculated:  YEAR = 1991  DAY =   32 Input Data:  YEAR = 1991  DAY =   33"}));
  EXPECT_EQ(r[1].size(), 74u);
  // Year and day have 4 columns each: 10000 overflows into four asterisks, and -999 fills its
  // field exactly. Only the second record is compared, as the first has no items.
  EXPECT_EQ(records(dialogue::mismatch(), {rt::out(10000), rt::out(1), rt::out(1990), rt::out(-999)})[1],
            " Calculated:  YEAR = ****  DAY =    1 Input Data:  YEAR = 1990  DAY = -999");
}

}  // namespace
}  // namespace hgrvet::run
