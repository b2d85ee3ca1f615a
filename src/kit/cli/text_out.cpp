#include "kit/cli/text_out.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace hgrvet::kit {

std::string fmt(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  va_list again;
  va_copy(again, ap);
  const int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  std::string out;
  if (n < 0) {
    out.clear();
  } else if (static_cast<std::size_t>(n) < sizeof buf) {
    out.assign(buf, static_cast<std::size_t>(n));
  } else {
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return out;
}

std::string number(double v, int decimals) {
  std::string s = fmt("%.*f", decimals, v);
  const std::size_t point = s.find('.');
  if (point != std::string::npos) {
    while (s.size() > point + 2 && s.back() == '0') s.pop_back();
  }
  if (s == "-0.0") s = "0.0";
  return s;
}

void append_fixed(std::string& out, double x, int decimals) {
  // |x| < 1e15 < 2^50: the significand times 10^decimals fits 53 + 30 bits.
  if (!(std::fabs(x) < 1e15) || decimals < 0 || decimals > 9) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    out += buf;
    return;
  }
  static constexpr std::uint64_t kPow10[10] = {1,      10,      100,      1000,      10000,
                                               100000, 1000000, 10000000, 100000000, 1000000000};
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(x), &exponent);  // |x| = fraction * 2^exponent, fraction in [0.5, 1)
  // |x| = significand * 2^-shift exactly: 53 bits of significand.
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int shift = 53 - exponent;  // above 3 for |x| < 1e15 (a zero has significand 0)
  const unsigned __int128 scaled = static_cast<unsigned __int128>(significand) * kPow10[decimals];
  unsigned __int128 q = 0;
  if (shift <= 0) {
    q = scaled << -shift;
  } else if (shift < 100) {
    q = scaled >> shift;
    const unsigned __int128 rest = scaled - (q << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  }  // else: below 2^-47 of a unit of the last place and rest < half: 0
  char digits[48];
  int n = 0;
  // The digits in 64 bits where they fit (every value below 1.8e19 units of
  // the last place), which the compiler divides by multiplying.
  while (q > UINT64_MAX) {
    digits[n++] = static_cast<char>('0' + static_cast<int>(q % 10));
    q /= 10;
  }
  auto low = static_cast<std::uint64_t>(q);
  do {
    digits[n++] = static_cast<char>('0' + static_cast<int>(low % 10));
    low /= 10;
  } while (low != 0);
  while (n <= decimals) digits[n++] = '0';  // at least one digit before the point
  if (std::signbit(x)) out.push_back('-');
  for (int i = n - 1; i >= 0; --i) {
    out.push_back(digits[i]);
    if (i == decimals && decimals > 0) out.push_back('.');
  }
}

std::string fixed_text(double x, int decimals) {
  std::string s;
  append_fixed(s, x, decimals);
  return s;
}

std::string xml_escape(const std::string& s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '&':
        o += "&amp;";
        break;
      case '<':
        o += "&lt;";
        break;
      case '>':
        o += "&gt;";
        break;
      case '"':
        o += "&quot;";
        break;
      default:
        o += c;
    }
  }
  return o;
}

}  // namespace hgrvet::kit
