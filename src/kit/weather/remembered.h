// What a costly function gives for a value, remembered for the values met: a
// station's days repeat their readings, and one value always gives the one
// result. A table of 2^14 places by the value's bits, hashed; a value whose
// place holds another is worked out again and takes the place.
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace hgrvet::kit {

template <typename Result>
class RememberedByValue {
 public:
  // make(v)'s result, made only when v is not remembered.
  template <typename Make>
  const Result& operator()(double v, Make make) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    Place& p = places_[static_cast<std::size_t>(((bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ULL) >> 50)];
    if (!p.known || p.bits != bits) p = Place{bits, make(v), true};
    return p.result;
  }

 private:
  struct Place {
    std::uint64_t bits = 0;
    Result result{};
    bool known = false;
  };
  std::array<Place, std::size_t{1} << 14> places_{};
};

}  // namespace hgrvet::kit
