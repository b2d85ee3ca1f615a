#include "kit/base/text_out.h"

#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/platform_process.h"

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

namespace {
constexpr std::uint64_t kPow10[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// |x| = significand * 2^-shift exactly, taken from the double's bits: a
// normal double has the hidden bit, a subnormal one the smallest exponent.
void split_double(double x, std::uint64_t* significand, int* shift) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  *significand = bits & ((std::uint64_t{1} << 52) - 1);
  *shift = 1074;  // a subnormal: significand * 2^-1074
  if (biased != 0) {
    *significand |= std::uint64_t{1} << 52;
    *shift = 1075 - biased;  // above 2 for |x| < 1e15
  }
}
}  // namespace

bool fixed_units(double x, int decimals, std::uint64_t* units) {
  if (!(std::fabs(x) < 1e15) || decimals < 0 || decimals > 3) return false;
  std::uint64_t significand = 0;
  int shift = 0;
  split_double(x, &significand, &shift);
  // The significand times 10^decimals below 2^53 * 1000 < 2^63: the units of
  // the last place in 64 bits, and the rest beside half of one.
  const std::uint64_t scaled = significand * kPow10[decimals];
  // shift > 2 for |x| < 1e15; from 64 on, scaled < 2^63 <= half a unit: 0.
  *units = shift < 64 ? rounded_shift(scaled, shift) : 0;
  return true;
}

namespace {
// The whole part of units below 2^32 and their `Decimals` decimals, the
// divisions by constants.
template <int Decimals>
char* put_small_units(char* p, std::uint32_t q) {
  if constexpr (Decimals > 0) {
    constexpr std::uint32_t kScale = Decimals == 2 ? 100 : 1000;
    std::uint32_t fraction = q % kScale;
    q /= kScale;
    if constexpr (Decimals == 3) {
      *--p = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    *--p = kDigitPairs[2 * fraction + 1];
    *--p = kDigitPairs[2 * fraction];
    *--p = '.';
  }
  while (q >= 100) {
    const std::uint32_t pair = q % 100;
    q /= 100;
    *--p = kDigitPairs[2 * pair + 1];
    *--p = kDigitPairs[2 * pair];
  }
  if (q >= 10) {
    *--p = kDigitPairs[2 * q + 1];
    *--p = kDigitPairs[2 * q];
  } else {
    *--p = static_cast<char>('0' + q);
  }
  return p;
}
}  // namespace

char* put_units(char* end, bool negative, std::uint64_t q, int decimals) {
  char* p = end;
  // Whole numbers, two and three decimals, the writers' usual ones, of units
  // below 2^32.
  if ((decimals == 0 || decimals == 2 || decimals == 3) && q <= UINT32_MAX) {
    const auto small = static_cast<std::uint32_t>(q);
    p = decimals == 0 ? put_small_units<0>(p, small)
                      : decimals == 2 ? put_small_units<2>(p, small) : put_small_units<3>(p, small);
    if (negative) *--p = '-';
    return p;
  }
  auto put_pair = [&p](unsigned pair) {
    *--p = kDigitPairs[2 * pair + 1];
    *--p = kDigitPairs[2 * pair];
  };
  // The decimals, zeros kept, then the point.
  if (decimals > 0) {
    std::uint64_t fraction = q % kPow10[decimals];
    q /= kPow10[decimals];
    int left = decimals;
    for (; left >= 2; left -= 2) {
      put_pair(static_cast<unsigned>(fraction % 100));
      fraction /= 100;
    }
    if (left == 1) *--p = static_cast<char>('0' + fraction);
    *--p = '.';
  }
  // The whole part, at least one digit.
  while (q >= 100) {
    put_pair(static_cast<unsigned>(q % 100));
    q /= 100;
  }
  if (q >= 10)
    put_pair(static_cast<unsigned>(q));
  else
    *--p = static_cast<char>('0' + q);
  if (negative) *--p = '-';
  return p;
}

namespace {
// The C library's exact conversion, for what the digits below do not cover.
void append_printed(std::string& out, double x, int decimals) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
  out += buf;
}
}  // namespace

void append_fixed(std::string& out, double x, int decimals) {
  // |x| < 1e15 < 2^50: the significand times 10^decimals fits 53 + 30 bits.
  if (!(std::fabs(x) < 1e15) || decimals < 0 || decimals > 9) return append_printed(out, x, decimals);
  char text[64];
  char* p = text + sizeof text;
  if (std::uint64_t q = 0; fixed_units(x, decimals, &q)) {
    p = put_units(p, std::signbit(x), q, decimals);
    out.append(p, static_cast<std::size_t>(text + sizeof text - p));
    return;
  }
#if defined(__SIZEOF_INT128__)
  // The exact product in 128 bits, rounded half to even at the last digit.
  __extension__ using u128 = unsigned __int128;
  std::uint64_t significand = 0;
  int shift = 0;
  split_double(x, &significand, &shift);
  const u128 scaled = static_cast<u128>(significand) * kPow10[decimals];
  u128 q = 0;
  if (shift <= 0) {
    q = scaled << -shift;
  } else if (shift < 100) {
    q = scaled >> shift;
    const u128 rest = scaled - (q << shift);
    const u128 half = static_cast<u128>(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  }  // else: below 2^-47 of a unit of the last place and rest < half: 0
  // The text built backwards from its end in one buffer, appended at once.
  int n = 0;
  auto put = [&](char c) {
    *--p = c;
    if (++n == decimals && decimals > 0) *--p = '.';
  };
  // The digits in 64 bits where they fit (every value below 1.8e19 units of
  // the last place), which the compiler divides by multiplying.
  while (q > UINT64_MAX) {
    put(static_cast<char>('0' + static_cast<int>(q % 10)));
    q /= 10;
  }
  auto low = static_cast<std::uint64_t>(q);
  do {
    put(static_cast<char>('0' + static_cast<int>(low % 10)));
    low /= 10;
  } while (low != 0);
  while (n <= decimals) put('0');  // at least one digit before the point
  if (std::signbit(x)) *--p = '-';
  out.append(p, static_cast<std::size_t>(text + sizeof text - p));
#else
  // Without 128-bit integers (MSVC, 32-bit targets): as for the values beyond 1e15.
  append_printed(out, x, decimals);
#endif
}

void BlockWriter::fixed_any(double x, int decimals) {
  std::uint64_t q = 0;
  if (!fixed_units(x, decimals, &q)) {
    flush();
    append_fixed(out_, x, decimals);
    return;
  }
  const bool negative = std::signbit(x);
  // The text's length first (its sign, the whole part's digits, the
  // point and the decimals), then its digits written from its end, in the
  // block.
  std::size_t n = (negative ? 2 : 1) + (decimals > 0 ? static_cast<std::size_t>(decimals) + 1 : 0);
  for (std::uint64_t whole = q / kPow10[decimals]; whole >= 10; whole /= 10) ++n;
  room(n);
  put_units(block_ + held_ + n, negative, q, decimals);
  held_ += n;
}

void BlockWriter::put(std::string_view text) {
  if (text.size() > sizeof block_) {
    flush();
    out_.append(text);
    return;
  }
  room(text.size());
  std::memcpy(block_ + held_, text.data(), text.size());
  held_ += text.size();
}

void BlockWriter::flush() {
  out_.append(block_, held_);
  held_ = 0;
}

std::string fixed_text(double x, int decimals) {
  std::string s;
  append_fixed(s, x, decimals);
  return s;
}

std::string xml_escape(const std::string& text) {
  // UTF-8 whatever code page the text came in, and without the control
  // characters XML does not allow: a strict parser reads every chart.
  const std::string s = platform::text_utf8(text);
  std::string o;
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      o += "\xEF\xBF\xBD";
      continue;
    }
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
