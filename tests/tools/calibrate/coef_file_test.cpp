// Station blocks of COEFHGRV.DAT: where hgrvet's reads find each block, and a
// replacement that leaves every other byte of the file as it was.
#include "tools/calibrate/coef_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/failure.h"
#include "kit/hgrvet/hgrvet_files.h"
#include "kit/hgrvet/number_text.h"

namespace hgrvet::calibrate {
namespace {

// Twelve values of six columns each, 72 characters in all, with no line end, so a caller picks CR
// LF or LF.
const std::string kRow = " 1.000 1.100 1.200 1.300 1.400 1.500 1.600 1.700 1.800 1.900 2.000 2.100";

// Fifteen blocks in the layouts hgrvet accepts, followed by lines it never reads.
std::vector<std::string> sample_blocks() {
  // These eight blocks end their lines in CR LF and show how freely a row may be laid out. They
  // occupy 3, 4, 3, 3, 5, 3, 3 and 3 lines, and the line numbers expected in the messages below
  // depend on those counts. Some values exceed 10 and some are null, so a test that needs a valid
  // whole file must first swap those blocks.
  std::vector<std::string> b = {
      "PLAIN BLOCK, CR LF\r\n" + kRow + "\r\n" + kRow + "\r\n",
      "ROW IN TWO LINES\r\n1 2 3 4 5 6\r\n7 8 9 10 11 12\r\n" + kRow + "\r\n",
      "REPEAT COUNTS\r\n12*1.0\r\n6*0.9, 6*1.1\r\n",
      "THIRTEEN VALUES\r\n1 2 3 4 5 6 7 8 9 10 11 12 13\r\n" + kRow + "\r\n",
      "EMPTY LINE BEFORE THE ROW\r\n\r\n   \r\n" + kRow + "\r\n" + kRow + "\r\n",
      "SLASH ENDS THE ROW\r\n1.0 1.1 /\r\n" + kRow + "\r\n",
      "NULL VALUES\r\n1.0,,1.2,1.3,1.4,1.5,1.6,1.7,1.8,1.9,2.0,2.1\r\n,1.0 1.1 1.2 1.3 1.4 1.5 1.6 1.7 1.8 1.9 2.0\r\n",
      "TABS AND COMMAS\r\n1.0\t1.1,1.2 ,1.3\t,1.4 1.5 1.6 1.7 1.8 1.9 2.0 2.1\r\n" + kRow + "\r\n",
  };
  // Blocks 9 to 15 use bare LF, which gives one file with both line ends and shows that the line
  // end is found per block.
  for (int i = 9; i <= 15; ++i) b.push_back("LF ONLY " + std::to_string(i) + "\n" + kRow + "\n" + kRow + "\n");
  return b;
}
const std::string kTail = "notes after the fifteenth block\r\nare never read\r\n";

// Adds no separators: the blocks carry their own line ends, so the sum of the sizes before a block
// is its byte offset in the file.
std::string join(const std::vector<std::string>& blocks, const std::string& tail) {
  std::string s;
  for (const auto& b : blocks) s += b;
  return s + tail;
}

const float kEtrs[12] = {1.2f, 1.25f, 1.3f, 1.35f, 1.4f, 1.45f, 1.5f, 1.45f, 1.4f, 1.3f, 1.2f, 1.1f};
// The float nearest 0.9995 lies slightly below it, so three decimals give 0.999, not 1.000; the
// expected text below relies on this.
const float kEtos[12] = {0.9f, 0.95f, 1.0f, 1.05f, 1.1f, 0.9995f, 1.0f, 1.05f, 1.1f, 1.0f, 0.95f, 0.9f};
// The description is padded with blanks to 28 columns (20 characters and 8 blanks here), then come
// the ETrs row and the ETos row.
const char* const kNewBlockCrLf =
    "NEW STATION (SAMPLE)        \r\n"
    " 1.200 1.250 1.300 1.350 1.400 1.450 1.500 1.450 1.400 1.300 1.200 1.100\r\n"
    " 0.900 0.950 1.000 1.050 1.100 0.999 1.000 1.050 1.100 1.000 0.950 0.900\r\n";

TEST(CoefFileTest, BlockTextLayout) {
  EXPECT_EQ(block_text("NEW STATION (SAMPLE)", kEtrs, kEtos, "\r\n"), kNewBlockCrLf);
}

TEST(CoefFileTest, FindsEveryBlockAsHgrvetReadsIt) {
  const std::vector<std::string> blocks = sample_blocks();
  const std::string file = join(blocks, kTail);
  const std::vector<BlockSpan> spans = locate_blocks(file, "COEFHGRV.DAT");
  // An assertion that stops the test, because the loop below indexes spans by block number.
  ASSERT_EQ(spans.size(), 15u);
  // Running offset of the current block. Each span must begin where the one before it ended, so
  // blank lines inside block 5 belong to that block, and the last span stops short of the tail.
  std::size_t at = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(spans[i].begin, at) << "block " << i + 1;
    at += blocks[i].size();
    EXPECT_EQ(spans[i].end, at) << "block " << i + 1;
    EXPECT_EQ(spans[i].eol, i < 8 ? "\r\n" : "\n") << "block " << i + 1;
  }
}

// The layout's edges. hgrvet reads a (12F6.3) row list-directed, so a value is
// only a value with a blank before it: F6.3 gives one to 0 <= x < 9.9995 and
// none to 10.000, 99.999 or -0.001 (six characters), and 100 is asterisks.
// 9.9995 is stored as 9.99950027..., above the tie, so it is written 10.000.
// Each case is set into May of the ETos row, after a field, and into January
// of the ETrs row, the first of its record: written, a value reads back with
// hgrvet's READs as the REAL of its text; refused, neither the printed block
// nor a replaced file comes out, and the failure names the row, the month and
// the value.
TEST(CoefFileTest, LayoutEdges) {
  struct Case {
    double x;
    const char* field;  // the F6.3 field, worked out by hand
    bool written;
  } const cases[] = {
      {0.0, " 0.000", true},   {9.9994, " 9.999", true},  {9.9995, "10.000", false}, {10.0, "10.000", false},
      {99.999, "99.999", false}, {-0.001, "-0.001", false}, {100.0, "******", false},
  };
  const std::string file = join(sample_blocks(), kTail);
  for (const Case& c : cases) {
    const float x = static_cast<float>(c.x);
    EXPECT_EQ(hgrvet_fixed(x, 6, 3), c.field) << c.x;
    const std::optional<float> held = coefficient_in_layout(c.x);
    ASSERT_EQ(held.has_value(), c.written) << c.x;
    const float want = c.written ? static_cast<float>(std::strtod(c.field, nullptr)) : 0.0f;
    if (c.written) {
      EXPECT_EQ(*held, want) << c.x;
    }
    float etrs[12], etos[12];
    std::copy(kEtrs, kEtrs + 12, etrs);
    std::copy(kEtos, kEtos + 12, etos);
    for (int place = 0; place < 2; ++place) {
      float* row = place == 0 ? etos : etrs;
      const int month = place == 0 ? 5 : 1;
      const float was = row[month - 1];
      row[month - 1] = c.written ? want : x;
      const std::string which = std::string(place == 0 ? "ETos" : "ETrs") + " coefficient of month " +
                                std::to_string(month) + (place == 0 ? " (May)" : " (January)");
      for (int into = 0; into < 2; ++into) {
        try {
          const std::string text = into ? replace_block(file, "C.DAT", 2, "EDGE", etrs, etos)
                                        : block_text("EDGE", etrs, etos, "\n");
          EXPECT_TRUE(c.written) << c.x << " " << which << " written";
          const kit::LineFile lines{text};
          const kit::CoefFile back = kit::read_coefficient_file(lines);
          ASSERT_GE(back.blocks.size(), into ? 15u : 1u) << c.x;
          const kit::CoefBlock& b = back.blocks[into ? 1 : 0];
          EXPECT_EQ((place == 0 ? b.etos : b.etrs).v[static_cast<std::size_t>(month - 1)], want) << c.x;
        } catch (const Failure& f) {
          EXPECT_FALSE(c.written) << c.x << ": " << f.what();
          const std::string m = f.what();
          EXPECT_EQ(m.rfind(into ? "C.DAT: " : "the station block: ", 0), 0u) << m;
          EXPECT_NE(m.find(which), std::string::npos) << m;
          EXPECT_NE(m.find("is written \"" + std::string(c.field) + "\" with no blank before it"), std::string::npos)
              << m;
          EXPECT_NE(m.find(c.x < 0 ? "reference ET columns" : "average temperature in degrees C"), std::string::npos)
              << m;
        }
      }
      row[month - 1] = was;
    }
  }
}

TEST(CoefFileTest, ReplacesOneBlockOnly) {
  std::vector<std::string> blocks = sample_blocks();
  const std::string file = join(blocks, kTail);
  // Station numbers count from 1. The picks cover the first and last blocks, a block whose four
  // lines shrink to three, and one with null values.
  for (int station : {1, 2, 7, 15}) {
    std::vector<std::string> expected = blocks;
    // The new block takes the line end of the block it replaces, so station 15 expects LF. There
    // substr(29) drops the 28 description columns and their LF, leaving the two rows.
    expected[static_cast<std::size_t>(station - 1)] =
        station == 15 ? "NEW STATION (SAMPLE)        \n" + block_text("", kEtrs, kEtos, "\n").substr(29)
                      : kNewBlockCrLf;
    EXPECT_EQ(replace_block(file, "COEFHGRV.DAT", station, "NEW STATION (SAMPLE)", kEtrs, kEtos),
              join(expected, kTail))
        << "station " << station;
  }
}

// A last block without a line end after its ETos row stays without one.
TEST(CoefFileTest, LastLineWithoutLineEnd) {
  std::vector<std::string> blocks = sample_blocks();
  // Removes only the final LF, so the file ends right after the last ETos value.
  blocks[14].pop_back();
  const std::string file = join(blocks, "");
  const std::string out = replace_block(file, "C.DAT", 15, "X", kEtrs, kEtos);
  // blocks[14] is already one byte shorter here, so the difference of the sizes is still the
  // offset where block 15 begins.
  EXPECT_EQ(out.substr(0, file.size() - blocks[14].size()), file.substr(0, file.size() - blocks[14].size()));
  // 145 is 72 + 1 + 72: two rows with the LF between them but none after the second.
  EXPECT_EQ(out.substr(file.size() - blocks[14].size()),
            "X                           \n" + block_text("", kEtrs, kEtos, "\n").substr(29, 145));
}

TEST(CoefFileTest, Refusals) {
  std::vector<std::string> blocks = sample_blocks();
  blocks.resize(4);
  const std::string four = join(blocks, "");
  struct Case {
    std::string file;
    int station;
    const char* message;
  } const cases[] = {
      {four, 5, "C.DAT: holds 4 complete station blocks, so there is no block 5 to replace: correct the name, or add the "
       "blocks the file lacks"},
      {four + "HALF A BLOCK\r\n" + kRow + "\r\n1 2 3\r\n", 5,
       "C.DAT: holds 4 complete station blocks, so there is no block 5 to replace: correct the name, or add the "
       "blocks the file lacks"},
      {"A\r\n1 2 'x' 4\r\n", 1, "C.DAT:2:5: not a coefficient row hgrvet can read (\"'\"): correct the line, or the name of the file"},
      {"A\r\n(1.0, 2.0)\r\n", 1, "C.DAT:2:1: not a coefficient row hgrvet can read (\"(\"): correct the line, or the name of the file"},
      {"A\r\n0*1.0 1 2\r\n", 1, "C.DAT:2:1: not a coefficient row hgrvet can read (repeat count \"0\"): correct the line, or the name of the file"},
      {"A\r\n1 2 3\r\n4 5 (6\r\n", 1, "C.DAT:3:5: not a coefficient row hgrvet can read (\"(\"): correct the line, or the name of the file"},
      // What hgrvet's reader refuses is refused in any block, before or after the one replaced.
      {four + "B\r\n1 2 3 4 5 6 7 8 9 10 11 1.2.3\r\n", 2,
       "C.DAT:15: ETrs value 12 of block 5 \"1.2.3\" is not a number hgrvet reads; this is not a coefficient "
       "file (15 blocks of a description and two rows of 12 values 0..10): correct the line, or the name of the file"},
  };
  for (const Case& c : cases) {
    try {
      replace_block(c.file, "C.DAT", c.station, "X", kEtrs, kEtos);
      ADD_FAILURE() << "no failure for " << c.message;
    } catch (const Failure& f) {
      EXPECT_STREQ(f.what(), c.message);
    }
  }
}

// The proof that a file is a whole coefficient file: every value as hgrvet
// reads it, within 0..10, in 15 blocks; the first fault named by its line.
TEST(CoefFileTest, WholeFileProof) {
  std::vector<std::string> good = sample_blocks();
  good[1] = "ROW IN TWO LINES\r\n1 2 3 4 5 6\r\n7 8 9 10 1.1 1.2\r\n" + kRow + "\r\n";
  good[3] = "THIRTEEN VALUES\r\n1 2 3 4 5 6 7 8 9 10 1 1 13\r\n" + kRow + "\r\n";
  good[5] = "SLASH REPLACED\r\n" + kRow + "\r\n" + kRow + "\r\n";
  good[6] = "NULLS REPLACED\r\n" + kRow + "\r\n" + kRow + "\r\n";
  const std::vector<StationBlock> b = read_coefficient_file(join(good, kTail), "C.DAT");
  ASSERT_EQ(b.size(), 15u);
  EXPECT_EQ(b[0].description, "PLAIN BLOCK, CR LF          ");
  EXPECT_EQ(b[0].line, 1);
  EXPECT_EQ(b[1].etrs[6], 7.0f);  // the row in two lines
  EXPECT_EQ(b[1].etos[11], 2.1f);
  EXPECT_EQ(b[2].etrs[11], 1.0f);  // 12*1.0
  EXPECT_EQ(b[2].etos[5], 0.9f);
  EXPECT_EQ(b[2].etos[6], 1.1f);
  EXPECT_EQ(b[3].etos[0], 1.0f);  // the thirteenth value of the ETrs row is never read
  EXPECT_EQ(b[4].line, 14);
  EXPECT_EQ(b[14].description.substr(0, 11), "LF ONLY 15 ");

  auto failure = [](const std::vector<std::string>& blocks) {
    try {
      read_coefficient_file(join(blocks, ""), "C.DAT");
    } catch (const Failure& f) {
      return std::string(f.what());
    }
    return std::string();
  };
  const std::string tail =
      "; this is not a coefficient file (15 blocks of a description and two rows of 12 values 0..10): correct the line, "
      "or the name of the file";
  struct Case {
    int block;  // 0-based block replaced
    std::string text;
    std::string message;
  } const cases[] = {
      {5, "SLASH\r\n1.0 1.1 /\r\n" + kRow + "\r\n", "C.DAT:20: ETrs value 3 of block 6 is not given (a null value or a slash)"},
      {6, "NULLS\r\n1.0,,1.2,1.3,1.4,1.5,1.6,1.7,1.8,1.9,2.0,2.1\r\n" + kRow + "\r\n",
       "C.DAT:23: ETrs value 2 of block 7 is not given (a null value or a slash)"},
      {0, "HIGH\r\n" + kRow + "\r\n 1.0 10.001 1 1 1 1 1 1 1 1 1 1\r\n",
       "C.DAT:3: ETos value 2 of block 1 \"10.001\" is outside 0..10"},
      {0, "NEGATIVE\r\n-0.5 11*1\r\n" + kRow + "\r\n", "C.DAT:2: ETrs value 1 of block 1 \"-0.5\" is outside 0..10"},
      {1, "REPEATED\r\n12*11\r\n" + kRow + "\r\n", "C.DAT:5: ETrs value 1 of block 2 \"11\" is outside 0..10"},
      {0, "LETTER\r\n1.0a 11*1\r\n" + kRow + "\r\n",
       "C.DAT:2: ETrs value 1 of block 1 \"1.0a\" is not a number hgrvet reads"},
      {0, "QUOTE\r\n'1' 11*1\r\n" + kRow + "\r\n", "C.DAT:2:1: not a coefficient row hgrvet can read (\"'\"): correct the line, or the name of the file"},
      {0, "REPEATED LETTER\r\n1 1 1\r\n 1, 1 2*1.x 6*1\r\n" + kRow + "\r\n",
       "C.DAT:3: ETrs value 6 of block 1 \"1.x\" is not a number hgrvet reads"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> blocks = good;
    blocks[static_cast<std::size_t>(c.block)] = c.text;
    const std::string expect = c.message.find("not a coefficient row") != std::string::npos ? c.message : c.message + tail;
    EXPECT_EQ(failure(blocks), expect) << c.text;
  }
  // The first fault in the file's order: a value of block 1 before a quote in block 3.
  std::vector<std::string> two = good;
  two[0] = "HIGH\r\n12*11\r\n" + kRow + "\r\n";
  two[2] = "QUOTE\r\n'1' 11*1\r\n" + kRow + "\r\n";
  EXPECT_EQ(failure(two), "C.DAT:2: ETrs value 1 of block 1 \"11\" is outside 0..10" + tail);
  std::vector<std::string> fourteen = good;
  fourteen.pop_back();
  EXPECT_EQ(failure(fourteen), "C.DAT:45: the file ends after 14 complete station blocks" + tail);
  fourteen.push_back("HALF\n" + kRow + "\n");
  EXPECT_EQ(failure(fourteen), "C.DAT:47: the file ends inside the ETos row of block 15" + tail);
}

}  // namespace
}  // namespace hgrvet::calibrate
