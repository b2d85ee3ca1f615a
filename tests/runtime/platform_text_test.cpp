// The companion programs' names between UTF-8 and UTF-16: every length of
// sequence both ways, the characters beyond the Basic Multilingual Plane as
// surrogate pairs, and the byte strings that are not UTF-8 (which the ANSI
// code page reads instead) told apart from those that are.
#include "runtime/platform_text.h"

#include <gtest/gtest.h>

#include <string>

namespace hgrvet::platform {
namespace {

TEST(PlatformText, NamesConvertBothWays) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"daily.txt", u"daily.txt"},
      {"J\xC3\xBCrgen", u"J\u00FCrgen"},                                // ü: two bytes
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA", u"\u0141\u00F3d\u017A"},         // Łódź: outside code page 1252
      {"M\xC3\xBCller \xE2\x82\xAC.txt", u"M\u00FCller \u20AC.txt"},    // €: three bytes
      {"\xE6\x9D\xB1\xE4\xBA\xAC", u"\u6771\u4EAC"},                    // 東京
      {"\xF0\x9F\x8C\xA7 rain", u"\xD83C\xDF27 rain"},  // U+1F327: four bytes, a pair
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},             // U+10FFFF, the last
      {"\xEF\xBF\xBD", u"\uFFFD"},                                     // the replacement character itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_TRUE(is_utf8(c.utf8));
    EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16);
    EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8);
  }
}

// A byte string that is not UTF-8: each byte that starts no well-formed
// sequence is one U+FFFD, and the bytes after it are read afresh.
TEST(PlatformText, BytesThatAreNotUtf8) {
  struct Case {
    std::string bytes;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"M\xFCller.txt", u"M\uFFFDller.txt"},       // ü in code page 1252
      {"\xB3\xF3\x64\x9F", u"\uFFFD\uFFFDd\uFFFD"},  // Łódź in code page 1250
      {"a\x80", u"a\uFFFD"},                       // a lone continuation byte
      {"\xC3", u"\uFFFD"},                         // a sequence cut short by the end
      {"\xE2\x82x", u"\uFFFD\uFFFDx"},             // ... and by a byte that continues nothing
      {"\xC0\xAF", u"\uFFFD\uFFFD"},               // an overlong '/'
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},     // another
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},     // a surrogate written out
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xFF", u"\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_FALSE(is_utf8(c.bytes));
    EXPECT_EQ(utf16_from_utf8(c.bytes), c.utf16);
  }
}

// A surrogate without its partner has no UTF-8 form: it becomes U+FFFD, and
// what follows it is kept.
TEST(PlatformText, UnpairedSurrogatesBecomeTheReplacementCharacter) {
  struct Case {
    std::u16string utf16;
    const char* utf8;
  };
  const Case cases[] = {
      {u"\xD83Cx", "\xEF\xBF\xBDx"},
      {u"\xDF27x", "\xEF\xBF\xBDx"},
      {u"a\xD83C", "a\xEF\xBF\xBD"},
      {u"\xDF27\xD83C", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8);
  }
}

// Code page 1252 by Microsoft's table of it: the 32 bytes 80..9F, five of
// them without a character; from A0 on each byte is its Latin-1 code point.
TEST(PlatformText, CodePage1252) {
  struct Case {
    std::string bytes, utf8;
  } const cases[] = {
      {"\x80", "\xE2\x82\xAC"},  // euro sign U+20AC
      {"\x8A", "\xC5\xA0"},      // S with caron U+0160
      {"\x9F", "\xC5\xB8"},      // Y with diaeresis U+0178
      {"\x85", "\xE2\x80\xA6"},  // ellipsis U+2026
      {"\xA0", "\xC2\xA0"},      // no-break space
      {"M\xDCLLER HOF", "M\xC3\x9CLLER HOF"},
      {"\xFF", "\xC3\xBF"},
      {"\x81\x8D\x8F\x90\x9D", std::string(5 * 3, ' ')},  // each U+FFFD, filled in below
      {"plain", "plain"},
  };
  for (Case c : cases) {
    if (c.utf8 == std::string(15, ' ')) c.utf8 = "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";
    EXPECT_EQ(utf8_from_cp1252(c.bytes), c.utf8) << c.bytes;
  }
}

// A text from a file is judged as a whole: UTF-8 kept, the last character of
// a full 28-byte field cut short U+FFFD, anything else the code page's, by
// `ansi` when it answers.
TEST(PlatformText, TextsFromFilesBecomeUtf8) {
  const std::string tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC";  // 東京
  struct Case {
    const char* what;
    std::string bytes, utf8;
  } const cases[] = {
      {"UTF-8", "M\xC3\x9CLLER HOF", "M\xC3\x9CLLER HOF"},
      {"code page 1252", "M\xDCLLER HOF", "M\xC3\x9CLLER HOF"},
      // A 28-byte field cut inside its last character, and a shorter text
      // whose last byte would start a sequence: code page 1252's JOSÉ.
      {"cut inside its last character", std::string(21, 'S') + "S " + tokyo.substr(0, 5),
       std::string(21, 'S') + "S \xE6\x9D\xB1\xEF\xBF\xBD"},
      {"cut after one byte of four", std::string(27, 'A') + "\xF0", std::string(27, 'A') + "\xEF\xBF\xBD"},
      {"not filling its field", "JOS\xC9", "JOS\xC3\x89"},
      // Not UTF-8 before its end: the whole text is the code page's.
      {"a stray byte before the end", "\xC3\x9C\xFC", "\xC3\x83\xC5\x93\xC3\xBC"},
      {"a lead byte then ASCII", "\xE6x", "\xC3\xA6x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_text(c.bytes, 28), c.utf8) << c.what;
    EXPECT_TRUE(is_utf8(utf8_text(c.bytes, 28))) << c.what;
  }
  const auto answers = [](std::string_view) -> std::string { return "\xC3\xA4"; };
  const auto cannot = [](std::string_view) -> std::string { return ""; };
  EXPECT_EQ(utf8_text("\xE4", 0, answers), "\xC3\xA4");
  EXPECT_EQ(utf8_text("\xC3\xA4", 0, answers), "\xC3\xA4");  // UTF-8 asks no code page
  EXPECT_EQ(utf8_text("\xE4", 0, cannot), "\xC3\xA4");
}

// Windows' device names as the last part of a name, in any case, with any
// extension and with blanks or dots after them; the rule is the same text
// function on every system (only the Windows side refuses them).
TEST(PlatformText, WindowsDeviceNames) {
  for (const char* name : {"CON", "con", "Prn", "AUX", "nul", "COM1", "com9", "LPT1", "lpt9", "aux.txt", "COM1.txt",
                           "con.tar.gz", "NUL.", "nul...", "CON ", "AUX .txt", "lpt3  .log", "out\\aux.txt",
                           "out/COM1.txt", "C:\\data\\nul", "C:nul", "\\\\?\\C:\\x\\con.txt"})
    EXPECT_TRUE(is_windows_device_name(name)) << name;
  for (const char* name : {"", "CO", "CONS", "console.txt", "aux1.txt", "COM0", "COM10", "LPT", "LPTX", "xnul",
                           "nul_.txt", "a.con", "con\\file.txt", "aux/out.txt", "COM1x.txt", " CON", "x.txt"})
    EXPECT_FALSE(is_windows_device_name(name)) << name;
}

// A help text in cmd's syntax: only a backslash that continues a line (after
// a blank, at the line's end) becomes a caret; other backslashes stay.
TEST(PlatformText, CmdSyntax) {
  EXPECT_EQ(cmd_syntax("Example:\n  prog --a 1 \\\n      --b 2 \\\n      in.csv\nDone\n"),
            "Example:\n  prog --a 1 ^\n      --b 2 ^\n      in.csv\nDone\n");
  EXPECT_EQ(cmd_syntax("C:\\data\\in.csv\nprintf 'a\\n'\nx\\\nlast \\"), "C:\\data\\in.csv\nprintf 'a\\n'\nx\\\nlast ^");
  EXPECT_EQ(cmd_syntax(""), "");
}

}  // namespace
}  // namespace hgrvet::platform
