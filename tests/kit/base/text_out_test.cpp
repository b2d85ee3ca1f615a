// The fixed-point texts of the kit held against the C library's printf "%.*f"
// on the values that matter: ties of the exact binary value, values just
// beside them, signs and zeros, the largest and the smallest doubles, and a
// spread of values of every size at each count of decimals, with and without
// a field width and a '+' sign.
#include "kit/base/text_out.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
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

std::string printf_fixed(double x, int d, int width, bool plus) {
  char buf[512];
  std::snprintf(buf, sizeof buf, plus ? "%+*.*f" : "%*.*f", width, d, x);
  return buf;
}

double from_bits(std::uint64_t bits) {
  double x = 0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// A value, a count of decimals and the text expected.
struct Case {
  double x;
  int decimals;
  const char* text;
};

TEST(FixedText, NamedCases) {
  const Case cases[] = {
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
      {4503599627370495.5, 0, "4503599627370496"},  // a tie beyond 64-bit units: to even
      {4503599627370494.5, 0, "4503599627370494"},
      {18446744073709551616.0, 3, "18446744073709551616.000"},  // 2^64
      {1e300, 0,  // the exact value of the double nearest 10^300
       "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864"
       "0437044438328838781769425232353604305756447921847867069828483872009265758037378302337947880900593689"
       "53234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160"},
      {std::numeric_limits<double>::denorm_min(), 3, "0.000"},
      {-std::numeric_limits<double>::denorm_min(), 0, "-0"},
      {0.5, 0, "0"},
      {1.5, 0, "2"},
      {-2.5, 0, "-2"},
      {1e-5, 6, "0.000010"},
      {0.1, 20, "0.10000000000000000555"},  // the binary value's own digits
      {0.1, 40, "0.1000000000000000055511151231257827021182"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(fixed_text(c.x, c.decimals), c.text);
    EXPECT_EQ(fixed_text(c.x, c.decimals), printf_fixed(c.x, c.decimals));
  }
}

// Infinities and NaN as the C library's %f writes them: "inf" and "nan"
// after the sign of the sign bit, in the field's width.
TEST(FixedText, InfinitiesAndNaN) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(fixed_text(inf, 2), "inf");
  EXPECT_EQ(fixed_text(-inf, 0), "-inf");
  EXPECT_EQ(fixed_text(std::copysign(nan, 1.0), 3), "nan");
  EXPECT_EQ(fixed_text(std::copysign(nan, -1.0), 3), "-nan");
  EXPECT_EQ(fixed_text(inf, 1, 6, true), "  +inf");
  EXPECT_EQ(fixed_text(std::copysign(nan, -1.0), 1, 5), " -nan");
}

// The layout: the sign before the digits (a '+' for any value without the
// sign bit when asked, -0.0 keeps its '-'), spaces up to the width, and a
// text wider than its width as it is.
TEST(FixedText, SignsAndWidths) {
  struct Laid {
    double x;
    int decimals, width;
    bool plus;
    const char* text;
  } const cases[] = {
      {1.25, 1, 7, false, "    1.2"}, {-1.25, 1, 7, false, "   -1.2"}, {0.0, 1, 0, true, "+0.0"},
      {-0.0, 1, 0, true, "-0.0"},    {-0.04, 1, 5, true, " -0.0"},    {12345.678, 2, 3, false, "12345.68"},
      {7.0, 0, 4, true, "  +7"},
  };
  for (const Laid& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fixed_text(c.x, c.decimals, c.width, c.plus), c.text);
    EXPECT_EQ(fixed_text(c.x, c.decimals, c.width, c.plus), printf_fixed(c.x, c.decimals, c.width, c.plus));
  }
}

// Every finite double, by random bit patterns (every exponent equally
// often, subnormals and the largest values among them), at every count of
// decimals, with random widths and signs.
TEST(FixedText, AgreesWithPrintfOnAnyDouble) {
  Numbers next{0xD1B54A32D192ED03u};
  for (int i = 0; i < 40000; ++i) {
    const double x = from_bits(next());
    if (!std::isfinite(x)) continue;
    const int d = static_cast<int>(next() % (kMaxFixedDecimals + 1));
    const int width = static_cast<int>(next() % 4 == 0 ? next() % 60 : 0);
    const bool plus = (next() & 1) != 0;
    ASSERT_EQ(fixed_text(x, d, width, plus), printf_fixed(x, d, width, plus)) << x << " with " << d;
  }
}

// The ties of d decimals are the doubles odd * 2^-(d + 1): x * 10^d ends in
// exactly one half. Each is rounded to the even last digit and its
// neighbours half an ulp away to the nearest, for whole parts of every size
// (units beyond 2^32 and beyond 2^64 too).
TEST(FixedText, TiesAndTheirNeighbours) {
  Numbers next{0x8CB92BA72F3D8DD7u};
  int checked = 0;
  for (int d = 0; d <= kMaxFixedDecimals; ++d) {
    for (int i = 0; i < 600; ++i) {
      const int bits = 1 + static_cast<int>(next() % 53);
      const std::uint64_t odd = (next() >> (64 - bits)) | 1;
      const double tie = std::ldexp(static_cast<double>(odd), -(d + 1));
      for (const double x : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, INFINITY), -tie}) {
        ASSERT_EQ(fixed_text(x, d), printf_fixed(x, d)) << x << " with " << d;
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 41 * 600 * 4);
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
// characters put, in order, across the writer's own short forms (0 to 3
// decimals, units below 2^32 and beyond, signs, zeros), the values its
// short forms leave to the digits routine (more decimals, 1e15 and above,
// infinities) and enough rows to fill many blocks.
TEST(BlockWriter, LaysOutWhatPrintfWrites) {
  Numbers next{0x2545F4914F6CDD1Du};
  const double named[] = {0.0, -0.0, 0.0005, -0.0005, 9.9995, 999.9995, 1000.0, -1234.5675, 4294967.295,
                          4294967.2955, 1e15, -3e20, INFINITY, -INFINITY};
  std::string laid, expected = "head,";
  laid = "head,";
  {
    BlockWriter w(laid);
    for (int row = 0; row < 20000; ++row) {
      const int d = row % 7 == 6 ? 5 : row % 4;
      const double x = row < static_cast<int>(std::size(named))
                           ? named[row]
                           : static_cast<double>(next() >> 11) / 9007199254740992.0 *
                                 std::pow(10.0, static_cast<int>(next() % 10) - 3) * ((next() & 1) ? -1 : 1);
      if (d == 3 && row % 2 == 0)
        w.fixed<3>(x);  // a column's own count of decimals
      else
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

// printf into a string of any length: texts on either side of the first
// buffer's 512 bytes are whole.
TEST(Fmt, TextsOfAnyLength) {
  for (const std::size_t n : {0u, 1u, 507u, 508u, 509u, 510u, 511u, 512u, 2000u}) {
    const std::string x(n, 'x');
    EXPECT_EQ(fmt("%s|%03d", x.c_str(), 7), x + "|007") << n;
  }
  EXPECT_EQ(fmt("%.1f F (%.1f C)", 77.0, 25.0), "77.0 F (25.0 C)");
}

// A number as a person writes it: printf's digits, trailing zeros dropped
// but one kept, and no "-0.0".
TEST(Number, TrailingZerosDroppedOneKept) {
  const Case cases[] = {
      {35.0, 3, "35.0"},     {42.15, 3, "42.15"}, {-99.0, 2, "-99.0"},         {-0.0001, 3, "0.0"},
      {-0.0, 1, "0.0"},      {0.125, 2, "0.12"},  {1.23456789, 6, "1.234568"}, {2.5, 0, "2"},
      {1e20, 1, "100000000000000000000.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(number(c.x, c.decimals), c.text) << c.x;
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
