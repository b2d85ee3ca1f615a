// Text-to-number conversions of input: INTEGER (the Iw field rules, also used
// for list-directed INTEGER values and repeat counts) and REAL (list-directed
// values). They report nothing themselves: the I/O statement that called them
// turns a failure into its diagnostic with the unit and the record.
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

}  // namespace hgrvet::rt
