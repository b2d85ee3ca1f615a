// Text building shared by the calibration report and the companion tools'
// tables and SVG charts.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace hgrvet::kit {

// printf into a string, of any length.
std::string fmt(const char* format, ...);

// A REAL as a person writes it: up to `decimals` decimals, trailing zeros
// dropped but one kept (35.0, 42.15, -99.0).
std::string number(double v, int decimals = 3);
// A count and its noun, "1 row", "3 rows": the noun takes an s unless the
// count is one.
template <typename Count>
std::string counted(Count n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

// x written with `decimals` (0 to 9) digits after the point, the digits of
// printf's "%.*f": the exact binary value rounded to the nearest, a tie to
// the even last digit, a minus sign for any negative value (-0.00 too).
// Exact integer arithmetic on the double's significand, no printf on the way
// for |x| below 1e15 (larger values, infinities and NaN are printf's).
void append_fixed(std::string& out, double x, int decimals);
// The same in two steps, for a writer that lays out many numbers: the units
// of the last place of |x| rounded to `decimals` (0 to 3) digits, false for
// |x| not below 1e15 (and NaN), which append_fixed leaves to printf; and the
// text of those units written backwards so that it ends just before `end`,
// with its minus sign when `negative`, returning where it starts (at most
// 24 characters).
bool fixed_units(double x, int decimals, std::uint64_t* units);
char* put_units(char* end, bool negative, std::uint64_t units, int decimals);

// scaled * 2^-shift (0 < shift < 64) rounded to a whole number, half to even:
// the one rounding of every fixed-point text, as printf rounds.
inline std::uint64_t rounded_shift(std::uint64_t scaled, int shift) {
  std::uint64_t q = scaled >> shift;
  const std::uint64_t rest = scaled - (q << shift);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  return q;
}

// The texts of 00..99, two digits written at a time.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// A table's rows laid out in a block of their own and appended to `out` a
// block at a time: numbers with append_fixed's digits, characters and texts,
// in order. Whatever is held is appended by flush() and when it goes.
class BlockWriter {
 public:
  explicit BlockWriter(std::string& out) : out_(out) {}
  ~BlockWriter() { flush(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // x with `decimals` decimals, as printf's "%.*f" writes it.
  void fixed(double x, int decimals) {
    if (decimals != 3 || !small_fixed3(x)) fixed_any(x, decimals);
  }
  void put(char c) {
    room(1);
    block_[held_++] = c;
  }
  void put(std::string_view text);
  // Room for n characters (at most 64) at the end of what is held, for the
  // caller to write; held with advance().
  char* room_for(std::size_t n) {
    room(n);
    return block_ + held_;
  }
  void advance(std::size_t n) { held_ += n; }
  void flush();

 private:
  void room(std::size_t n) {
    if (held_ + n > sizeof block_) flush();
  }
  void fixed_any(double x, int decimals);
  // The usual number of a table, three decimals of a normal double of at
  // least 2^-63 whose whole part has at most three digits, written here at
  // once: its thousandths rounded from its exact binary value (half to even,
  // as printf rounds), then the sign, the whole part, the point and the three
  // decimals, front to back. False, nothing written, for any other number.
  bool small_fixed3(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int shift = 1075 - static_cast<int>((bits >> 52) & 0x7FF);
    if (shift < 11 || shift > 63) return false;  // 2^42 and above, below 2^-63, zero and subnormals
    const std::uint64_t q =
        rounded_shift(((bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52)) * 1000, shift);
    if (q > 999999) return false;  // a whole part of four digits or more
    const auto units = static_cast<std::uint32_t>(q);
    const std::uint32_t whole = units / 1000;
    const std::uint32_t fraction = units - whole * 1000;
    room(8);  // "-999.999" at most
    char* p = block_ + held_;
    if ((bits >> 63) != 0) *p++ = '-';
    if (whole >= 100) {
      const std::uint32_t hundreds = whole / 100;
      *p++ = static_cast<char>('0' + hundreds);
      const std::uint32_t pair = whole - hundreds * 100;
      *p++ = kDigitPairs[2 * pair];
      *p++ = kDigitPairs[2 * pair + 1];
    } else if (whole >= 10) {
      *p++ = kDigitPairs[2 * whole];
      *p++ = kDigitPairs[2 * whole + 1];
    } else {
      *p++ = static_cast<char>('0' + whole);
    }
    *p++ = '.';
    const char* const digits = kDigitTriples.data() + 3 * fraction;
    p[0] = digits[0];
    p[1] = digits[1];
    p[2] = digits[2];
    held_ = static_cast<std::size_t>(p + 3 - block_);
    return true;
  }
  // The texts of 000..999, three digits written at once.
  static constexpr std::array<char, 3000> kDigitTriples = [] {
    std::array<char, 3000> t{};
    for (int i = 0; i < 1000; ++i) {
      t[static_cast<std::size_t>(3 * i)] = static_cast<char>('0' + i / 100);
      t[static_cast<std::size_t>(3 * i + 1)] = static_cast<char>('0' + i / 10 % 10);
      t[static_cast<std::size_t>(3 * i + 2)] = static_cast<char>('0' + i % 10);
    }
    return t;
  }();
  std::string& out_;
  char block_[8192];
  std::size_t held_ = 0;
};
std::string fixed_text(double x, int decimals);

// A text for an SVG or XML document: & < > " written as entities, in UTF-8
// (platform::text_utf8: a text in a code page converted), each control
// character XML does not allow (below U+0020 but tab, CR and LF) U+FFFD.
std::string xml_escape(const std::string& text);

}  // namespace hgrvet::kit
