// A help text from its template: values in place, a line that a value makes
// too wide broken at a blank or after a comma (never inside a grouped
// number), under its description column; every other line as laid out.
#include "kit/cli/help.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace hgrvet::kit {
namespace {

TEST(HelpText, ValuesTakeTheirPlacesAndTheRestStands) {
  EXPECT_EQ(help_from("Usage: x\n  --fill N   0 to {top} days\n\nEnd.\n", {{"top", "7"}}),
            "Usage: x\n  --fill N   0 to 7 days\n\nEnd.\n");
  // Two values on one line, one of them twice, and a text without a final
  // line feed.
  EXPECT_EQ(help_from("{a}-{b}-{a}", {{"a", "1"}, {"b", "22"}}), "1-22-1");
}

TEST(HelpText, AWideLineIsBrokenUnderItsDescription) {
  // The option's description starts in column 16; the list reaches column
  // 103, so the line is broken after the last comma within 80 columns (the
  // one after -99, in column 79) and goes on in column 16.
  const std::string list = "NA,N/A,NaN,null,M,-99,-99.9,-999,-999.9,-9999";
  EXPECT_EQ(help_from("  --missing L  texts and numbers by their value (default {list})\n", {{"list", list}}),
            "  --missing L  texts and numbers by their value (default NA,N/A,NaN,null,M,-99,\n"
            "               -99.9,-999,-999.9,-9999)\n");
  // A line of prose goes on under its own indent, broken at a blank (the
  // second blank stands in column 65, the third in column 96); no blank is
  // left at a line's end.
  const std::string words(30, 'w');
  EXPECT_EQ(help_from("    {a} {a} {a}\n", {{"a", words}}), "    " + words + " " + words + "\n    " + words + "\n");
}

TEST(HelpText, AGroupedNumberIsNeverCut) {
  // The comma of 12,000 stands in column 78, but the line breaks at the
  // blank before the number.
  const std::string head(74, 'x');
  EXPECT_EQ(help_from("{h} 12,000 mm\n", {{"h", head}}), head + "\n12,000 mm\n");
  // A comma followed by more than three digits is a list's: the place to
  // break when no blank follows it within the width.
  const std::string shorter(70, 'x');
  EXPECT_EQ(help_from("{h} 1,23456789\n", {{"h", shorter}}), shorter + " 1,\n23456789\n");
}

TEST(HelpText, LinesWithoutValuesAndWideTemplateLinesStand) {
  const std::string wide(90, 'a');
  const std::string words = "a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n o p";
  ASSERT_GT(words.size(), kHelpWidth);
  EXPECT_EQ(help_from(words + "\n{v}\n", {{"v", "1"}}), words + "\n1\n");
  // Laid out wider on purpose in the template: kept with its value in.
  EXPECT_EQ(help_from(words + " {v}\n", {{"v", "1..15"}}), words + " 1..15\n");
  EXPECT_EQ(help_from(wide + "{v}", {{"v", "x"}}), wide + "x");
}

TEST(HelpText, ATemplateAndItsValuesMustAgree) {
  EXPECT_THROW(help_from("a {missing} b", {}), std::logic_error);
  EXPECT_THROW(help_from("a b", {{"unused", "1"}}), std::logic_error);
  EXPECT_THROW(help_from("a {open", {{"open", "1"}}), std::logic_error);
}

TEST(HelpText, NumbersAndRanges) {
  const struct {
    long n;
    const char* text;
  } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {12000, "12,000"}, {1234567, "1,234,567"}, {-3000, "-3,000"}};
  for (const auto& c : cases) EXPECT_EQ(grouped(c.n), c.text) << c.n;
  EXPECT_EQ(range_words(0, 7), "0 to 7");
  EXPECT_EQ(range_dots(1, 15), "1..15");
  EXPECT_EQ(range_dots(-90, 60), "-90..60");
}

}  // namespace
}  // namespace hgrvet::kit
