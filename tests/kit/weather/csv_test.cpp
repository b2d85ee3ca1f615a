// The splitter that reads a line sixteen bytes at a time (and its count of a
// line's cells), held against the cell-by-cell one on random lines of every
// length 0..80: plain lines (which
// the fast one must take where the processor has SSE2), and lines with
// blanks, quotes and runs of delimiters (which it must hand back untouched).
#include "kit/weather/csv.h"

#include <iterator>
#include <random>
#include <span>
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
          // The count a table makes of a line before it is split holds the
          // splitter's cells (0 where it takes none).
          EXPECT_EQ(csv_split::plain_cell_count(block.data(), size, block.data() + block.size(), delim),
                    took ? cells.size() - 1 : 0u)
              << '"' << line << '"';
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

// A table whose usual rows are split again when asked for gives every row
// the cells of a table that holds them all, and holds cells only for the
// rows that cannot be split again (a quote written over its line, blanks):
// random tables of plain, quoted and blank-padded lines, each delimiter, CR
// LF line ends, comments, blank lines and rows of empty cells among them.
TEST(CsvTableTest, CellsOnDemandAreTheCellsHeld) {
  std::mt19937 rng(7);
  const char* const cells[] = {"2019-01-01", "45.6", "-9.25", "", "NA", "1e3", "0.004"};
  const char* const specials[] = {"\"a, \"\"b\"\"\"", " 12.5 ", "\"\"", "\"x\ty\""};
  int split_again = 0, held = 0;
  for (const char delim : {',', ';', '\t'}) {
    for (int table = 0; table < 40; ++table) {
      std::string text = std::string("date") + delim + "tmax_c" + delim + "tmin_c" + delim + "note\n";
      const int rows = 1 + static_cast<int>(rng() % 60);
      for (int r = 0; r < rows; ++r) {
        switch (rng() % 10) {
          case 0: text += "# a comment line\n"; break;
          case 1: text += "\n"; break;
          case 2: text += std::string(3, delim) + "\n"; break;
          default: break;
        }
        for (int c = 0; c < 4; ++c) {
          if (c > 0) text += delim;
          text += rng() % 5 == 0 ? specials[rng() % std::size(specials)] : cells[rng() % std::size(cells)];
        }
        text += rng() % 2 ? "\r\n" : "\n";
      }
      const CsvTable all = parse_csv(text, "t.csv");
      const CsvTable lean = parse_csv(text, "t.csv", CsvCells::OnDemand);
      ASSERT_EQ(lean.rows.size(), all.rows.size()) << text;
      std::vector<std::string_view> scratch_all, scratch_lean;
      for (std::size_t i = 0; i < all.rows.size(); ++i) {
        EXPECT_EQ(lean.rows[i].line, all.rows[i].line);
        const std::span<const std::string_view> a = all.cells_of(all.rows[i], &scratch_all);
        const std::span<const std::string_view> b = lean.cells_of(lean.rows[i], &scratch_lean);
        EXPECT_EQ(texts({a.begin(), a.end()}, 0), texts({b.begin(), b.end()}, 0)) << "row " << i << " of\n" << text;
        EXPECT_EQ(a.data(), all.held_cells(all.rows[i]).data());  // a table that holds its cells gives its own
        (lean.rows[i].holds_cells() ? held : split_again) += 1;
      }
    }
  }
  // Where the processor splits sixteen bytes at a time, the plain rows (about
  // 0.8^4 of them) hold nothing; elsewhere every row holds its cells.
  EXPECT_GT(held, 0);
  EXPECT_EQ(split_again > 0, simd::kSixteenBytes);
  if (simd::kSixteenBytes) {
    EXPECT_GT(split_again * 2, held);
  }
}

// The lines a table refuses or passes over are the same whether its cells are
// held or split on demand: a plain row of another width, a quote not closed,
// rows of delimiters only, before and after a plain row.
TEST(CsvTableTest, CellsOnDemandRefuseAndPassOverAsHeld) {
  const char* const texts_of[] = {
      "date,tmax_c,tmin_c\n2019-01-01,1,2\n2019-01-02,1\n",
      "date,tmax_c,tmin_c\n2019-01-01,1,2\n2019-01-02,1,2,3\n",
      "date,tmax_c,tmin_c\n2019-01-01,1,2\n\"2019-01-02,1,2\n",
      "date,tmax_c,tmin_c\n,,\n2019-01-01,1,2\n,,,,,,\n;;\n2019-01-02,,\n",
      "date;tmax_c;tmin_c\n;;\n2019-01-01;1,5;2\n;;;\n",
      "date,tmax_c,tmin_c\n,,\n",
  };
  for (const char* text : texts_of) {
    std::string held_error, lean_error;
    std::vector<int> held_lines, lean_lines;
    try {
      for (const CsvRow& r : parse_csv(text, "t.csv").rows) held_lines.push_back(r.line);
    } catch (const Failure& f) {
      held_error = f.what();
    }
    try {
      for (const CsvRow& r : parse_csv(text, "t.csv", CsvCells::OnDemand).rows) lean_lines.push_back(r.line);
    } catch (const Failure& f) {
      lean_error = f.what();
    }
    EXPECT_EQ(lean_error, held_error) << text;
    EXPECT_EQ(lean_lines, held_lines) << text;
  }
}

}  // namespace
}  // namespace hgrvet::kit
