// Format specifications and formatted records: the texts a format accepts and
// refuses, the records a WRITE lays out (groups, repeats, reversion, pending X,
// the high-water mark), the fields a READ takes apart, and both statements
// over units with their diagnostics.
#include "runtime/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/io.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "support/capture.h"

namespace hgrvet::rt {
namespace {

// The first line a run writes to standard error when f ends it as an internal
// error (status 16), or a note saying how it ended otherwise.
std::string internal_error_of(const std::function<void()>& f) {
  test::Capture cap;
  const int status = cap.run(f);
  if (status != kInternalErrorStatus) return "ended with status " + std::to_string(status);
  if (cap.err.find("\nProgram Completed\nPress Enter to Continue.\n") == std::string::npos) return "no closing lines";
  return cap.err.substr(0, cap.err.find('\n'));
}

bool starts_with(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

// ---------------------------------------------------------------- the texts

TEST(FormatText, MalformedTextsAreRefused) {
  const char* const bad[] = {
      "",           "I4",        "(I4",       "(I4))",     "(I4)x",     "(I4,)",     "(,I4)",
      "(I4,,I5)",   "(I4 I5)",   "(I4X)",     "(I0)",      "(I256)",    "(F7)",      "(F7.)",
      "(F0.0)",     "(F256.2)",  "(F7.256)",  "(A0)",      "(A65536)",  "(A)",       "(X)",
      "(0X)",       "(0I4)",     "(2\"ab\")", "(\"abc)",   "('abc\")",  "(Q4)",      "(3)",
      "(3,I4)",     "(())",      "(2())",     "(I4,(I2,))", "(2(I2)3(I3))",
  };
  for (const char* text : bad)
    EXPECT_PRED2(starts_with, internal_error_of([&] { Format::parse(text); }),
                 "hgrvet: internal error: malformed format " + std::string(text) + ": ");
  EXPECT_EQ(internal_error_of([] { Format::parse("(I4,,I5)"); }),
            "hgrvet: internal error: malformed format (I4,,I5): misplaced \",\" (column 5)");
  const std::string deepest = std::string(Format::kMaxDepth, '(') + "I1" + std::string(Format::kMaxDepth, ')');
  EXPECT_NO_THROW(Format::parse("(" + deepest + ")"));
  EXPECT_PRED2(starts_with, internal_error_of([&] { Format::parse("((" + deepest + "))"); }),
               "hgrvet: internal error: malformed format ((((");
}

// The formats of the file statements and other well-formed texts; the console
// texts are the dialogue's own (tests/run/dialogue_test.cpp). Each is checked
// by the compiler here too, as every format text of the program is.
constexpr FormatText kAccepted[] = {
    "(I4,I5,2I4,2F7.3,F6.2)", "(A28 / 3I2)", "(A28)", "(12F6.3)", "()", "(i4, f7.3, a2)", "(2(I1,3(I2)),//,'x')",
};

TEST(FormatText, WellFormedTextsAreAccepted) {
  for (const FormatText& text : kAccepted) {
    test::Capture cap;
    EXPECT_EQ(cap.run([&] { const Format f{text}; EXPECT_NE(f.size(), 0u); }), -1) << text.text();
    EXPECT_EQ(cap.run([&] { Format::parse(text.text()); }), -1) << text.text();
  }
}

// ------------------------------------------------------------------- output

class Records final : public RecordSink {
 public:
  void put(std::string_view r) override { all.emplace_back(r); }
  std::vector<std::string> all;
};

std::vector<std::string> write_records(const char* fmt, const std::vector<OutItem>& items) {
  Records r;
  format_write(Format::parse(fmt), items.data(), items.size(), r);
  return r.all;
}

template <std::size_t N>
Chars<N> chars(std::string_view v) {
  Chars<N> c;
  c.assign(v);
  return c;
}

using Lines = std::vector<std::string>;

TEST(WriteRecords, ItemlessFormatsAndPaddedNames) {
  const Chars<28> name = chars<28>("FORT COLLINS, CO  CSU");
  const Chars<80> file = chars<80>("output.txt");
  EXPECT_EQ(write_records("(I5,6X,A28)", {out(3), out(name)}),
            Lines{"    3      FORT COLLINS, CO  CSU       "});
  EXPECT_EQ(write_records(R"((/" ENTER the OUTPUT FILE. "/))", {}), (Lines{"", " ENTER the OUTPUT FILE. ", ""}));
  EXPECT_EQ(write_records(R"((" The Output file is:  " / 3X, A80 / / " The program is running." / /))", {out(file)}),
            (Lines{" The Output file is:  ", "   " + std::string(file.view()), "", " The program is running.", "", ""}));
}

TEST(WriteRecords, CoefficientLineIsOneRecordOf72) {
  std::vector<OutItem> items;
  const float coef[12] = {1.0f, 0.9995f, 1.1f, 1.25f, 0.875f, 1.0625f, 1.3f, 1.21f, 0.95f, 100.0f, -10.0f, -9.9994f};
  for (float c : coef) items.push_back(out(c));
  const Lines r = write_records("(12F6.3)", items);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], " 1.000 0.999 1.100 1.250 0.875 1.062 1.300 1.210 0.950************-9.999");
  EXPECT_EQ(r[0].size(), 72u);
}

TEST(WriteRecords, DailyLineOf37Columns) {
  struct Case {
    std::int32_t year, doy, month, day;
    float eto, etr, pcp;
    const char* want;
  };
  const Case cases[] = {
      {1991, 182, 7, 1, 0.262163f, 0.314595f, 0.125f, "1991  182   7   1  0.262  0.315  0.12"},
      {1991, 1, 1, 1, 0.0f, 0.0f, 0.625f, "1991    1   1   1  0.000  0.000  0.62"},
      {1992, 366, 12, 31, 0.05f, 0.06f, 0.875f, "1992  366  12  31  0.050  0.060  0.88"},
      {1992, 60, 2, 29, -0.0004f, 0.0f, 0.015f, "1992   60   2  29  0.000  0.000  0.02"},
      {10000, 1, 1, 1, 0.1f, 0.1f, 0.0f, "****    1   1   1  0.100  0.100  0.00"},
  };
  for (const Case& c : cases) {
    const Lines r = write_records("(I4,I5,2I4,2F7.3,F6.2)", {out(c.year), out(c.doy), out(c.month), out(c.day),
                                                            out(c.eto), out(c.etr), out(c.pcp)});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], c.want);
    EXPECT_EQ(r[0].size(), 37u);
  }
}

TEST(WriteRecords, GroupsRepeatsAndReversion) {
  struct Case {
    const char* fmt;
    std::vector<std::int32_t> items;
    Lines want;
  };
  const Case cases[] = {
      // No group: the walk reverts to the start, one record per pass.
      {"(I3)", {1, 2, 3}, {"  1", "  2", "  3"}},
      {"(2I2)", {1, 2, 3}, {" 1 2", " 3"}},
      {R"((2I2,"x"))", {1}, {" 1"}},  // the end stops at the second turn of 2I2
      {R"((2I2,"x"))", {1, 2}, {" 1 2x"}},
      // Reversion to the level-1 group with its repeat count; the end of the
      // statement stops at the next data descriptor inside the group.
      {R"((I1, 2(I2,"x")))", {1, 2, 3, 4, 5, 6, 7}, {"1 2x 3x", " 4x 5x", " 6x 7x"}},
      {R"((I1, 2(I2,"x")))", {1, 2, 3, 4, 5, 6}, {"1 2x 3x", " 4x 5x", " 6x"}},
      // The last level-1 group, not a nested one and not the first.
      {"(I1,(I1,(I1)),I1)", {1, 2, 3, 4, 5, 6}, {"1234", "56"}},
      {"(I1,2(I1),3(I1))", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {"123456", "789"}},
      // Nested repeats expand in order.
      {"(2(I1,2(I2)))", {1, 2, 3, 4, 5, 6}, {"1 2 34 5 6"}},
      // "/" with a repeat count, and a format that ends with "/".
      {R"((I1,2/I1/))", {1, 2}, {"1", "", "2", ""}},
      {"(I1,/)", {1, 2}, {"1", "", "2", ""}},
  };
  for (const Case& c : cases) {
    std::vector<OutItem> items;
    for (std::int32_t v : c.items) items.push_back(out(v));
    EXPECT_EQ(write_records(c.fmt, items), c.want) << c.fmt;
  }
}

TEST(WriteRecords, PendingMovesAndTheHighWaterMark) {
  const Chars<5> padded = chars<5>("ab");
  const Chars<3> abc = chars<3>("abc");
  struct Case {
    const char* fmt;
    std::vector<OutItem> items;
    Lines want;
  };
  const Case cases[] = {
      {"(I2,3X)", {out(5)}, {" 5"}},                     // an X at the end does not lengthen the record
      {R"(("a",2X,"b"))", {}, {"a  b"}},                 // realised by the next literal
      {R"((1X,1X,"a"))", {}, {"  a"}},                   // moves add up
      {R"(("ab",2X/"c"))", {}, {"ab", "c"}},             // "/" drops the move
      {R"(("a"/2X"b"))", {}, {"a", "  b"}},              // a move at the start of a record
      {"(I1,2X)", {out(1), out(2)}, {"1", "2"}},         // reversion drops it too
      {"(A5)", {out(padded)}, {"ab   "}},                // written trailing blanks count
      {R"(("x   "))", {}, {"x   "}},
      {"(A2)", {out(abc)}, {"ab"}},                      // Aw with w < n
      {"(A5)", {out(abc)}, {"  abc"}},                   // and w > n
  };
  for (const Case& c : cases) EXPECT_EQ(write_records(c.fmt, c.items), c.want) << c.fmt;
}

TEST(WriteRecords, StatementsWithoutItems) {
  EXPECT_EQ(write_records(R"(("abc"))", {}), Lines{"abc"});
  EXPECT_EQ(write_records("(/)", {}), (Lines{"", ""}));
  EXPECT_EQ(write_records("(2/)", {}), (Lines{"", "", ""}));
  EXPECT_EQ(write_records("()", {}), Lines{""});
  EXPECT_EQ(write_records(R"(("say ""hi"""))", {}), Lines{"say \"hi\""});  // a doubled quote is one
  EXPECT_EQ(write_records("('it''s', \"\")", {}), Lines{"it's"});
  EXPECT_EQ(write_records(R"((" THIS PROGRAM" / "  the 1985 " "Coefficient."))", {}),
            (Lines{" THIS PROGRAM", "  the 1985 Coefficient."}));
}

TEST(WriteRecords, LongRecordsGrowTheBuffer) {
  const std::string a(300, 'a'), b(200, 'b');
  const Chars<300> ca = chars<300>(a);
  const Chars<200> cb = chars<200>(b);
  EXPECT_EQ(write_records("(A300,100X,3A200)", {out(ca), out(cb), out(cb), out(cb)}),
            Lines{a + std::string(100, ' ') + b + b + b});
  EXPECT_EQ(write_records("(A300/A200)", {out(ca), out(cb)}), (Lines{a, b}));
}

TEST(WriteRecords, ProgrammingErrorsAreInternalErrors) {
  const std::string head = "hgrvet: internal error: format ";
  EXPECT_EQ(internal_error_of([] { write_records("(I4)", {out(1.5f)}); }),  // Iw with a REAL
            head + "(I4): Iw paired with an item of type REAL");
  EXPECT_EQ(internal_error_of([] { write_records("(F7.3)", {out(1)}); }),  // Fw.d with an INTEGER
            head + "(F7.3): Fw.d paired with an item of type INTEGER");
  EXPECT_EQ(internal_error_of([] { write_records(R"(("abc"))", {out(1)}); }),  // an item and no descriptor
            head + "(\"abc\") has no data descriptor for the items left over at its end");
  EXPECT_EQ(internal_error_of([] { write_records(R"((I1,("x")))", {out(1), out(2)}); }),  // none after reversion
            head + "(I1,(\"x\")) has no data descriptor for the items left over at its end");
}

// -------------------------------------------------------------------- input

struct BadCharacter {
  std::string record;
  int column;
};
struct OutOfRange {
  std::string digits;
};

class Lines_ final : public RecordSource {
 public:
  explicit Lines_(Lines lines) : lines_(std::move(lines)) {}
  std::string_view next() override {
    if (taken_ == lines_.size()) throw std::out_of_range("no record left");
    return lines_[taken_++];
  }
  [[noreturn]] void invalid_character(std::string_view record, int column) override {
    throw BadCharacter{std::string(record), column};
  }
  [[noreturn]] void integer_range(std::string_view digits) override { throw OutOfRange{std::string(digits)}; }
  std::size_t taken() const { return taken_; }

 private:
  Lines lines_;
  std::size_t taken_ = 0;
};

TEST(ReadRecords, TheHeaderOfTheDailyFile) {
  struct Case {
    Lines lines;
    std::string name;
    std::int32_t deg, min, sec;
  };
  const Case cases[] = {
      {{"FORT COLLINS, CO  CSU", "394530"}, "FORT COLLINS, CO  CSU       ", 39, 45, 30},
      {{"", "40"}, std::string(28, ' '), 40, 0, 0},                     // empty line, short line
      {{"A NAME LONGER THAN TWENTY-EIGHT COLUMNS", "-53000"}, "A NAME LONGER THAN TWENTY-EI", -5, 30, 0},
      {{"x", " 5 5+0"}, "x" + std::string(27, ' '), 5, 5, 0},           // blanks ignored, + skipped
  };
  for (const Case& c : cases) {
    Chars<28> name;
    std::int32_t llat[3] = {-7, -7, -7};
    const Item items[] = {item(name), item(llat[0]), item(llat[1]), item(llat[2])};
    Lines_ src(c.lines);
    format_read(Format{"(A28 / 3I2)"}, items, 4, src);
    EXPECT_EQ(std::string(name.view()), c.name);
    EXPECT_EQ(llat[0], c.deg);
    EXPECT_EQ(llat[1], c.min);
    EXPECT_EQ(llat[2], c.sec);
    EXPECT_EQ(src.taken(), 2u);
  }
}

TEST(ReadRecords, FieldsAndRecords) {
  {  // Aw with w >= n takes the last n characters of the field; w < n pads.
    Chars<3> a;
    Chars<4> b;
    const Item items[] = {item(a), item(b)};
    Lines_ src({"abcdefg"});
    format_read(Format{"(A5,A2)"}, items, 2, src);
    EXPECT_EQ(std::string(a.view()), "cde");
    EXPECT_EQ(std::string(b.view()), "fg  ");
    Lines_ empty({"abc"});
    format_read(Format{"(3X,A5,A2)"}, items, 2, empty);  // both fields beyond the record
    EXPECT_EQ(std::string(a.view()), "   ");
    EXPECT_EQ(std::string(b.view()), "    ");
  }
  {  // nX moves the position; a field past the end of the record is blank.
    std::int32_t v[3] = {-7, -7, -7};
    const Item items[] = {item(v[0]), item(v[1]), item(v[2])};
    Lines_ src({"ab12 7"});
    format_read(Format{"(2X,I2,I2,I3)"}, items, 3, src);
    EXPECT_EQ(v[0], 12);
    EXPECT_EQ(v[1], 7);
    EXPECT_EQ(v[2], 0);
  }
  {  // Reversion reads the next record; so does a "/" after the last item.
    std::int32_t v[3] = {-7, -7, -7};
    const Item items[] = {item(v[0]), item(v[1]), item(v[2])};
    Lines_ src({"1", "2", "3", "4", "5"});
    format_read(Format{"(I1)"}, items, 3, src);
    EXPECT_EQ(v[2], 3);
    EXPECT_EQ(src.taken(), 3u);
    Lines_ src2({"1", "2", "3"});
    format_read(Format{"(I1/)"}, items, 1, src2);
    EXPECT_EQ(src2.taken(), 2u);
  }
}

TEST(ReadRecords, InvalidCharacterAndRange) {
  std::int32_t v[2] = {-7, -7};
  const Item items[] = {item(v[0]), item(v[1])};
  try {
    Lines_ src({"4a"});
    format_read(Format{"(I2)"}, items, 1, src);
    ADD_FAILURE() << "no diagnostic";
  } catch (const BadCharacter& e) {
    EXPECT_EQ(e.record, "4a");
    EXPECT_EQ(e.column, 2);
  }
  {  // only the fields of the items are converted
    Lines_ src({"12 4.5"});
    EXPECT_NO_THROW(format_read(Format{"(I2,1X,I3)"}, items, 1, src));
    EXPECT_EQ(v[0], 12);
  }
  try {  // the column counts from the start of the record
    Lines_ src({"12 4.5"});
    format_read(Format{"(I2,1X,I3)"}, items, 2, src);
    ADD_FAILURE() << "no diagnostic";
  } catch (const BadCharacter& e) {
    EXPECT_EQ(e.column, 5);
  }
  try {
    Lines_ src({" -2147483649 "});
    format_read(Format{"(I13)"}, items + 1, 1, src);
    ADD_FAILURE() << "no diagnostic";
  } catch (const OutOfRange& e) {
    EXPECT_EQ(e.digits, "-2147483649");
  }
  EXPECT_EQ(v[1], -7);  // a failed field stores nothing
}

// ---------------------------------------------------------------- over units

using test::Capture;
using test::read_file;
using test::TempDir;

const Site kSite{ProgUnit::Main, 77};

TEST(FormattedUnits, WriteToAFileWithCrLf) {
  TempDir dir;
  Capture cap;
  const std::string path = dir.file("out.txt");
  ASSERT_EQ(cap.run([&] {
    units().open(15, path, kSite);
    write(15, kSite, Format{"(A28)"}, chars<28>("STATION"));
    write(15, kSite, Format{"(I4,I5,2I4,2F7.3,F6.2)"}, 1991, 1, 1, 1, 0.25f, 0.3f, 0.0f);
    platform::SysError err;
    ASSERT_TRUE(units().get(15).close(&err));
  }),
            -1);
  EXPECT_EQ(read_file(path), "STATION                     \r\n1991    1   1   1  0.250  0.300  0.00\r\n");
}

TEST(FormattedUnits, ConsoleRecordsUseCarriageControl) {
  Capture cap;
  ASSERT_EQ(cap.run([] { write(kOutputUnit, kSite, Format{R"((" THIS PROGRAM" / / "  the 1985"))"}); }), -1);
  EXPECT_EQ(cap.out, "THIS PROGRAM\n\n the 1985");
}

TEST(FormattedUnits, ReadHeaderAndItsDiagnostics) {
  {
    Capture cap;
    units().open_memory(1, "STATION NAME\r\n394530\r\n1500.0 1991 1992\r\n");
    Chars<28> name;
    std::int32_t llat[3];
    const Item items[] = {item(name), item(llat[0]), item(llat[1]), item(llat[2])};
    ASSERT_EQ(cap.run([&] { read_formatted(1, kSite, Format{"(A28/3I2)"}, items, 4); }), -1);
    EXPECT_EQ(name.trimmed(), "STATION NAME");
    EXPECT_EQ(llat[1], 45);
    std::string_view next;
    ASSERT_TRUE(units().get(1).try_read_record(&next, kSite));
    EXPECT_EQ(next, "1500.0 1991 1992");  // the next READ starts on the following record
  }
  struct Case {
    const char* bytes;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {"NAME\n4a\n", 4,
       "Invalid decimal character a was detected (unit= 1).\n"
       "(the relative position causing an error in a record = 2)\n"
       "4a\n"
       " ?\n"
       " Error occurs at or near line 77 of _MAIN__   \n"},
      {"NAME\n4A\n", 4,
       "Invalid decimal character a was detected (unit= 1).\n"
       "(the relative position causing an error in a record = 2)\n"
       "4A\n"
       " ?\n"
       " Error occurs at or near line 77 of _MAIN__   \n"},
      {"NAME\n", 12,
       "An endfile record was detected in a READ statement (unit= 1).\n"
       " Error occurs at or near line 77 of _MAIN__   \n"},
  };
  for (const Case& c : cases) {
    Capture cap;
    units().open_memory(1, c.bytes);
    Chars<28> name;
    std::int32_t llat[3];
    const Item items[] = {item(name), item(llat[0]), item(llat[1]), item(llat[2])};
    EXPECT_EQ(cap.run([&] { read_formatted(1, kSite, Format{"(A28/3I2)"}, items, 4); }), c.status) << c.bytes;
    EXPECT_EQ(cap.err.substr(0, cap.err.find("Program Completed")), c.err) << c.bytes;
  }
  {
    Capture cap;
    units().open_memory(1, "99999999999\n");
    std::int32_t v;
    const Item items[] = {item(v)};
    EXPECT_EQ(cap.run([&] { read_formatted(1, kSite, Format{"(I12)"}, items, 1); }), 8);
    EXPECT_EQ(cap.err.substr(0, cap.err.find('\n')),
              "Integer(kind=1), integer(kind=2) or integer(kind=4) number (99999999999)is out of range (unit= 1).");
  }
}

}  // namespace
}  // namespace hgrvet::rt
