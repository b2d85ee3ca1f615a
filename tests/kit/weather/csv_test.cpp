// The splitter that reads a line sixteen bytes at a time, held against the
// cell-by-cell one on random lines of every length 0..80: plain lines (which
// the fast one must take where the processor has SSE2), and lines with
// blanks, quotes and runs of delimiters (which it must hand back untouched).
#include "kit/weather/csv.h"

#include <random>
#include <string>
#include <vector>

#include "kit/base/failure.h"
#include "kit/weather/simd.h"
#include <gtest/gtest.h>

namespace hgrvet::kit {
namespace {

std::vector<std::string> texts(const std::vector<std::string_view>& cells, std::size_t from) {
  return {cells.begin() + static_cast<std::ptrdiff_t>(from), cells.end()};
}

TEST(CsvSplitTest, SixteenAtATimeSplitsAsCellByCell) {
  std::mt19937 rng(32);
  const std::string plain = "0123456789.-abNA/";
  int taken = 0;
  for (const char delim : {',', ';', '\t'}) {
    // Plain characters and the delimiter; then with blanks; then with quotes.
    const std::string kinds[3] = {plain + delim + delim + delim, plain + delim + delim + " \t",
                                  plain + delim + delim + "\"\" "};
    for (std::size_t size = 0; size <= 80; ++size)
      for (int n = 0; n < 60; ++n) {
        const std::string& alphabet = kinds[n % 3];
        std::string line;
        for (std::size_t k = 0; k < size; ++k) line += alphabet[rng() % alphabet.size()];
        const bool special = line.find_first_of(delim == '\t' ? "\" " : "\" \t") != std::string::npos;

        std::vector<std::string_view> expected{"before"};
        std::string copy = line;
        bool refused = false;
        try {
          csv_split::cell_by_cell(copy.data(), copy.size(), delim, "f.csv", 2, &expected);
        } catch (const Failure&) {
          refused = true;
        }
        // The line at the very end of its block (no byte past it may be
        // read), and followed by quotes, blanks and delimiters that are not
        // its own.
        for (const bool at_end : {true, false}) {
          std::vector<char> block(line.begin(), line.end());
          if (!at_end) block.insert(block.end(), {'"', ' ', delim, '\t', delim, '"', ' ', delim});
          std::vector<std::string_view> cells{"before"};
          const bool took =
              csv_split::sixteen_at_a_time(block.data(), size, block.data() + block.size(), delim, &cells);
          ASSERT_EQ(took, simd::kSixteenBytes && !special) << '"' << line << '"';
          if (!took) {
            EXPECT_EQ(cells.size(), 1u) << '"' << line << '"';
            continue;
          }
          ++taken;
          ASSERT_FALSE(refused) << '"' << line << '"';
          EXPECT_EQ(texts(cells, 1), texts(expected, 1)) << '"' << line << '"';
        }
      }
  }
  if (simd::kSixteenBytes) {
    EXPECT_GT(taken, 3 * 81 * 2 * 10);
  }
}

}  // namespace
}  // namespace hgrvet::kit
