// The printed lines of the diagnostics, the location lines and the exit status
// of each level.
#include "runtime/diagnostics.h"

#include <gtest/gtest.h>

#include "runtime/checks.h"
#include "runtime/startup.h"
#include "support/capture.h"

namespace hgrvet::rt {
namespace {

// One catalogue message with its inserts in the order of their places in the text, and the
// complete line expected from them.
struct LineCase {
  Msg msg;
  std::vector<Insert> inserts;
  const char* line;
};

// message_line() takes its inserts as a braced list, whose length is fixed where it is written, so
// each count needs a call of its own. A row may have at most three inserts: a fourth would be left
// out without notice.
std::string line_of(const LineCase& c) {
  switch (c.inserts.size()) {
    case 0: return message_line(c.msg, {});
    case 1: return message_line(c.msg, {c.inserts[0]});
    case 2: return message_line(c.msg, {c.inserts[0], c.inserts[1]});
    default: return message_line(c.msg, {c.inserts[0], c.inserts[1], c.inserts[2]});
  }
}

TEST(DiagnosticLines, EveryReachableDiagnosticPrintsItsLine) {
  // The rows also pin down letter case. The text inserts "A" and "1E39" are expected as "a" and
  // "1e39", while name inserts such as COEF and CreateFile keep their capitals. In the SystemError
  // rows the opening parenthesis is part of the first insert, so it is absent when that insert is
  // empty, whereas the closing one comes from the message itself.
  const LineCase cases[] = {
      {Msg::Subscript, {name_insert("COEF"), text_insert("1,16"), text_insert("1:12,1:15")},
       "The subscript or substring COEF is out of the specified range (reference value: 1,16, specification value: "
       "1:12,1:15)."},
      {Msg::Undefined, {name_insert("DATA1")}, "The variable (DATA1) has an undefined value."},
      {Msg::Undefined, {name_insert("COEF(3,16)")}, "The variable (COEF(3,16)) has an undefined value."},
      {Msg::EndOfFile, {text_insert(" 2")}, "An endfile record was detected in a READ statement (unit= 2)."},
      {Msg::SystemError,
       {text_insert("No such file or directory ("), name_insert("open, errno=2, "), text_insert(" 1")},
       "No such file or directory (open, errno=2, unit= 1)."},
      {Msg::SystemError,
       {text_insert("The system cannot find the path specified ("), name_insert("CreateFile, errno=3, "),
        text_insert(" 1")},
       "The system cannot find the path specified (CreateFile, errno=3, unit= 1)."},
      {Msg::SystemError, {text_insert(""), name_insert("CreateFile, errno=3, "), text_insert("15")},
       "CreateFile, errno=3, unit=15)."},
      {Msg::InvalidCharacter, {text_insert("A"), text_insert(" 5")},
       "Invalid decimal character a was detected (unit= 5)."},
      {Msg::IntegerRange, {text_insert("-2147483649"), text_insert(" 1")},
       "Integer(kind=1), integer(kind=2) or integer(kind=4) number (-2147483649)is out of range (unit= 1)."},
      {Msg::RealRange, {text_insert("1E39"), text_insert(" 2")}, "Real number (1e39)is out of range (unit= 2)."},
      {Msg::CharacterForNumber, {text_insert(" 5")},
       "A LIST-DIRECTED input data item for a non-character list item is a character constant (unit= 5)."},
      {Msg::ComplexConstant, {text_insert(" 1")},
       "An invalid complex constant was detected in LIST-DIRECTED or NAMELIST input data (unit= 1)."},
      {Msg::RepeatCount, {text_insert(" 1")},
       "The invalid REPEAT count was detected in LIST-DIRECTED or NAMELIST input data (unit= 1)."},
      {Msg::Directory, {text_insert("15")}, "An I/O statement cannot be executed for a directory (unit=15)."},
      {Msg::FileSpecifier, {text_insert(" 1")},
       "The value of the FILE specifier in an OPEN statement is invalid (unit= 1)."},
      {Msg::SqrtNegative, {text_insert("-0.555555630E+01")}, "In SQRT(x), x.lt.0.0 (x=-0.555555630e+01)."},
      {Msg::SinCosRange, {text_insert(" 0.823000000E+06")},
       "In SIN(x) or COS(x), ABS(x).ge.8.23e+05 (x= 0.823000000e+06)."},
      {Msg::AlreadyConnected, {text_insert("15")},
       "The file specified in the OPEN statement is already connected to another unit (unit=15)."},
      {Msg::InvalidOption, {}, "An invalid run-time option was detected."},
      {Msg::NoMemory, {text_insert(" 1")}, "Not enough memory to hold an input record (unit= 1)."},
  };
  // The message number is added to a failure because all rows share this one statement.
  for (const LineCase& c : cases) EXPECT_EQ(line_of(c), c.line) << static_cast<int>(c.msg);
}

TEST(DiagnosticLines, InsertsOfUnitsAndValues) {
  // A unit number is right-justified in two columns, which is why the printed lines read "unit= 1"
  // but "unit=15".
  EXPECT_EQ(unit_insert(0), " 0");
  EXPECT_EQ(unit_insert(9), " 9");
  EXPECT_EQ(unit_insert(15), "15");
  // Values print with nine digits after a leading "0.", so -5.5 becomes -0.55 times ten to the
  // first power. A positive value has a blank in the sign column, as the next line shows.
  EXPECT_EQ(value_insert(-5.5f), "-0.550000000E+01");
  EXPECT_EQ(value_insert(1e6f), " 0.100000000E+07");
  // The difference is -5.5555563 in single precision. Nine digits are enough to show its rounding,
  // so the last ones are 630 and not a further run of fives.
  EXPECT_EQ(value_insert(15.5555563f - 21.1111126f), "-0.555555630E+01");
}

TEST(DiagnosticLines, LocationLinesPadTheLinkName) {
  // The link name is padded to 10 columns: _MAIN__ gets three blanks and _daylit_ two. A place in
  // the main program has no caller, so there is one line only.
  EXPECT_EQ(location_lines(Site{ProgUnit::Main, 57}), " Error occurs at or near line 57 of _MAIN__   ");
  // The caller's line is kept by the run-time and not passed with the Site, so it must be set
  // before the lines for a subprogram are made.
  set_caller_line(110);
  EXPECT_EQ(location_lines(Site{ProgUnit::Daylit, 24}),
            " Error occurs at or near line 24 of _daylit_  \n Called from or near line 110 of _MAIN__   ");
}

TEST(DiagnosticLines, RecordDisplayPointsAtTheColumn) {
  // Columns count from 1. The x of "4x.0" is character 18 of the record, so 17 blanks come before
  // the question mark. The text ends without a line feed; the full report further down has one
  // there.
  EXPECT_EQ(record_display({"1995 1 1 1 0.00 4x.0", 18}),
            "(the relative position causing an error in a record = 18)\n1995 1 1 1 0.00 4x.0\n                 ?");
}

TEST(DiagnosticReport, EndsTheRunWithTheLevelAfterTheClosingLines) {
  struct LevelCase {
    Msg msg;
    int status;
  };
  // One message for each level; the level itself is the exit status: 4, 8, 12 or 16.
  for (const LevelCase& c : {LevelCase{Msg::Subscript, 4}, LevelCase{Msg::Directory, 8},
                             LevelCase{Msg::EndOfFile, 12}, LevelCase{Msg::NoMemory, 16}}) {
    test::Capture cap;
    // Every message gets the same single insert, even Subscript, which has places for three. That
    // is enough here, because only the status and the lines after the message are checked.
    const int status = cap.run([&] { report(c.msg, {text_insert(" 1")}, Site{ProgUnit::Main, 42}); });
    EXPECT_EQ(status, c.status);
    EXPECT_NE(cap.err.find(" Error occurs at or near line 42 of _MAIN__   \nProgram Completed\nPress Enter to "
                           "Continue.\n"),
              std::string::npos)
        << cap.err;
  }
}

TEST(DiagnosticReport, DisplayedRecordFollowsTheMessage) {
  test::Capture cap;
  // Column 3 is the letter a, so the question mark is expected after two blanks. The mark is
  // passed by address and has to outlive the call.
  const RecordMark mark{"12a", 3};
  cap.run([&] { report(Msg::InvalidCharacter, {text_insert("a"), text_insert(" 5")}, Site{ProgUnit::Main, 9}, &mark); });
  EXPECT_EQ(cap.err,
            "Invalid decimal character a was detected (unit= 5).\n"
            "(the relative position causing an error in a record = 3)\n12a\n  ?\n"
            " Error occurs at or near line 9 of _MAIN__   \n"
            "Program Completed\nPress Enter to Continue.\n");
}

TEST(Checks, UndefinedMarkAndSubscriptsReportWithTheirInserts) {
  struct CheckCase {
    std::function<void()> use;
    const char* first_line;
    int status;
  };
  // These variables are shared by all rows and by the check after the loop, so whatever a row
  // marks or assigns is still there for the ones that follow.
  static Array<float, 12, 15> coef("COEF");
  static Var<std::int32_t> ifac("IFAC");
  static Var<float> tmx("TMX");
  const Site s{ProgUnit::Main, 77};
  // Subscripts run from 1 to the extent, both ends included, so 16, 13 and -3 each fall outside.
  // The first three rows come before coef is marked and test the bounds alone. In the last row an
  // ordinary assignment gives IFAC the bytes of the undefined mark, and use() cannot tell that
  // from a variable never set.
  const CheckCase cases[] = {
      {[&] { coef.fetch(s, 1, 16); }, "The subscript or substring COEF is out of the specified range (reference "
                                     "value: 1,16, specification value: 1:12,1:15).", 4},
      {[&] { coef.store(s, 13, 5); }, "The subscript or substring COEF is out of the specified range (reference "
                                     "value: 13,5, specification value: 1:12,1:15).", 4},
      {[&] { coef.fetch(s, 1, -3); }, "The subscript or substring COEF is out of the specified range (reference "
                                     "value: 1,-3, specification value: 1:12,1:15).", 4},
      {[&] { coef.mark(); coef.fetch(s, 3, 2); }, "The variable (COEF(3,2)) has an undefined value.", 4},
      {[&] { tmx.mark(); tmx.use(s); }, "The variable (TMX) has an undefined value.", 4},
      {[&] { ifac = -1953789045; ifac.use(s); }, "The variable (IFAC) has an undefined value.", 4},
  };
  for (const CheckCase& c : cases) {
    test::Capture cap;
    EXPECT_EQ(cap.run(c.use), c.status);
    // Only the message line is compared. If no line feed was captured, find() returns npos and the
    // whole text is taken, so a failure still shows it.
    EXPECT_EQ(cap.err.substr(0, cap.err.find('\n')), c.first_line);
  }
  // Any other byte makes a value defined.
  test::Capture cap;
  // Both variables still hold the undefined mark from the rows above and need new values before
  // use() accepts them.
  tmx = -5.375e-32f;
  ifac = 16;
  // The result -1 means that the function returned without ending the run. The store has to come
  // first: coef is still marked, and store() checks the subscripts but not the old value, so it
  // can define element (12,15) for the fetch.
  EXPECT_EQ(cap.run([&] { tmx.use(s); ifac.use(s); coef.store(s, 12, 15) = 1.0f; coef.fetch(s, 12, 15); }), -1);
}

TEST(Checks, MarkingHappensAtTheFirstEntryOnly) {
  EntryMark entry;
  Var<std::int32_t> i("I");
  Array<float, 3> h("H");
  // The first call with this entry marks the variables and the second leaves them alone, so the 5
  // assigned in between survives, as a local variable must keep its value from one call of a
  // subprogram to the next.
  mark_undefined(entry, i, h);
  // unchecked() and raw() read the stored value without the test made by use() and fetch(), which
  // would report the mark and end the run.
  EXPECT_TRUE(is_undefined(i.unchecked()));
  EXPECT_TRUE(is_undefined(h.raw(3)));
  i = 5;
  mark_undefined(entry, i, h);
  EXPECT_EQ(i.unchecked(), 5);
}

}  // namespace
}  // namespace hgrvet::rt
