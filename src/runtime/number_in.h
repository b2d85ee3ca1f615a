// Text-to-number conversions of input: INTEGER (the Iw field rules, also used
// for list-directed INTEGER values and repeat counts) and REAL (list-directed
// values). They report nothing themselves: the I/O statement that called them
// turns a failure into its diagnostic with the unit and the record.
//
// INTEGER: blanks anywhere are ignored; leading "+" and "0" are skipped and a
// "-" before the first significant digit negates.
//   "+0012" -> 12   " 5" and "5 " -> 5   "-" -> 0   "" -> 0   "-2147483648" ok
//   "12.5", "1E3", "4a", "1-" -> InvalidCharacter (bad_index at ".", "E", "a", "-")
//   "2147483648" -> IntegerRange
// An invalid character anywhere in the field wins over the range.
//
// REAL: at most 10 significant digits are kept (the rest only move the decimal
// exponent); the exponent is a letter E, D or Q (either case) or a bare sign,
// with optional digits; INF and NAN in any case.
//   "12", "12.0", "1.2E1" -> 12.0   ".5" -> 0.5   "1.5D-2" -> 0.015   "1.5+3" -> 1500
//   "-0.0", ".", "E5" -> +0   "-INF" -> -infinity   "12a", "1.2.3" -> InvalidCharacter
//   "1E39", "1E4969", "1E-4969" -> RealRange   "1E-50" -> TooSmall (value unchanged)
// The value itself is never written on a failure.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/powers.h"

namespace hgrvet::rt {

enum class ConvStatus : std::uint8_t {
  Ok,
  InvalidCharacter,  // 0173: bad_index is the offending character's index in the text
  IntegerRange,      // 0171
  RealRange,         // 0176
  TooSmall,          // REAL below the single-precision range: the item keeps its value
};

struct ConvResult {
  ConvStatus status = ConvStatus::Ok;
  int bad_index = -1;
};

// The Iw input rules over a field (blanks ignored, sign, digits).
ConvResult convert_integer(std::string_view field, std::int32_t* value);
// A list-directed REAL value's text.
ConvResult convert_real(std::string_view text, float* value);

// The short form of a number, the one every reader tries first: an optional
// sign and digits, for a REAL with at most one decimal point. scan_plain_*
// convert the text from p up to the first character outside that form (or
// up to end) and say where they stopped; the caller decides whether what
// follows may end the value. Integers of at most 9 digits and reals of at
// most 10 digits never meet a range limit, and the value is the one the full
// conversion gives the same text; a longer text is not plain (end null).
struct PlainInteger {
  const char* end;  // where the scan stopped; nullptr: not plain
  std::int32_t value;
};
struct PlainReal {
  const char* end;
  float value;
};
inline PlainInteger scan_plain_integer(const char* p, const char* end);
inline PlainReal scan_plain_real(const char* p, const char* end);
// The same for a text known to end in a character outside the form (a line
// feed, a blank, a comma...), which stops the scan without a bound.
inline PlainInteger scan_plain_integer_to_stop(const char* p);
inline PlainReal scan_plain_real_to_stop(const char* p);

namespace number_in_detail {

// The 10^k of the short REAL texts, k = -10..9, split as the full conversion
// splits it.
inline constexpr struct ShortPowers {
  Pow10Split at[20]{};
  constexpr ShortPowers() {
    for (int k = -10; k <= 9; ++k) at[k + 10] = pow10_split(k);
  }
} kShortPowers;

inline float with_sign(float magnitude, bool negative) {
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) | (negative ? 0x80000000u : 0u));
}

// At most 10 digits as one integer, `fraction` of them after the point.
inline float short_real_value(std::uint64_t digits, int fraction, bool negative) {
  if (digits == 0) return 0.0f;  // no significant digit: +0
  int k = -fraction;  // -10..0 here, and at most 9 once trailing zeros are dropped
  while (digits % 10 == 0) {
    digits /= 10;
    ++k;
  }
  const Pow10Split& sp = kShortPowers.at[k + 10];
  return with_sign(static_cast<float>((static_cast<double>(digits) * sp.p1) * sp.p2), negative);
}

// kBounded: the text ends at `end`. Otherwise `end` is not looked at: the
// caller guarantees that the text ends in a character outside the form
// before any bound (as a record in its block ends at its line feed).

// An optional sign at p: true for "-"; p moves past it.
template <bool kBounded>
bool scan_sign(const char*& p, const char* end) {
  if ((kBounded && p == end) || (*p != '-' && *p != '+')) return false;
  return *p++ == '-';
}

// The digits from p on, appended to `digits` (modulo 2^64: the callers refuse
// texts with too many); returns where they stop.
template <bool kBounded>
const char* scan_digits(const char* p, const char* end, std::uint64_t& digits) {
  unsigned d;
  while ((!kBounded || p != end) && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9) {
    digits = digits * 10 + d;
    ++p;
  }
  return p;
}

template <bool kBounded>
PlainInteger plain_integer(const char* p, const char* end) {
  const bool negative = scan_sign<kBounded>(p, end);
  std::uint64_t mag = 0;
  const char* const stop = scan_digits<kBounded>(p, end, mag);
  if (stop - p > 9) return {nullptr, 0};
  const std::uint32_t u = static_cast<std::uint32_t>(mag);
  return {stop, static_cast<std::int32_t>(negative ? 0u - u : u)};
}

template <bool kBounded>
PlainReal plain_real(const char* p, const char* end) {
  const bool negative = scan_sign<kBounded>(p, end);
  std::uint64_t digits = 0;
  const char* stop = scan_digits<kBounded>(p, end, digits);
  std::ptrdiff_t count = stop - p;
  std::ptrdiff_t fraction = 0;
  if ((!kBounded || stop != end) && *stop == '.') {
    const char* const point = stop + 1;
    stop = scan_digits<kBounded>(point, end, digits);
    fraction = stop - point;
    count += fraction;
  }
  if (count > 10) return {nullptr, 0.0f};
  return {stop, short_real_value(digits, static_cast<int>(fraction), negative)};
}

}  // namespace number_in_detail

inline PlainInteger scan_plain_integer(const char* p, const char* end) {
  return number_in_detail::plain_integer<true>(p, end);
}
inline PlainReal scan_plain_real(const char* p, const char* end) { return number_in_detail::plain_real<true>(p, end); }
inline PlainInteger scan_plain_integer_to_stop(const char* p) {
  return number_in_detail::plain_integer<false>(p, nullptr);
}
inline PlainReal scan_plain_real_to_stop(const char* p) { return number_in_detail::plain_real<false>(p, nullptr); }

}  // namespace hgrvet::rt
