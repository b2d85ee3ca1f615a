// List-directed READ over a unit connected to bytes in memory: the values each
// item receives, the record where the next READ starts, and the diagnostics
// with their printed lines and record displays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/diagnostics.h"
#include "runtime/io.h"
#include "runtime/number_in.h"
#include "runtime/units.h"
#include "support/capture.h"

namespace hgrvet::rt {
namespace {

constexpr int kUnit = 1;
const Site kRead{ProgUnit::Main, 31};

// Items of one READ, described by a string such as "IIIIRRRR" or "C80 I": I an
// INTEGER, R a REAL, Cn a CHARACTER*n. Every item starts with a value no input
// gives (-7, -7.5, "~"s), so an item left unchanged shows it.
class ItemList {
 public:
  explicit ItemList(const std::string& kinds) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      const char c = kinds[i];
      if (c == ' ') continue;
      Slot s;
      if (c == 'I') {
        s.type = ItemType::Integer;
      } else if (c == 'R') {
        s.type = ItemType::Real;
      } else {
        s.type = ItemType::Character;
        std::size_t n = 0;
        while (i + 1 < kinds.size() && kinds[i + 1] >= '0' && kinds[i + 1] <= '9') n = n * 10 + (kinds[++i] - '0');
        s.chars.assign(n, '~');
      }
      slots_.push_back(std::move(s));
    }
    for (Slot& s : slots_) {
      switch (s.type) {
        case ItemType::Integer: items_.push_back({ItemType::Integer, 4, &s.i}); break;
        case ItemType::Real: items_.push_back({ItemType::Real, 4, &s.r}); break;
        case ItemType::Character:
          items_.push_back({ItemType::Character, static_cast<std::uint32_t>(s.chars.size()), s.chars.data()});
          break;
      }
    }
  }
  const Item* items() const { return items_.data(); }
  std::size_t size() const { return items_.size(); }

  // Each item's value as text: decimal integers, reals to 9 significant digits,
  // character values between brackets; an unchanged item shows as "-".
  std::vector<std::string> values() const {
    std::vector<std::string> out;
    for (const Slot& s : slots_) {
      char buf[64];
      switch (s.type) {
        case ItemType::Integer:
          out.push_back(s.i == -7 ? "-" : std::to_string(s.i));
          break;
        case ItemType::Real:
          std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(s.r));
          out.push_back(s.r == -7.5f ? "-" : buf);
          break;
        case ItemType::Character:
          out.push_back(s.chars == std::string(s.chars.size(), '~') ? "-" : "[" + s.chars + "]");
          break;
      }
    }
    return out;
  }

 private:
  struct Slot {
    ItemType type{};
    std::int32_t i = -7;
    float r = -7.5f;
    std::string chars;
  };
  std::vector<Slot> slots_;
  std::vector<Item> items_;
};

// The record the next READ on the unit starts with, or "<end>" at end of file.
std::string next_record() {
  std::string_view rec;
  if (!units().get(kUnit).try_read_record(&rec, kRead)) return "<end>";
  return std::string(rec);
}

struct ReadCase {
  const char* input;
  const char* items;
  std::vector<std::string> values;
  const char* next;
};

void run_cases(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    test::Capture cap;
    units().open_memory(kUnit, c.input);
    ItemList list(c.items);
    const int status = cap.run([&] { read_list(kUnit, kRead, list.items(), list.size()); });
    EXPECT_EQ(status, -1) << c.input << "\n" << cap.err;
    EXPECT_EQ(list.values(), c.values) << "input: " << c.input;
    EXPECT_EQ(next_record(), c.next) << "input: " << c.input;
    EXPECT_EQ(cap.err, "");
  }
}

TEST(ListRead, DailyRecordsAndSeparators) {
  const std::vector<std::string> day1 = {"1995", "1", "1", "1", "0", "45", "22", "33.5"};
  run_cases({
      // The ninth value stays unread and the next READ starts on the next line.
      {"1995 1 1 1 0.00 45.0 22.0 33.5 31.2\n1995 1 2 2 0.10 50.0 25.0 37.5\n", "IIIIRRRR", day1,
       "1995 1 2 2 0.10 50.0 25.0 37.5"},
      {"1995\t1\t1\t1\t0.00\t45.0\t22.0\t33.5\r\nnext\r\n", "IIIIRRRR", day1, "next"},
      {"  1995  1 1\t 1 , 0.00,45.0 ,22.0, 33.5", "IIIIRRRR", day1, "<end>"},
      {"1995 1 1 1\n\n   \n0.00 45.0\n22.0 33.5 9\nnext", "IIIIRRRR", day1, "next"},
      {"1,2", "II", {"1", "2"}, "<end>"},
      {"1, 2", "II", {"1", "2"}, "<end>"},
      {"1 ,2", "II", {"1", "2"}, "<end>"},
      {"1,,2", "III", {"1", "-", "2"}, "<end>"},
      {"1,\n,2\n", "III", {"1", "-", "2"}, "<end>"},  // a line end is not a value
      {",5\nnext", "I", {"-"}, "next"},                // a leading comma is a null value
      {",,,\n4", "IIII", {"-", "-", "-", "4"}, "<end>"},  // the comma before the line end is the third null
      {"1 , , 2 ,", "III", {"1", "-", "2"}, "<end>"},
      {"\n\n  \t \n7\nnext", "I", {"7"}, "next"},
      {"3", "I", {"3"}, "<end>"},
      {" 3 ", "I", {"3"}, "<end>"},
      {"3,", "I", {"3"}, "<end>"},
      {"+3", "I", {"3"}, "<end>"},
      {"-", "I", {"0"}, "<end>"},
      {"+0012 -2147483648 2147483647", "III", {"12", "-2147483648", "2147483647"}, "<end>"},
      {"12 12.0 1.2E1 .5 -3 1.5D-2 4400", "RRRRRRR", {"12", "12", "12", "0.5", "-3", "0.0149999997", "4400"},
       "<end>"},
      {"-INF nan 1E-50", "RRR", {"-inf", "nan", "-"}, "<end>"},  // too small: the item keeps its value
  });
}

// The reader converts the short form of a number while it scans; every other
// text goes through the full conversion. Random lines of INTEGER and REAL
// texts, short and long (leading zeros, more than 10 digits), with every
// separator: each item holds what the full conversion makes of its text
// (an integer after a blank, a real with the exponent E0, which the short
// form never takes).
TEST(ListRead, NumbersAgreeWithTheFullConversion) {
  std::mt19937 rng(1303);
  const char* const separators[] = {" ", "  ", "\t", ",", ", ", " ,", " , "};
  for (int line = 0; line < 20000; ++line) {
    std::string input, kinds;
    std::vector<std::string> texts;
    const int count = 1 + static_cast<int>(rng() % 9);
    for (int i = 0; i < count; ++i) {
      const bool real = rng() % 2 == 0;
      std::string t;
      const unsigned sign = rng() % 3;
      if (sign == 1) t += '-';
      if (sign == 2) t += '+';
      const int len = 1 + static_cast<int>(rng() % (real ? 12 : 9));
      const int zeros = rng() % 4 == 0 ? static_cast<int>(rng() % 4) : 0;  // leading zeros
      t.append(static_cast<std::size_t>(zeros), '0');
      const int point = real ? static_cast<int>(rng() % static_cast<unsigned>(len + 2)) - 1 : -1;
      for (int j = 0; j < len; ++j) {
        if (j == point) t += '.';
        t += static_cast<char>('0' + rng() % 10);
      }
      if (point == len) t += '.';
      if (i != 0) input += separators[rng() % std::size(separators)];
      input += t;
      texts.push_back(t);
      kinds += real ? 'R' : 'I';
    }
    input += rng() % 2 ? "\r\n" : "\n";
    test::Capture cap;
    units().open_memory(kUnit, input);
    ItemList list(kinds);
    ASSERT_EQ(cap.run([&] { read_list(kUnit, kRead, list.items(), list.size()); }), -1) << input << cap.err;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const Item& it = list.items()[i];
      if (it.type == ItemType::Integer) {
        std::int32_t full = 0;
        ASSERT_EQ(convert_integer(" " + texts[i], &full).status, ConvStatus::Ok) << texts[i];
        ASSERT_EQ(*static_cast<std::int32_t*>(it.p), full) << input;
      } else {
        float full = 0.0f;
        ASSERT_EQ(convert_real(texts[i] + "E0", &full).status, ConvStatus::Ok) << texts[i];
        ASSERT_EQ(std::memcmp(it.p, &full, 4), 0) << texts[i] << " in " << input;
      }
    }
  }
}

TEST(ListRead, SlashEndsTheList) {
  run_cases({
      {"1 2 /\nnext", "III", {"1", "2", "-"}, "next"},
      {"/", "C80", {"-"}, "<end>"},
      {"1/2\nnext", "II", {"1", "-"}, "next"},  // a slash ends a value too
      {"1995 1 1/ 1 0.00\nnext", "IIIIR", {"1995", "1", "1", "-", "-"}, "next"},
      {"1,/", "II", {"1", "-"}, "<end>"},
      {"'a/b'/x", "C3 C3", {"[a/b]", "-"}, "<end>"},
  });
}

TEST(ListRead, RepeatForms) {
  run_cases({
      {"12*1.0\nnext", "RRRRRRRRRRRR", std::vector<std::string>(12, "1"), "next"},
      {"2*5 7", "III", {"5", "5", "7"}, "<end>"},
      {"2*5", "IR", {"5", "5"}, "<end>"},  // each item converts the value for its own type
      {"3*", "III", {"-", "-", "-"}, "<end>"},
      {"2* 7", "III", {"-", "-", "7"}, "<end>"},
      {"2*\t7", "III", {"-", "-", "7"}, "<end>"},
      {"2*,7", "III", {"-", "-", "7"}, "<end>"},  // the comma after r* separates, it is no null
      {"2*\n7", "III", {"-", "-", "7"}, "<end>"},
      {"1*4,,6", "III", {"4", "-", "6"}, "<end>"},
      {"+2*3", "II", {"3", "3"}, "<end>"},
      // A repeat longer than the list is dropped at the end of the READ.
      {"5*9 8\nnext", "II", {"9", "9"}, "next"},
      // Coefficient rows: split over three lines, and a short row that takes its
      // twelfth value from the next line, whose rest is lost.
      {"1 2 3 4\n5 6 7 8\n9 10 11 12\nnext", "RRRRRRRRRRRR",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}, "next"},
      {"1 2 3 4 5 6 7 8 9 10 11\n12 13 14\nnext", "RRRRRRRRRRRR",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}, "next"},
      {"6*0.5 6*1.5", "RRRRRRRRRRRR",
       {"0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "1.5", "1.5", "1.5", "1.5", "1.5", "1.5"}, "<end>"},
  });
}

TEST(ListRead, CharacterValues) {
  run_cases({
      {"my data.txt", "C12", {"[my          ]"}, "<end>"},
      {"C:/wx/in.dat", "C6", {"[C:    ]"}, "<end>"},
      {"C:\\wx\\in.dat", "C12", {"[C:\\wx\\in.dat]"}, "<end>"},
      {"   name,rest", "C4 C4", {"[name]", "[rest]"}, "<end>"},
      {"\n\nin.dat\nnext", "C6", {"[in.dat]"}, "next"},
      {"'my data.txt'", "C12", {"[my data.txt ]"}, "<end>"},
      {"'it''s.dat'", "C10", {"[it's.dat  ]"}, "<end>"},
      {"\"say \"\"hi\"\"\" 'x\"y'", "C8 C3", {"[say \"hi\"]", "[x\"y]"}, "<end>"},
      {"'a, b/c'", "C6", {"[a, b/c]"}, "<end>"},
      {"''", "C2", {"[  ]"}, "<end>"},
      // Not closed on its line: continues on the next, nothing inserted for the line end.
      {"'abc\ndef' 5\nnext", "C8 I", {"[abcdef  ]", "5"}, "next"},
      {"'ab\n\ncd'", "C4", {"[abcd]"}, "<end>"},
      {"'abc'def", "C3 C3", {"[abc]", "[def]"}, "<end>"},  // scanning resumes right after the delimiter
      {"a'b\"c(d)", "C8", {"[a'b\"c(d)]"}, "<end>"},
      {"(x) *y ab*3 x*", "C3 C2 C4 C2", {"[(x)]", "[*y]", "[ab*3]", "[x*]"}, "<end>"},
      {"2*in.dat", "C6", {"[in.dat]"}, "<end>"},
      {"2*ab 3*", "C2 C2 C2 C2 C2", {"[ab]", "[ab]", "-", "-", "-"}, "<end>"},
      // After a repeat count the value is undelimited: quotes are ordinary
      // characters and a blank ends it.
      {"2*'x y' 1", "C3 C3", {"['x ]", "['x ]"}, "<end>"},
      {"1*'wx.txt'", "C10", {"['wx.txt'  ]"}, "<end>"},
      {"2*\"a,b\"", "C2 C2 C2", {"[\"a]", "[\"a]", "[b\"]"}, "<end>"},
      {"abcdefgh", "C4", {"[abcd]"}, "<end>"},
      {std::string(100, 'n').c_str(), "C80", {"[" + std::string(80, 'n') + "]"}, "<end>"},
      {"7 seven", "C1 C9", {"[7]", "[seven    ]"}, "<end>"},
  });
}

TEST(ListRead, EachReadStartsOnANewRecord) {
  test::Capture cap;
  units().open_memory(kUnit, "3*5\n9 8\n\n4\n");
  ItemList first("II");
  ItemList second("I");
  ItemList third("I");
  ItemList none("");
  ItemList fourth("I");
  EXPECT_EQ(cap.run([&] {
              read_list(kUnit, kRead, first.items(), first.size());
              read_list(kUnit, kRead, second.items(), second.size());  // the third 5 does not carry over
              read_list(kUnit, kRead, none.items(), none.size());      // reads the empty line
              read_list(kUnit, kRead, third.items(), third.size());
            }),
            -1);
  EXPECT_EQ(first.values(), (std::vector<std::string>{"5", "5"}));
  EXPECT_EQ(second.values(), (std::vector<std::string>{"9"}));
  EXPECT_EQ(third.values(), (std::vector<std::string>{"4"}));
  // The file is used up: the next READ meets its end.
  EXPECT_EQ(cap.run([&] { read_list(kUnit, kRead, fourth.items(), fourth.size()); }), 12);
  EXPECT_EQ(cap.err,
            "An endfile record was detected in a READ statement (unit= 1).\n"
            " Error occurs at or near line 31 of _MAIN__   \n"
            "Program Completed\nPress Enter to Continue.\n");
}

struct FaultCase {
  const char* input;
  const char* items;
  int unit;
  const char* lines;  // standard error up to the location line
  int status;
};

TEST(ListRead, Diagnostics) {
  const FaultCase cases[] = {
      {"12a", "I", 1,
       "Invalid decimal character a was detected (unit= 1).\n"
       "(the relative position causing an error in a record = 3)\n12a\n  ?\n",
       4},
      {"12A", "R", 5,
       "Invalid decimal character a was detected (unit= 5).\n"
       "(the relative position causing an error in a record = 3)\n12A\n  ?\n",
       4},
      {"1995 1 1 1 0.00 4x.0", "IIIIRR", 1,
       "Invalid decimal character x was detected (unit= 1).\n"
       "(the relative position causing an error in a record = 18)\n1995 1 1 1 0.00 4x.0\n                 ?\n",
       4},
      {"1 1.2.3", "IR", 1,
       "Invalid decimal character . was detected (unit= 1).\n"
       "(the relative position causing an error in a record = 6)\n1 1.2.3\n     ?\n",
       4},
      {"12.5", "I", 15,
       "Invalid decimal character . was detected (unit=15).\n"
       "(the relative position causing an error in a record = 3)\n12.5\n  ?\n",
       4},
      {"  x*5", "I", 1,  // a repeat count is converted as an INTEGER
       "Invalid decimal character x was detected (unit= 1).\n"
       "(the relative position causing an error in a record = 3)\n  x*5\n  ?\n",
       4},
      {"1\n2*1.5", "II", 1,  // the repeated value, in the record where it stands
       "Invalid decimal character . was detected (unit= 1).\n"
       "(the relative position causing an error in a record = 4)\n2*1.5\n   ?\n",
       4},
      {"2147483648", "I", 1,
       "Integer(kind=1), integer(kind=2) or integer(kind=4) number (2147483648)is out of range (unit= 1).\n", 8},
      {"1 -2147483649", "II", 1,
       "Integer(kind=1), integer(kind=2) or integer(kind=4) number (-2147483649)is out of range (unit= 1).\n", 8},
      {"99999999999*5", "I", 1,
       "Integer(kind=1), integer(kind=2) or integer(kind=4) number (99999999999)is out of range (unit= 1).\n", 8},
      {"1E39", "R", 1, "Real number (1e39)is out of range (unit= 1).\n", 8},
      {"-4E38", "R", 1, "Real number (-4e38)is out of range (unit= 1).\n", 8},
      {"+1.0D4969", "R", 2, "Real number (+1.0d4969)is out of range (unit= 2).\n", 8},
      {"3*1E39", "RRR", 1, "Real number (1e39)is out of range (unit= 1).\n", 8},
      {"'5'", "I", 5,
       "A LIST-DIRECTED input data item for a non-character list item is a character constant (unit= 5).\n", 4},
      {"1 \"2\"", "RR", 1,
       "A LIST-DIRECTED input data item for a non-character list item is a character constant (unit= 1).\n", 4},
      // r*c with a quote in c: an ordinary, and for a number invalid, character.
      {"2*'a'", "C1 I", 1,
       "Invalid decimal character ' was detected (unit= 1).\n"
       "(the relative position causing an error in a record = 3)\n2*'a'\n  ?\n",
       4},
      {"1*'3'", "I", 5,
       "Invalid decimal character ' was detected (unit= 5).\n"
       "(the relative position causing an error in a record = 3)\n1*'3'\n  ?\n",
       4},
      {"12*'1.0'", "RRRRRRRRRRRR", 2,
       "Invalid decimal character ' was detected (unit= 2).\n"
       "(the relative position causing an error in a record = 4)\n12*'1.0'\n   ?\n",
       4},
      // and a parenthesis after a count is no complex constant
      {"2*(1,2)", "RR", 1,
       "Invalid decimal character ( was detected (unit= 1).\n"
       "(the relative position causing an error in a record = 3)\n2*(1,2)\n  ?\n",
       4},
      {"  (1.0,2.0)", "R", 1,
       "An invalid complex constant was detected in LIST-DIRECTED or NAMELIST input data (unit= 1).\n"
       "(the relative position causing an error in a record = 3)\n  (1.0,2.0)\n  ?\n",
       8},
      {"*5", "I", 1,
       "The invalid REPEAT count was detected in LIST-DIRECTED or NAMELIST input data (unit= 1).\n"
       "(the relative position causing an error in a record = 1)\n*5\n?\n",
       8},
      {"1 0*5", "II", 1,
       "The invalid REPEAT count was detected in LIST-DIRECTED or NAMELIST input data (unit= 1).\n"
       "(the relative position causing an error in a record = 4)\n1 0*5\n   ?\n",
       8},
      {"-2*5", "R", 1,
       "The invalid REPEAT count was detected in LIST-DIRECTED or NAMELIST input data (unit= 1).\n"
       "(the relative position causing an error in a record = 3)\n-2*5\n  ?\n",
       8},
      {"00*ab", "C2", 1,
       "The invalid REPEAT count was detected in LIST-DIRECTED or NAMELIST input data (unit= 1).\n"
       "(the relative position causing an error in a record = 3)\n00*ab\n  ?\n",
       8},
      {"", "I", 1, "An endfile record was detected in a READ statement (unit= 1).\n", 12},
      {"1995 1 1 1 0.00\n", "IIIIRRRR", 1, "An endfile record was detected in a READ statement (unit= 1).\n", 12},
      {"'abc\nde", "C8", 5, "An endfile record was detected in a READ statement (unit= 5).\n", 12},
  };
  for (const FaultCase& c : cases) {
    test::Capture cap;
    units().open_memory(c.unit, c.input);
    ItemList list(c.items);
    const int status = cap.run([&] { read_list(c.unit, kRead, list.items(), list.size()); });
    EXPECT_EQ(status, c.status) << c.input;
    EXPECT_EQ(cap.err, std::string(c.lines) +
                           " Error occurs at or near line 31 of _MAIN__   \n"
                           "Program Completed\nPress Enter to Continue.\n")
        << "input: " << c.input;
  }
}

}  // namespace
}  // namespace hgrvet::rt
