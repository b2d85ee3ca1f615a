// The numbers of a weather file's cells, remembered by their text (weather.cpp
// reads every cell through it): a station's file repeats its readings, and one
// text always reads as the one number, of one kind.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "kit/weather/placeholders.h"
#include "kit/weather/remembered.h"
#include "kit/base/units.h"

namespace hgrvet::kit {

// What a cell's number is to the reader: no number, a value, a value of the
// --missing list, or a value of the default list that the --missing given
// leaves out (read as data, and named by the plausibility checks).
enum class NumberKind : std::uint8_t { None, Value, Missing, Suspect };
struct NumberReading {
  NumberKind kind = NumberKind::None;
  double value = 0;
};

// The numbers of the cells met, by their text: a station's file repeats its
// readings, and one text always reads as the one number, of one kind. Texts
// of at most 8 characters are remembered; a longer one is read each time. A
// text is read 8 bytes at a time from its start: those bytes must be
// readable, as every cell of a table is (csv.h); the ones past its end do not
// count.
class NumberTexts {
 public:
  static constexpr int kLeastBits = 6;  // at least 64 texts
  static constexpr int kMostBits = 14;  // at most 16384 texts
  // Room for about as many texts as the table has cells (its memory in
  // proportion to the file's), at most 2^most_bits; `most_bits` below
  // kMostBits (at least 1) makes a small table, as a test does to force
  // collisions and evictions.
  NumberTexts(std::size_t cells, const Placeholders& missing, const std::vector<double>& suspect,
              int most_bits = kMostBits)
      : missing_(missing), suspect_(suspect) {
    most_bits = std::clamp(most_bits, 1, kMostBits);
    shift_ = 64 - std::min(kLeastBits, most_bits);
    while (shift_ > 64 - most_bits && (std::size_t{1} << (64 - shift_)) < 2 * cells) --shift_;
    known_.resize(std::size_t{1} << (64 - shift_));
  }
  // The number of texts the table has room for.
  std::size_t room() const { return known_.size(); }
  NumberReading operator()(std::string_view text) {
    if (text.empty() || text.size() > 8) return classify(parse_number(text));
    std::uint64_t chars = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // The cell's bytes are the low ones of the word read at its start.
      std::memcpy(&chars, text.data(), 8);
      if (text.size() < 8) chars &= (std::uint64_t{1} << (8 * text.size())) - 1;
    } else {
      for (const char c : text) chars = chars << 8 | static_cast<unsigned char>(c);
    }
    const auto size = static_cast<std::uint8_t>(text.size());
    Known& k = known_[hashed_place(chars ^ size, shift_)];
    if (!k.known || k.chars != chars || k.size != size) {
      const NumberReading r = classify(parse_number(text));
      k = Known{chars, r.value, size, true, r.kind};
    }
    return NumberReading{k.kind, k.value};
  }
  // A number's kind: the placeholders are compared by value, so -99.00 and
  // -9.9e1 are the -99 of the list.
  NumberReading classify(std::optional<double> v) const {
    if (!v) return {};
    if (missing_.has_value(*v)) return {NumberKind::Missing, *v};
    if (std::binary_search(suspect_.begin(), suspect_.end(), *v)) return {NumberKind::Suspect, *v};
    return {NumberKind::Value, *v};
  }

 private:
  int shift_ = 64 - kLeastBits;
  struct Known {
    std::uint64_t chars = 0;
    double value = 0;
    std::uint8_t size = 0;
    bool known = false;
    NumberKind kind = NumberKind::None;
  };
  std::vector<Known> known_;
  const Placeholders& missing_;
  const std::vector<double>& suspect_;
};

}  // namespace hgrvet::kit
