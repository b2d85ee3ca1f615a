// CHARACTER*N: a fixed-length text of N bytes, padded on the right with blanks.
#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

namespace hgrvet::rt {

template <std::size_t N>
struct Chars {
  static constexpr std::size_t size = N;
  char c[N];

  // Store left-justified: a shorter value is padded with blanks, a longer one cut.
  void assign(std::string_view v) {
    const std::size_t n = v.size() < N ? v.size() : N;
    std::memcpy(c, v.data(), n);
    std::memset(c + n, ' ', N - n);
  }
  std::string_view view() const { return {c, N}; }
  // The text without its trailing blanks.
  std::string_view trimmed() const {
    std::size_t n = N;
    while (n > 0 && c[n - 1] == ' ') --n;
    return {c, n};
  }
};

}  // namespace hgrvet::rt
