// The manifest of stations read from its text: rows, lines, names, and the
// names' characters.
#include "kit/batch/manifest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/base/failure.h"
#include "kit/output/file_names.h"
#include "support/file_text.h"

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

// The empty rows a spreadsheet saves under the table (";;;;") are blank
// lines: the rows before them are read, with their lines, and an empty cell
// in a row that holds a value is still refused.
TEST(Manifest, RowsOfEmptyCellsAreBlankLines) {
  const std::string text = "station;input;output;coef\r\n1;a.txt;b.txt;\r\n;;;\r\n2;c.txt;d.txt;\r\n;;;\r\n;;;\r\n";
  const std::vector<ManifestRow> rows = read_manifest_text(text, "m.csv").rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].line, 2);
  EXPECT_EQ(rows[1].number, 2);
  EXPECT_EQ(rows[1].line, 4);
  EXPECT_EQ(rows[1].output_cell, "d.txt");
  try {
    read_manifest_text("station,input,output\n1,a.txt,b.txt\n,,x.txt\n", "m.csv");
    ADD_FAILURE() << "a row with an output and no station was read";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "m.csv:3:1: empty station cell: fill in the row's station");
  }
}

// Names in any language: a manifest in a folder outside code page 1252, cells
// in UTF-8 (a byte-order mark before the header is dropped) and a cell that
// is not UTF-8. Each row's names are UTF-8 afterwards on Windows, where a
// cell that is not UTF-8 is the ANSI code page's (1252 on the machines that
// run the suite, as on a Western European Windows); on POSIX a name is its
// bytes, whatever they are.
TEST(Manifest, CellsInAnyLanguage) {
  const std::string folder = "\xC5\x81\xC3\xB3\x64\xC5\xBA";  // Łódź
  const std::string name = name_of(as_path(folder) / "m.csv");
  const std::string text = std::string("\xEF\xBB\xBF") +
                           "station,input,output\n"
                           "1,M\xC3\xBCller.txt,J\xC3\xBCrgen/out.txt\n"  // UTF-8
                           "2,M\xFCller 1252.txt,out 1252.txt\n";            // ü in code page 1252
#ifdef _WIN32
  const std::string ansi_read = "M\xC3\xBCller 1252.txt";
#else
  const std::string ansi_read = "M\xFCller 1252.txt";
#endif
  const std::vector<ManifestRow> rows = read_manifest_text(text, name).rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(name_of(rows[0].input), name_of(as_path(folder) / as_path("M\xC3\xBCller.txt")));
  EXPECT_EQ(name_of(rows[0].output), name_of(as_path(folder) / as_path("J\xC3\xBCrgen/out.txt")));
  EXPECT_EQ(rows[0].input_cell, "M\xC3\xBCller.txt");
  EXPECT_EQ(name_of(rows[0].coef), name_of(as_path(folder) / "COEFHGRV.DAT"));
  EXPECT_EQ(rows[1].input_cell, ansi_read);
  EXPECT_EQ(name_of(rows[1].input), name_of(as_path(folder) / as_path(ansi_read)));
  // The folder's characters survive the trip through std::filesystem.
  EXPECT_EQ(name_of(rows[1].output.parent_path()), folder);
}

// A manifest saved as Excel's "Unicode Text" (UTF-16 with a byte-order mark,
// tab-separated) is read as its text: the cells in UTF-8.
TEST(Manifest, Utf16FileIsReadAsItsText) {
  const char* base = std::getenv("HGRVET_TEST_TMP");
  const fs::path dir = fs::path(base ? base : fs::temp_directory_path().string()) / "kit_manifest_utf16";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::u16string text = u"station\tinput\toutput\r\n7\tM\u00FCller.txt\t\u6771\u4EAC.txt\r\n\t\t\r\n";
  std::string bytes = "\xFF\xFE";
  for (const char16_t u : text) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  hgrvet::test::spit(dir / "m.csv", bytes);
  const std::vector<ManifestRow> rows = read_manifest(name_of(dir / "m.csv")).rows;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].station, "7");
  EXPECT_EQ(rows[0].input_cell, "M\xC3\xBCller.txt");
  EXPECT_EQ(rows[0].output_cell, "\xE6\x9D\xB1\xE4\xBA\xAC.txt");
}

}  // namespace
}  // namespace hgrvet::kit
