// READ(unit,*) of INTEGER and REAL variables, typed when the statement is
// compiled: the daily record's READ. A record of plain numbers is taken whole:
// found with one search for its line feed, its values converted while
// scanned (the short form of number_in.h), separated by blanks, tabs and
// single commas. Nothing is stored unless every value is found; any other
// record (a null, a slash, a repeat, a quote, another character, too few
// values on it, a record that runs beyond the block) goes to read_list from
// the record's start, which gives it the full list-directed rules.
#pragma once
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "runtime/io.h"
#include "runtime/number_in.h"
#include "runtime/units.h"

namespace hgrvet::rt {

template <class... T>
void read_numbers(int unit, const Site& site, T&... values);

namespace list_numbers_detail {

// The characters of a record of plain numbers, one table: blank and tab
// separate values; a digit, sign or point starts one; blank, tab, comma,
// slash and the record's end (a carriage return, or the line feed) end one.
enum : std::uint8_t { kBlank = 1, kStarts = 2, kEnds = 4 };
inline constexpr struct CharTable {
  std::uint8_t at[256]{};
  constexpr CharTable() {
    for (const char c : {' ', '\t'}) at[static_cast<unsigned char>(c)] |= kBlank;
    for (const char c : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '-', '+', '.'})
      at[static_cast<unsigned char>(c)] |= kStarts;
    for (const char c : {' ', '\t', ',', '/', '\r', '\n'}) at[static_cast<unsigned char>(c)] |= kEnds;
  }
} kChars;
inline bool is(char c, std::uint8_t what) { return (kChars.at[static_cast<unsigned char>(c)] & what) != 0; }

// The record's values in [p, lf), where *lf is its line feed: no scan below
// passes it, since a line feed is neither a blank, a comma, a digit, a sign
// nor a point. A carriage return also ends the record (a value needed after
// it is on the next record, which the next value's scan refuses).
struct Line {
  const char* p;
  const char* lf;

  // The separator before a value: blanks and tabs, and after a value one
  // comma among them (a comma before the first value is a null).
  bool to_value(bool first) {
    while (is(*p, kBlank)) ++p;
    if (!first && *p == ',') {
      ++p;
      while (is(*p, kBlank)) ++p;
    }
    return is(*p, kStarts);
  }
  static bool ends(const char* q) { return is(*q, kEnds); }
  template <class T>
  bool take(bool first, T& v) {
    if (!to_value(first)) return false;
    const auto x = scan(p, static_cast<T*>(nullptr));
    if (x.end == nullptr || !ends(x.end)) return false;
    v = x.value;
    p = x.end;
    return true;
  }
  static PlainInteger scan(const char* q, std::int32_t*) { return scan_plain_integer_to_stop(q); }
  static PlainReal scan(const char* q, float*) { return scan_plain_real_to_stop(q); }
};

template <class... T, std::size_t... I>
bool take_all(Line& line, std::tuple<T...>& got, std::index_sequence<I...>) {
  return (line.take(I == 0, std::get<I>(got)) && ...);
}

}  // namespace list_numbers_detail

template <class... T>
void read_numbers(int unit, const Site& site, T&... values) {
  static_assert(((std::is_same_v<T, std::int32_t> || std::is_same_v<T, float>) && ...));
  Connection& conn = units().get(unit);
  list_numbers_detail::Line line;
  if (conn.line_in_block(&line.p, &line.lf, site)) [[likely]] {
    std::tuple<T...> got;
    if (list_numbers_detail::take_all(line, got, std::index_sequence_for<T...>{})) [[likely]] {
      std::tie(values...) = got;
      conn.line_done(line.lf);
      return;
    }
  }
  const Item items[] = {item(values)...};
  read_list(unit, site, items, sizeof...(T));
}

}  // namespace hgrvet::rt
