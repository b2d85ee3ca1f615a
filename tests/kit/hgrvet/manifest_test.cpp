// The manifest of stations read from its text: rows, lines, names.
#include "kit/hgrvet/manifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace hgrvet::kit {
namespace {

namespace fs = std::filesystem;

// The manifest's rows from its text: numbered from the first row after the
// header, each with the line an editor shows (comment and blank lines
// counted), relative names taken from the manifest's folder, an absolute one
// as it stands, and COEFHGRV.DAT beside the manifest when the coef cell is
// empty or the column is missing.
TEST(Manifest, RowsFromItsText) {
  const fs::path base = fs::path("jobs") / "spring";
  const std::string name = (base / "m.csv").string();
  const fs::path abs = fs::absolute("data") / "d2.txt";
  const std::string text = "# two stations\r\nStation;Input;Output;Coef\r\n1;\"my daily.txt\";out/one.txt;\r\n\r\n15;" +
                           abs.string() + ";out/fifteen.txt;c/COEF.DAT\r\n";
  const std::vector<ManifestRow> rows = read_manifest_text(text, name).rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].number, 1);
  EXPECT_EQ(rows[0].line, 3);
  EXPECT_EQ(rows[0].station, "1");
  EXPECT_EQ(rows[0].input, base / "my daily.txt");
  EXPECT_EQ(rows[0].output, base / "out/one.txt");
  EXPECT_EQ(rows[0].coef, base / "COEFHGRV.DAT");
  EXPECT_EQ(rows[1].number, 2);
  EXPECT_EQ(rows[1].line, 5);
  EXPECT_EQ(rows[1].input, abs);
  EXPECT_EQ(rows[1].coef, base / "c/COEF.DAT");
  const std::vector<ManifestRow> plain = read_manifest_text("station,input,output\n3,a.txt,b.txt\n", name).rows;
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].coef, base / "COEFHGRV.DAT");
}

}  // namespace
}  // namespace hgrvet::kit
