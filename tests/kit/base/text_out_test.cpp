// The fixed-point texts of the kit held against the C library's printf "%.*f"
// on the values that matter: ties of the exact binary value, values just
// beside them, signs and zeros, and a spread of values of every size below
// 1e15 at each count of decimals.
#include "kit/base/text_out.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace hgrvet::kit {
namespace {

// A repeatable stream of 64-bit numbers (xorshift).
struct Numbers {
  std::uint64_t seed;
  std::uint64_t operator()() {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  }
};

std::string printf_fixed(double x, int d) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", d, x);
  return buf;
}

TEST(FixedText, NamedCases) {
  struct Case {
    double x;
    int decimals;
    const char* text;
  } const cases[] = {
      {0.125, 2, "0.12"},  // an exact tie: to the even digit
      {0.375, 2, "0.38"},  // an exact tie: to the even digit
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {0.005, 2, "0.01"},  // 0.005 is a little above its decimal text
      {1.005, 2, "1.00"},  // and 1.005 a little below
      {-0.001, 2, "-0.00"},
      {-0.0, 2, "-0.00"},
      {0.0, 3, "0.000"},
      {65.0, 2, "65.00"},
      {-12.3456, 3, "-12.346"},
      {99999.999, 1, "100000.0"},
      {123456789012345.0, 2, "123456789012345.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(fixed_text(c.x, c.decimals), c.text);
    EXPECT_EQ(fixed_text(c.x, c.decimals), printf_fixed(c.x, c.decimals));
  }
}

TEST(FixedText, AgreesWithPrintfAcrossSizes) {
  Numbers next{0x9E3779B97F4A7C15u};
  int checked = 0;
  for (int d = 0; d <= 9; ++d) {
    for (int i = 0; i < 20000; ++i) {
      // A random significand at a random scale, and the ties and their
      // neighbours of `d` decimals.
      const double mantissa = static_cast<double>(next() >> 11) / 9007199254740992.0;  // [0, 1)
      const int scale = static_cast<int>(next() % 30) - 12;
      double x = mantissa * std::pow(10.0, scale);
      if (i % 3 == 1) x = (std::floor(x * std::pow(10.0, d)) + 0.5) / std::pow(10.0, d);
      if (i % 3 == 2) x = std::nextafter(x, 0.0);
      if (next() & 1) x = -x;
      if (!(std::fabs(x) < 1e15)) continue;
      ASSERT_EQ(fixed_text(x, d), printf_fixed(x, d)) << x << " with " << d;
      ++checked;
    }
  }
  EXPECT_GT(checked, 150000);
}

// A table laid out in a BlockWriter is the texts of printf "%.*f" and of the
// characters put, in order, across the writer's own short forms (three
// decimals below 1000 and beyond, signs, zeros), the values printf alone
// writes (1e15 and above, infinities) and enough rows to fill many blocks.
TEST(BlockWriter, LaysOutWhatPrintfWrites) {
  Numbers next{0x2545F4914F6CDD1Du};
  const double named[] = {0.0, -0.0, 0.0005, -0.0005, 9.9995, 999.9995, 1000.0, -1234.5675, 4294967.295,
                          4294967.2955, 1e15, -3e20, INFINITY, -INFINITY};
  std::string laid, expected = "head,";
  laid = "head,";
  {
    BlockWriter w(laid);
    for (int row = 0; row < 20000; ++row) {
      const int d = row % 5 == 4 ? 2 : 3;
      const double x = row < static_cast<int>(std::size(named))
                           ? named[row]
                           : static_cast<double>(next() >> 11) / 9007199254740992.0 *
                                 std::pow(10.0, static_cast<int>(next() % 10) - 3) * ((next() & 1) ? -1 : 1);
      w.fixed(x, d);
      expected += printf_fixed(x, d);
      if (row % 7 == 0) {
        w.put(std::string_view("; "));
        expected += "; ";
      }
      w.put('\n');
      expected += '\n';
    }
  }
  EXPECT_EQ(laid, expected);
}

// A chart's text: XML's specials as entities, a name in code page 1252 in
// its characters (on Windows through the ANSI code page, 1252 where the suite
// runs), each control character XML does not allow U+FFFD, tab kept.
TEST(XmlEscape, TextsAreWellFormedUtf8) {
  EXPECT_EQ(xml_escape("R&D <N> \"A\""), "R&amp;D &lt;N&gt; &quot;A&quot;");
  EXPECT_EQ(xml_escape("M\xDCLLER"), "M\xC3\x9CLLER");
  EXPECT_EQ(xml_escape("M\xC3\x9CLLER"), "M\xC3\x9CLLER");
  EXPECT_EQ(xml_escape(std::string("A\0B\x1F\tC", 6)), "A\xEF\xBF\xBD" "B\xEF\xBF\xBD\tC");
}

}  // namespace
}  // namespace hgrvet::kit
