// The text of the files a program reads: UTF-16 with a byte-order mark (as
// Notepad's and Excel's "Unicode" save) read as UTF-8 text, UTF-16 without a
// mark refused with its mend, bytes of any other kind read as they are.
#include "kit/output/input_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/base/failure.h"
#include "support/file_text.h"

namespace hgrvet::kit {
namespace {

namespace fs = std::filesystem;

// The bytes of UTF-16 code units, low byte first or high byte first, with
// the byte-order mark U+FEFF in front when asked.
std::string utf16(std::u16string_view units, bool little, bool mark = true) {
  std::string out;
  auto put = [&](char16_t u) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += little ? lo : hi;
    out += little ? hi : lo;
  };
  if (mark) put(0xFEFF);
  for (const char16_t u : units) put(u);
  return out;
}

// Each row: the file's bytes, the text read, and the form told.
TEST(InputText, Utf16IsReadAsUtf8Text) {
  // "date,tmax_f\r\nMüller Łódź 東京 😀\n" in UTF-8, by the bytes of each
  // character: ü C3 BC, Ł C5 81, ó C3 B3, ź C5 BA, 東 E6 9D B1, 京 E4 BA AC,
  // U+1F600 F0 9F 98 80 (the pair D83D DE00).
  const std::u16string units = u"date,tmax_f\r\nM\u00FCller \u0141\u00F3d\u017A \u6771\u4EAC \xD83D\xDE00\n";
  const std::string utf8 =
      "date,tmax_f\r\nM\xC3\xBCller \xC5\x81\xC3\xB3\x64\xC5\xBA \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80\n";
  struct Case {
    const char* what;
    std::string bytes, text;
    TextForm form;
  } const cases[] = {
      {"UTF-16LE", utf16(units, true), utf8, TextForm::Utf16LE},
      {"UTF-16BE", utf16(units, false), utf8, TextForm::Utf16BE},
      {"only the mark", "\xFF\xFE", "", TextForm::Utf16LE},
      // A surrogate without its partner, and a last byte without its own,
      // are each one U+FFFD (EF BF BD).
      {"lone surrogate", utf16(u"a\xD800" u"b", true), "a\xEF\xBF\xBD" "b", TextForm::Utf16LE},
      {"odd last byte", utf16(u"ab", false) + "c", "ab\xEF\xBF\xBD", TextForm::Utf16BE},
      // Bytes stay as they are: UTF-8 with its mark (for the reader to drop),
      // a code page's ü (FC), and text with one NUL in it.
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, "\xEF\xBB\xBF" + utf8, TextForm::Bytes},
      {"code page 1252", "M\xFCller\n", "M\xFCller\n", TextForm::Bytes},
      {"one NUL", std::string("ab\0cdefgh", 9), std::string("ab\0cdefgh", 9), TextForm::Bytes},
  };
  for (const Case& c : cases) {
    TextForm form = TextForm::Utf16WithoutMark;
    EXPECT_EQ(text_of(c.bytes, "w.csv", &form), c.text) << c.what;
    EXPECT_EQ(form, c.form) << c.what;
  }
}

// UTF-16 saved without a mark is told by its NULs, in either byte order, and
// refused with the mend.
TEST(InputText, Utf16WithoutMarkIsNamed) {
  for (const bool little : {true, false}) {
    const std::string bytes = utf16(u"station,input,output\r\n1,M\u00FCller.txt,out.txt\r\n", little, false);
    EXPECT_EQ(text_form(bytes), TextForm::Utf16WithoutMark) << little;
    try {
      text_of(bytes, "m.csv");
      ADD_FAILURE() << "read as text";
    } catch (const Failure& f) {
      EXPECT_STREQ(f.what(), "m.csv: UTF-16 text without a byte-order mark; save it as UTF-8");
    }
  }
}

// The files themselves: read_text_file and read_existing_file give the text,
// read_existing_bytes and read_file_bytes the bytes as stored.
TEST(InputText, FilesAreReadAsTheirText) {
  const char* base = std::getenv("HGRVET_TEST_TMP");
  const fs::path dir = fs::path(base ? base : fs::temp_directory_path().string()) / "kit_input_text";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = (dir / "w.csv").string();
  const std::string bytes = utf16(u"date,tmax_f\r\n2019-01-01,40\r\n", false);
  hgrvet::test::spit(file, bytes);
  TextForm form = TextForm::Bytes;
  EXPECT_EQ(read_text_file(file, "weather file", &form), "date,tmax_f\r\n2019-01-01,40\r\n");
  EXPECT_EQ(form, TextForm::Utf16BE);
  EXPECT_EQ(read_existing_file(file, "manifest"), "date,tmax_f\r\n2019-01-01,40\r\n");
  EXPECT_EQ(read_existing_bytes(file, "daily input file"), bytes);
  EXPECT_EQ(read_file_bytes(file, "daily input file"), bytes);
}

}  // namespace
}  // namespace hgrvet::kit
