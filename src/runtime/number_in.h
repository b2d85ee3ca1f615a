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
#include <cstdint>
#include <string_view>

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

// The REAL value of a text of at most 10 digits (the whole text's digits as
// one integer, `fraction` of them after the decimal point) with its sign, as
// convert_real forms it: no digit nonzero gives +0. The scan of list-directed
// input uses it for plain decimal values it has already taken apart.
float short_real_value(std::uint64_t digits, int fraction, bool negative);

}  // namespace hgrvet::rt
