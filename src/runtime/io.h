// READ and WRITE statements over units: formatted (walking a Format) and
// list-directed input. Each statement starts on a new record; a fault inside a
// statement is reported with the statement's site.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/chars.h"
#include "runtime/checks.h"
#include "runtime/site.h"

namespace hgrvet::rt {

class Format;  // runtime/format.h

enum class ItemType : std::uint8_t { Integer, Real, Character };

// An input item: where a value read is stored.
struct Item {
  ItemType type;
  std::uint32_t length;  // bytes of a CHARACTER item
  void* p;
};
inline Item item(std::int32_t& v) { return {ItemType::Integer, 4, &v}; }
inline Item item(float& v) { return {ItemType::Real, 4, &v}; }
template <std::size_t N>
Item item(Chars<N>& v) {
  return {ItemType::Character, static_cast<std::uint32_t>(N), v.c};
}
template <class T>
Item item(Var<T>& v) {
  return item(v.ref());
}

// An output item: the value written.
struct OutItem {
  ItemType type;
  std::uint32_t length;
  union {
    std::int32_t i;
    float r;
    const char* c;
  };
};
inline OutItem out(std::int32_t v) {
  OutItem o{ItemType::Integer, 4, {}};
  o.i = v;
  return o;
}
inline OutItem out(float v) {
  OutItem o{ItemType::Real, 4, {}};
  o.r = v;
  return o;
}
template <std::size_t N>
OutItem out(const Chars<N>& v) {
  OutItem o{ItemType::Character, static_cast<std::uint32_t>(N), {}};
  o.c = v.c;
  return o;
}

void write_formatted(int unit, const Site& site, const Format& fmt, const OutItem* items, std::size_t n);
void read_formatted(int unit, const Site& site, const Format& fmt, const Item* items, std::size_t n);
void read_list(int unit, const Site& site, const Item* items, std::size_t n);

template <class... T>
void write(int unit, const Site& site, const Format& fmt, const T&... values) {
  if constexpr (sizeof...(T) == 0) {
    write_formatted(unit, site, fmt, nullptr, 0);
  } else {
    const OutItem items[] = {out(values)...};
    write_formatted(unit, site, fmt, items, sizeof...(T));
  }
}

}  // namespace hgrvet::rt
