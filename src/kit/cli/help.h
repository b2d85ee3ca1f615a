// A program's --help text made from its template and the values the code
// uses: the lists and ranges a help text names (the default --missing list,
// a reading's limits, an option's range) are the ones the program applies,
// so that the text cannot drift from the code.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "kit/base/text_out.h"

namespace hgrvet::kit {

// A value of a help text: each {name} of the template stands for `text`.
struct HelpValue {
  std::string_view name;
  std::string text;
};

// The widest line a help text wraps to.
inline constexpr std::size_t kHelpWidth = 80;

// The template with every {name} replaced by its value. A line that holds a
// value and comes out wider than kHelpWidth is broken at its last blank, or
// after its last comma (not one that groups thousands), within that width,
// and goes on under the column where its text starts (for an option's first
// line, the column of its description); every other line stands as the
// template lays it out, and so does a template line wider than kHelpWidth. A {name} without a value, or a value that the
// template never names, is a fault of the program (std::logic_error), found
// by its help test.
std::string help_from(std::string_view text, const std::vector<HelpValue>& values);

// "A to B", "A..B": the range of an option as a help text and a refusal name it.
std::string range_words(long lo, long hi);
std::string range_dots(long lo, long hi);

}  // namespace hgrvet::kit
