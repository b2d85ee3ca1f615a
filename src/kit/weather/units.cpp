#include "kit/weather/units.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace hgrvet::kit {

std::optional<double> parse_number(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  // Decimal notation only: digits, one point, sign, exponent. strtod alone would
  // take "inf", "nan" and hexadecimal forms, which no weather network writes.
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
  }
  // std::from_chars reads as strtod does, correctly rounded, without a copy
  // or the locale; a leading plus sign is strtod's too, and a result strtod
  // calls out of range (an overflow, or below the normal doubles) is none.
  const char* b = text.data();
  const char* e = b + text.size();
  if (*b == '+') {
    ++b;
    if (b == e || *b == '-' || *b == '+') return std::nullopt;
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(b, e, v, std::chars_format::general);
  if (ec != std::errc() || end != e || !std::isfinite(v)) return std::nullopt;
  if (v != 0 && std::fabs(v) < std::numeric_limits<double>::min()) return std::nullopt;
  return v;
}

std::optional<std::int64_t> parse_integer(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::size_t i = 0;
  if (text[0] == '-' || text[0] == '+') i = 1;
  if (i == text.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  return text[0] == '-' ? -v : v;
}

std::optional<double> parse_length_m(std::string_view text) {
  auto strip_unit = [&](std::string_view unit) -> std::optional<std::string_view> {
    if (text.size() <= unit.size() || text.substr(text.size() - unit.size()) != unit) return std::nullopt;
    std::string_view num = text.substr(0, text.size() - unit.size());
    while (!num.empty() && num.back() == ' ') num.remove_suffix(1);
    return num;
  };
  if (auto num = strip_unit("ft")) {
    if (auto v = parse_number(*num)) return *v * kMetresPerFoot;
    return std::nullopt;
  }
  if (auto num = strip_unit("m")) {
    if (auto v = parse_number(*num)) return *v;
  }
  return std::nullopt;
}

}  // namespace hgrvet::kit
