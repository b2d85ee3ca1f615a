#include "kit/base/units.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace hgrvet::kit {

namespace {
// A plain decimal ([-]digits[.digits], at least one digit) of at most 15
// digits: its digits as an integer m below 10^15 < 2^53 and its k decimals
// make it m / 10^k, both exact doubles, so the one correctly rounded
// division gives the double nearest the text, as std::from_chars does. Any
// other text (an exponent, more digits, a second sign or point) is none here
// and left to std::from_chars.
std::optional<double> short_decimal(const char* b, const char* e) {
  static constexpr double kPow10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const bool negative = b != e && *b == '-';
  if (negative) ++b;
  // The digits as one integer (wrapping past 15 digits, when the text is
  // refused anyway), and where the point stands.
  std::uint64_t m = 0;
  const char* point = nullptr;
  for (const char* p = b; p != e; ++p) {
    const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
    if (digit <= 9) {
      m = m * 10 + digit;
    } else if (*p == '.' && point == nullptr) {
      point = p;
    } else {
      return std::nullopt;
    }
  }
  const auto digits = (e - b) - (point != nullptr ? 1 : 0);
  if (digits == 0 || digits > 15) return std::nullopt;
  const auto decimals = point != nullptr ? e - point - 1 : 0;
  const double v = static_cast<double>(m) / kPow10[decimals];
  return negative ? -v : v;
}
}  // namespace

std::optional<double> parse_number(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  // The common plain decimal first: it holds only digits, a point and a
  // leading minus, which the check below accepts.
  if (const std::optional<double> quick = short_decimal(text.data(), text.data() + text.size())) return quick;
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
