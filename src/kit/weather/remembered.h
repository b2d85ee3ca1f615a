// Results remembered for the values met, in tables of 2^n places: a station's
// days repeat their readings, and one value (or one cell's text) always
// gives the one result. A key's place is hashed_place's; a key whose place
// holds another is worked out again and takes the place.
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace hgrvet::kit {

// The place of a 64-bit key in a table of 2^(64 - shift) places: the key
// times 2^64 / golden ratio, the top bits of the product (Fibonacci hashing).
constexpr std::size_t hashed_place(std::uint64_t key, int shift) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift);
}

// The key of a double's bits: the high bits, where values close together
// differ, folded into the low ones.
constexpr std::uint64_t value_key(std::uint64_t bits) { return bits ^ (bits >> 29); }

// What a costly function gives for a double, remembered in 2^14 places by
// the value's bits.
template <typename Result>
class RememberedByValue {
 public:
  // make(v)'s result, made only when v is not remembered.
  template <typename Make>
  const Result& operator()(double v, Make make) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    Place& p = places_[hashed_place(value_key(bits), 64 - kBits)];
    if (!p.known || p.bits != bits) p = Place{bits, make(v), true};
    return p.result;
  }

 private:
  struct Place {
    std::uint64_t bits = 0;
    Result result{};
    bool known = false;
  };
  static constexpr int kBits = 14;
  std::array<Place, std::size_t{1} << kBits> places_{};
};

}  // namespace hgrvet::kit
