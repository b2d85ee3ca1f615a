// Number output: the characters of Iw, Aw and Fw.d fields, and the exponent
// form of diagnostic values. Each function fills exactly its field.
//
// Fw.d rounding. A REAL is not rounded by the C library, but by this digit
// conversion (the one whose results the output files of this program have
// always had):
//   - x = q * 10^k with q in [0.1, 1), q a double formed from two tables of
//     powers of ten; n = k + d significant digits reach the d-th decimal,
//     at most 9.
//   - q is expanded to 16 decimal digits by repeated multiplication by 10; if
//     the remainder after the 9th digit, times 10 and rounded to single
//     precision, is 10.0, the 16th digit is raised by one (carrying). That
//     lifts a stored value lying just below a decimal point of the field up
//     to it.
//   - An exact tie (digit n+1 is 5, digits n+2..16 are 0) is rounded to the
//     even digit; every other value is rounded by adding 0.5 * 10^-n to q.
//   - The n digits are then produced by repeated multiplication by 10; if the
//     remainder times 10, rounded to single precision, is 10.0 the last digit
//     is raised by one. This is what makes single-precision values that print
//     with nines under the C library print as the decimal the user typed.
// Worked examples (the float nearest the decimal shown):
//   0.125 F6.2 -> "  0.12"  exact tie, 2 is even: kept
//   0.375 F6.2 -> "  0.38"  exact tie, 7 is odd: rounded up
//   0.625 F6.2 -> "  0.62"; 0.875 F6.2 -> "  0.88"; 0.0625 F7.3 -> "  0.062"
//   2.5 F3.0 -> " 2."; 12.5 F3.0 -> "12."   exact ties, even digit kept
//   47.625 F6.2 -> " 47.63" a tie in decimal, but q = 0.47625000000000006
//                           expands to 4762500000000001: not a tie, so the
//                           half is added like for any other value
//   0.015 F6.2 -> "  0.02"  stored 0.0149999997: 0.1999999966 after the
//                           half is added, the last-digit test lifts it
//   0.9995 F6.3 -> " 0.999" stored 0.99949998: no tie, no lift
//   99.9999 F7.3 -> "100.000"; 123.456 F6.3 -> "******"
//   -0.0004 F7.3 -> "  0.000" (no sign on a value that shows as zero)
// Zero is written without sign ("0.000", the leading "0" only when it fits);
// Inf and NaN are written at the left of the field with "-" when the sign bit
// is set; a value that does not fit its field is w asterisks.
//
// The output file writes hundreds of thousands of these fields per run, so the
// common cases are inline here (see number_out.cpp for why they give the same
// digits as the conversion done step by step); the rest is out of line.
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/powers.h"

#if defined(__GNUC__)
#define HGRVET_HOT_INLINE [[gnu::always_inline]]
#else
#define HGRVET_HOT_INLINE
#endif

namespace hgrvet::rt {

// Iw: w columns (1..255), right-justified, "-" for negatives, asterisks when
// sign and digits do not fit.
inline void format_integer(std::int32_t v, std::uint32_t w, char* out);

// Aw of a CHARACTER value of length n: the first w characters if w < n, else
// right-justified after w - n blanks.
inline void format_character(const char* v, std::uint32_t n, std::uint32_t w, char* out);

// Fw.d: w columns (1..255), d digits after the point (0..255).
inline void format_fixed(float x, std::uint32_t w, std::uint32_t d, char* out);

// The diagnostic value insert: exponent form in 16 columns with 9 digits after
// the point and an upper-case E: -5.5 gives "-0.550000000E+01", 1e6 gives
// " 0.100000000E+07", zero " 0.000000000E+00"; Inf and NaN at the left of the
// field with "-" when the sign bit is set ("-Inf" and twelve blanks), as Fw.d
// writes them.
void format_exponent(float x, char out[16]);

namespace number_out_detail {

// -------------------------------------------------------------- powers of ten

// The half added to q when rounding to n digits: the double nearest 0.5*10^-n.
inline constexpr double kHalf[10] = {5e-1, 5e-2, 5e-3, 5e-4, 5e-5, 5e-6, 5e-7, 5e-8, 5e-9, 5e-10};

inline constexpr std::uint64_t kPow10[11] = {1ull,         10ull,         100ull,        1000ull,
                                             10000ull,     100000ull,     1000000ull,    10000000ull,
                                             100000000ull, 1000000000ull, 10000000000ull};

inline constexpr int kMinE2 = -149;  // the smallest subnormal
inline constexpr int kMaxE2 = 127;

// k and 10^-k (the product P1 * P2 of pow10_split rounded to double) for every binary
// exponent of a REAL: k = trunc(e2 * 0.301029995664).
struct PowerSplit {
  int k;
  double scale;
};
inline constexpr std::array<PowerSplit, kMaxE2 - kMinE2 + 1> kSplit = [] {
  std::array<PowerSplit, kMaxE2 - kMinE2 + 1> t{};
  for (int e2 = kMinE2; e2 <= kMaxE2; ++e2) {
    const int k = static_cast<int>(e2 * 0.301029995664);
    const Pow10Split sp = pow10_split(-k);
    t[static_cast<std::size_t>(e2 - kMinE2)] = {k, sp.p1 * sp.p2};
  }
  return t;
}();

// ------------------------------------------------------------ exact products

struct Wide {
  std::uint64_t hi, lo;
};

inline Wide mul_wide(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ using u128 = unsigned __int128;
  const u128 p = static_cast<u128>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
  const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xFFFFFFFFu)};
#endif
}

// Safety margins, as 64-bit fractions of a unit of the last digit.
//
// The digits of q + half (and of (q + half) * 0.1 after a carry into a new
// digit) stray from the exact S = q * 10^n + 1/2 by less than
// 2^-50 * (10^(n+1) / 2 + 4) units of the last digit.
// An exact tie at n digits is only possible when q * 10^n lies within 2 units
// of the 16th digit of a half (the 16-digit expansion strays by less than one
// unit, and the lift of its 16th digit adds one), that is when the fraction
// of S lies within 4 * 10^-(16-n) of 0 or 1; the first margin is the wider.
inline constexpr std::array<std::uint64_t, 9> kDigitMargin = [] {
  std::array<std::uint64_t, 9> t{};
  for (int n = 0; n <= 8; ++n) {
    std::uint64_t u = 1;  // a unit of the 16th digit, in units of the n-th
    for (int i = 0; i < 16 - n; ++i) u *= 10;
    const std::uint64_t tie = (~0ull / u) * 4 + 4;
    const std::uint64_t loops = (1ull << 14) * (kPow10[n + 1] / 2 + 4);
    t[static_cast<std::size_t>(n)] = tie > loops ? tie : loops;
  }
  return t;
}();
// The remainder from which the last digit is raised: single(t * 10) = 10.0
// for t at or above 1 - 2^-21 / 10.
inline constexpr std::uint64_t kLiftPoint = ~0ull - ((1ull << 43) / 10);
inline constexpr std::uint64_t kHalfUnit = 1ull << 63;

// Steps 5 to 8 for q in [0.1, 1) and n = k + d <= 8 significant digits, from
// the exact product S = q * 10^n + 1/2: its integer part is the digits unless
// a decision point (a half-way point, a digit boundary, the lift of the last
// digit) lies within the margin, and then it returns false (the caller
// converts step by step). On success k and n are those after step 7 (n <= 0:
// no digit reaches the field) and v holds the n digits.
inline bool digits_from_product(double q, int& k, int& n, std::uint32_t& v) {
  if (n < 0) {  // no digit reaches the field; q stays below 1
    v = 0;
    return true;
  }
  const std::uint64_t b = std::bit_cast<std::uint64_t>(q);
  const std::uint64_t e = b >> 52;
  if (e - 1019 > 3) return false;  // q outside [1/16, 1)
  // q = m * 2^-56 with m < 2^56 (the mantissa moved up by the exponent).
  const std::uint64_t m = ((b & ((1ull << 52) - 1)) | (1ull << 52)) << (e - 1019);
  const Wide p = mul_wide(m, kPow10[n]);
  const std::uint64_t frac = p.lo << 8;
  const std::uint64_t s_int = ((p.hi << 8) | (p.lo >> 56)) + (frac >> 63);
  const std::uint64_t s_frac = frac + kHalfUnit;  // modulo 2^64
  const std::uint64_t margin = kDigitMargin[static_cast<std::size_t>(n)];
  if (s_frac + margin <= 2 * margin) return false;                // near a half-way point
  if (s_frac - (kLiftPoint - margin) <= 2 * margin) return false;  // near the lift
  if (s_int >= kPow10[n]) {  // q + half reached 1: one digit more (step 7)
    ++k;
    ++n;
  }
  v = static_cast<std::uint32_t>(s_int);
  if (n != 0 && s_frac > kLiftPoint && v + 1 != kPow10[n]) ++v;  // a lift through nines is dropped
  return true;
}

// --------------------------------------------------------------- characters

inline constexpr std::array<char, 200> kPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    t[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// The point and three decimals of every r < 1000: ".000" ... ".999".
inline constexpr std::array<char, 4000> kPointAndThree = [] {
  std::array<char, 4000> t{};
  for (int i = 0; i < 1000; ++i) {
    t[static_cast<std::size_t>(4 * i)] = '.';
    t[static_cast<std::size_t>(4 * i + 1)] = static_cast<char>('0' + i / 100);
    t[static_cast<std::size_t>(4 * i + 2)] = static_cast<char>('0' + i / 10 % 10);
    t[static_cast<std::size_t>(4 * i + 3)] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// Every r < 10000 right-justified in 4 columns: "   0" ... "9999", so that
// the year, day and month fields of the output file take one store.
inline constexpr std::array<char, 40000> kRight4 = [] {
  std::array<char, 40000> t{};
  for (int i = 0; i < 10000; ++i) {
    int v = i;
    for (int c = 3; c >= 0; --c) {
      t[static_cast<std::size_t>(4 * i + c)] = (v != 0 || c == 3) ? static_cast<char>('0' + v % 10) : ' ';
      v /= 10;
    }
  }
  return t;
}();

inline char* put_pair(char* p, std::uint32_t r) {
  p -= 2;
  std::memcpy(p, &kPairs[2 * r], 2);
  return p;
}

// Write the last `count` decimal digits of v (zero-padded) ending at p, right
// to left; v keeps the digits above them. Returns the new start.
inline char* put_low_digits(char* p, std::uint32_t& v, int count) {
  switch (count) {
    case 0:
      return p;
    case 1:
      *--p = static_cast<char>('0' + v % 10);
      v /= 10;
      return p;
    case 2:
      p = put_pair(p, v % 100);
      v /= 100;
      return p;
    case 3:
      *--p = static_cast<char>('0' + v % 10);
      p = put_pair(p, v / 10 % 100);
      v /= 1000;
      return p;
    default:
      for (; count >= 2; count -= 2) {
        p = put_pair(p, v % 100);
        v /= 100;
      }
      if (count != 0) {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
      }
      return p;
  }
}

// Write all digits of v (at least one) ending at p. Returns the new start.
inline char* put_digits(char* p, std::uint32_t v) {
  while (v >= 100) {
    p = put_pair(p, v % 100);
    v /= 100;
  }
  if (v >= 10) return put_pair(p, v);
  *--p = static_cast<char>('0' + v);
  return p;
}

// Blank a field of w columns: overlapping stores of fixed size for the short
// fields of the program's records, rather than a call.
inline void blank_field(char* out, std::uint32_t w) {
  static constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (w > 16) {
    std::memset(out, ' ', w);
  } else if (w >= 8) {
    std::memcpy(out, kBlanks, 8);
    std::memcpy(out + w - 8, kBlanks, 8);
  } else if (w >= 4) {
    std::memcpy(out, kBlanks, 4);
    std::memcpy(out + w - 4, kBlanks, 4);
  } else {
    out[0] = ' ';
    out[w / 2] = ' ';
    out[w - 1] = ' ';
  }
}

inline void stars(std::uint32_t w, char* out) { std::memset(out, '*', w); }

// The columns of an Fw.d field for a value x ~ 0.G1 G2 ... Gn * 10^k: the sign
// (only on a value that shows, n >= 1), the digits before the point (k of them
// when k > 0), the point and d decimals; the "0" before the point, written
// when there is room, is not counted.
struct FixedShape {
  int sign;
  int int_digits;
  int len;
};
inline FixedShape fixed_shape(bool negative, int k, int n, int d) {
  const bool shows = n >= 1;
  const int sign = negative && shows ? 1 : 0;
  const int int_digits = shows && k > 0 ? k : 0;
  return {sign, int_digits, sign + int_digits + 1 + d};
}

// The Fw.d layout when the n digits in v reach exactly the d-th decimal, so
// that v is the value as a fixed-point number with d decimals (n <= 0: the
// value shows as zero, with no digit and no sign). Right-justified; w
// asterisks when it does not fit.
HGRVET_HOT_INLINE inline void lay_out_fixed(bool negative, int k, int n, std::uint32_t v, std::uint32_t w, int d,
                                            char* out) {
  const FixedShape f = fixed_shape(negative, k, n, d);
  if (f.len > static_cast<int>(w)) return stars(w, out);
  blank_field(out, w);
  char* p = out + w;
  if (d == 3) {  // the output file's F7.3 and F6.3: point and decimals in one store
    p -= 4;
    std::memcpy(p, &kPointAndThree[4 * (v % 1000)], 4);
    v /= 1000;
  } else {
    p = put_low_digits(p, v, d);
    *--p = '.';
  }
  if (f.int_digits != 0) {
    p = put_digits(p, v);
  } else if (static_cast<int>(w) > f.len) {
    *--p = '0';
  }
  if (f.sign != 0) *--p = '-';
}

// Every Fw.d field the fast path below does not take: Inf and NaN,
// subnormals, more than 8 significant digits, d > 7, w > 16, and values near
// a decision point of the digit conversion.
void format_fixed_general(float x, std::uint32_t w, std::uint32_t d, char* out);

// Fw.d for a zero or a normal REAL with at most 8 digits reaching the field
// (the output file's fields). False when the general path must run.
HGRVET_HOT_INLINE inline bool format_fixed_fast(float x, std::uint32_t w, std::uint32_t d, char* out) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  const std::uint32_t biased = (bits >> 23) & 0xFF;
  if (d > 7 || w > 16 || biased == 0xFF) return false;
  const int dd = static_cast<int>(d);
  int k = 0;
  int n = 0;  // digits that reach the field (n <= 0: the value shows as zero)
  std::uint32_t v = 0;
  if (biased != 0) {
    // Steps 1 to 4: x = q * 10^k with q in [0.1, 1).
    const PowerSplit& ps = kSplit[static_cast<std::size_t>(static_cast<int>(biased) - 127 - kMinE2)];
    k = ps.k;
    double q = ps.scale * static_cast<double>(std::bit_cast<float>(bits & 0x7FFFFFFFu));
    if (q >= 1.0) {
      q = q * 0.1;
      ++k;
      if (q >= 1.0) {
        q = q * 0.1;
        ++k;
      }
    }
    n = k + dd;
    if (n > 8 || !digits_from_product(q, k, n, v)) return false;
  } else if ((bits & 0x7FFFFFFFu) != 0) {
    return false;  // subnormal
  }

  lay_out_fixed((bits >> 31) != 0, k, n, v, w, dd, out);
  return true;
}

}  // namespace number_out_detail

inline void format_integer(std::int32_t v, std::uint32_t w, char* out) {
  using namespace number_out_detail;
  const bool negative = v < 0;
  const std::uint32_t u = negative ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  if (!negative && u < 10000 && w >= 4) {
    if (w > 4) blank_field(out, w - 4);
    std::memcpy(out + (w - 4), &kRight4[4 * u], 4);
    return;
  }
  const std::uint32_t room = w - (negative ? 1u : 0u);  // columns for the digits
  if (room < 10 && u >= kPow10[room]) return stars(w, out);
  blank_field(out, w);
  char* p = put_digits(out + w, u);
  if (negative) *--p = '-';
}

inline void format_character(const char* v, std::uint32_t n, std::uint32_t w, char* out) {
  if (w < n) {
    std::memcpy(out, v, w);
    return;
  }
  std::memset(out, ' ', w - n);
  std::memcpy(out + (w - n), v, n);
}

HGRVET_HOT_INLINE inline void format_fixed(float x, std::uint32_t w, std::uint32_t d, char* out) {
  if (!number_out_detail::format_fixed_fast(x, w, d, out)) number_out_detail::format_fixed_general(x, w, d, out);
}

}  // namespace hgrvet::rt
