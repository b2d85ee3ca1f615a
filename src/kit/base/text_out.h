// Text building shared by the calibration report and the companion tools'
// tables and SVG charts.
#pragma once
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// A function taking a printf format as its argument f and the values from
// argument a on: the compiler checks each call's values against its format
// (MinGW's vsnprintf is the C99 one, its "gnu_printf").
#if defined(__MINGW32__)
#define HGRVET_PRINTF_FORMAT(f, a) __attribute__((format(gnu_printf, f, a)))
#elif defined(__GNUC__)
#define HGRVET_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define HGRVET_PRINTF_FORMAT(f, a)
#endif

namespace hgrvet::kit {

// printf into a string, of any length.
HGRVET_PRINTF_FORMAT(1, 2) std::string fmt(const char* format, ...);

// A REAL as a person writes it: up to `decimals` (0 to 40) decimals, the
// fixed-point digits below with trailing zeros dropped but one kept (35.0,
// 42.15, -99.0), and 0.0 for a value that rounds to -0.0.
std::string number(double v, int decimals = 3);
// A count and its noun, "1 row", "3 rows": the noun takes an s unless the
// count is one.
template <typename Count>
std::string counted(Count n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

// Fixed-point text, the bytes of printf's "%.*f". One rounding (rounds_up),
// one digits routine (fixed_digits, through fixed_units and put_units for
// the usual numbers) and one layout routine (fixed_layout): the digits of |x|
// at `decimals` places are those of its exact binary value times
// 10^decimals rounded to the nearest whole number, a tie to the even one;
// the sign is the sign bit's, so -0.0 and a negative value that rounds to
// zero are written -0.00, as printf writes them.

// The most decimals the fixed-point writers take, and the longest text they
// write at that many: the sign, the 309 whole digits of the largest double,
// the point and the decimals.
inline constexpr int kMaxFixedDecimals = 40;
inline constexpr std::size_t kFixedTextMax = 1 + 309 + 1 + kMaxFixedDecimals;

// Whether a whole number rounds up to the next once the bits below it are
// dropped, half to even: `half` the first bit dropped, `beyond` whether any
// bit below that one is set, `odd` the whole number's last bit.
constexpr bool rounds_up(bool half, bool beyond, bool odd) { return half && (beyond || odd); }

// scaled * 2^-shift (0 < shift < 64) rounded to a whole number (rounds_up).
inline std::uint64_t rounded_shift(std::uint64_t scaled, int shift) {
  const std::uint64_t q = scaled >> shift;
  const std::uint64_t rest = scaled - (q << shift);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return q + (rounds_up(rest >= half, rest != half, (q & 1) != 0) ? 1 : 0);
}

// |x| = significand * 2^-shift exactly, taken from the double's bits: a
// normal double has the hidden bit, a subnormal one the smallest exponent.
struct BinaryValue {
  std::uint64_t significand;
  int shift;
};
inline BinaryValue binary_value(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0) return {fraction, 1074};
  return {fraction | (std::uint64_t{1} << 52), 1075 - biased};
}

inline constexpr std::uint64_t kPow10[10] = {1,      10,      100,      1000,      10000,
                                              100000, 1000000, 10000000, 100000000, 1000000000};

// The units of the last of `decimals` places of |x|, |x| * 10^decimals
// rounded (rounds_up), in 64-bit arithmetic: for 0 to 3 decimals of |x|
// below 2^50 (above 1e15), false for any other x (infinities and NaN too).
inline bool fixed_units(double x, int decimals, std::uint64_t* units) {
  if (static_cast<unsigned>(decimals) > 3) return false;
  const BinaryValue b = binary_value(x);
  // Below 2^50 the shift is 3 or more (and 1074 for zero and the
  // subnormals), and the significand times 10^decimals is below
  // 2^53 * 1000 < 2^63: the units and the rest in 64 bits. From a shift of
  // 64 on, scaled < 2^63 is less than half a unit: 0.
  if (b.shift < 3) return false;
  const std::uint64_t scaled = b.significand * kPow10[decimals];
  *units = b.shift < 64 ? rounded_shift(scaled, b.shift) : 0;
  return true;
}

// The texts of 00..99, two digits written at a time.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

namespace fixed_detail {
// The texts ".000" to ".999", the point and three decimals moved at once.
inline constexpr std::array<char, 4000> kPointTriples = [] {
  std::array<char, 4000> t{};
  for (std::size_t i = 0; i < 1000; ++i) {
    t[4 * i] = '.';
    t[4 * i + 1] = static_cast<char>('0' + i / 100);
    t[4 * i + 2] = static_cast<char>('0' + i / 10 % 10);
    t[4 * i + 3] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// The whole part of units below 2^32 and their `Decimals` (0 to 3)
// decimals ending before p, the divisions by constants.
template <int Decimals>
char* put_small_units(char* p, std::uint32_t q) {
  static_assert(Decimals >= 0 && Decimals <= 3);
  if constexpr (Decimals > 0) {
    constexpr auto kScale = static_cast<std::uint32_t>(kPow10[Decimals]);
    const std::uint32_t fraction = q % kScale;
    q /= kScale;
    if constexpr (Decimals == 3) {
      p -= 4;
      std::memcpy(p, kPointTriples.data() + 4 * fraction, 4);
    } else if constexpr (Decimals == 2) {
      *--p = kDigitPairs[2 * fraction + 1];
      *--p = kDigitPairs[2 * fraction];
      *--p = '.';
    } else {
      *--p = static_cast<char>('0' + fraction);
      *--p = '.';
    }
  }
  while (q >= 100) {
    const std::uint32_t pair = q % 100;
    q /= 100;
    *--p = kDigitPairs[2 * pair + 1];
    *--p = kDigitPairs[2 * pair];
  }
  if (q >= 10) {
    *--p = kDigitPairs[2 * q + 1];
    *--p = kDigitPairs[2 * q];
  } else {
    *--p = static_cast<char>('0' + q);
  }
  return p;
}
// Any units and 0 to 19 decimals.
char* put_wide_units(char* end, std::uint64_t units, int decimals);
// fixed_digits beyond fixed_units: any double, any decimals.
char* wide_digits(char* end, double x, int decimals);
}  // namespace fixed_detail

// The text of `units` of the last of `decimals` (0 to 19) places, without a
// sign, ending just before `end`; returns where it starts (at most 21
// characters: the 20 digits of 2^64 and the point, or 19 decimals, the
// point and the whole part's 0).
inline char* put_units(char* end, std::uint64_t units, int decimals) {
  if (units <= UINT32_MAX) {
    const auto small = static_cast<std::uint32_t>(units);
    if (decimals == 0) return fixed_detail::put_small_units<0>(end, small);
    if (decimals == 1) return fixed_detail::put_small_units<1>(end, small);
    if (decimals == 2) return fixed_detail::put_small_units<2>(end, small);
    if (decimals == 3) return fixed_detail::put_small_units<3>(end, small);
  }
  return fixed_detail::put_wide_units(end, units, decimals);
}

// The digits routine: |x| at `decimals` (0 to kMaxFixedDecimals) places,
// its whole part (at least one digit), the point and the decimals, without
// a sign, ending just before `end`; "inf" and "nan" for those. Returns where
// the text starts, at most kFixedTextMax - 1 characters before `end`.
inline char* fixed_digits(char* end, double x, int decimals) {
  if (std::uint64_t units = 0; fixed_units(x, decimals, &units)) return put_units(end, units, decimals);
  return fixed_detail::wide_digits(end, x, decimals);
}

// The layout routine: the text of a number whose digits start at `digits`
// and end before `end` given its sign, '-' when `negative`, '+' for any
// other when `plus` (printf's '+' flag), then spaces in front up to a field
// of `width` characters (printf's width). The caller's buffer has room for
// the width before `end`. Returns where the text starts.
inline char* fixed_layout(char* digits, const char* end, bool negative, int width = 0, bool plus = false) {
  char* p = digits;
  if (negative)
    *--p = '-';
  else if (plus)
    *--p = '+';
  if (width > 0)
    while (end - p < width) *--p = ' ';
  return p;
}

// x as printf's "%*.*f" writes it (with `plus`, "%+*.*f"): `decimals` 0 to
// kMaxFixedDecimals, a `width` of at most kFixedTextMax.
void append_fixed(std::string& out, double x, int decimals, int width = 0, bool plus = false);
std::string fixed_text(double x, int decimals, int width = 0, bool plus = false);

// A whole number with its thousands grouped by commas, as the help texts and
// the findings write a large one: 12000 -> "12,000".
std::string grouped(long n);

// The text of one output, made a piece at a time: its maker appends to
// `text` and calls made() after each piece. A sink that writes to a file (the
// OutputSet's temporary file) takes what is held away once it reaches
// kSpillBytes, so a long table is never held whole; this plain one keeps it
// all (standard output, tests).
class TextSink {
 public:
  static constexpr std::size_t kSpillBytes = std::size_t{1} << 16;
  TextSink() = default;
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;
  virtual ~TextSink() = default;
  std::string text;
  void made() {
    if (text.size() >= kSpillBytes) spill();
  }

 protected:
  // Writes `text` on and empties it.
  virtual void spill() {}
};

// A table's rows laid out in a block of their own and appended to `out` a
// block at a time: numbers with append_fixed's digits, characters and texts,
// in order. Whatever is held is appended by flush() and when it goes; given a
// sink, each block appended is a piece made.
class BlockWriter {
 public:
  explicit BlockWriter(std::string& out) : out_(out) {}
  explicit BlockWriter(TextSink& sink) : out_(sink.text), sink_(&sink) {}
  ~BlockWriter() { flush(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // x with `decimals` decimals, as printf's "%.*f" writes it; with the
  // count of decimals fixed, as a table's columns have it, the usual numbers
  // are laid out here at once.
  void fixed(double x, int decimals);
  template <int Decimals>
  [[gnu::always_inline]] void fixed(double x) {
    std::uint64_t units = 0;
    if (!fixed_units(x, Decimals, &units) || units > UINT32_MAX) return fixed_long(x, Decimals);
    // A sign, ten digits and the point at most, laid out at the end of the
    // first half of a buffer and moved into the block as one 16-byte piece.
    char text[2 * kShortFixed];
    char* const end = text + kShortFixed;
    const char* const start = fixed_layout(put_units(end, units, Decimals), end, std::signbit(x));
    room(kShortFixed);
    std::memcpy(block_ + held_, start, kShortFixed);
    held_ += static_cast<std::size_t>(end - start);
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
  static constexpr std::size_t kShortFixed = 16;
  void fixed_long(double x, int decimals);
  std::string& out_;
  TextSink* sink_ = nullptr;
  char block_[8192];
  std::size_t held_ = 0;
};

// A text for an SVG or XML document: & < > " written as entities, in UTF-8
// (platform::text_utf8: a text in a code page converted), each control
// character XML does not allow (below U+0020 but tab, CR and LF) U+FFFD.
std::string xml_escape(const std::string& text);

}  // namespace hgrvet::kit
