// The Fw.d digit conversion, step by step, for comparison with the program's.
#include "support/fixed_reference.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <array>

namespace hgrvet::test {
namespace {

double nearest_double(const std::string& decimal) { return std::strtod(decimal.c_str(), nullptr); }

// P1: 10^0 .. 10^13, by repeated multiplication (exact).
double p1(int j) {
  double p = 1.0;
  for (int i = 0; i < j; ++i) p = p * 10.0;
  return p;
}

// P2: 10^(14m - 56), the double nearest the power.
double p2(int m) {
  static std::vector<double> table = [] {
    std::vector<double> t;
    for (int i = 0; i < 8; ++i) t.push_back(nearest_double("1e" + std::to_string(14 * i - 56)));
    return t;
  }();
  return table.at(static_cast<std::size_t>(m));
}

// 0.5 * 10^-n, the double nearest that power.
double half(int n) {
  static std::vector<double> table = [] {
    std::vector<double> t;
    for (int i = 0; i <= 9; ++i) t.push_back(nearest_double("5e-" + std::to_string(i + 1)));
    return t;
  }();
  return table.at(static_cast<std::size_t>(n));
}

int truncate(double t) { return static_cast<int>(std::trunc(t)); }

// The single-precision test: truncate(single(t * 10)) = 10.
bool lifts(double t) { return truncate(static_cast<double>(static_cast<float>(t * 10.0))) == 10; }

// Add one to the last of the digits first..last, carrying through trailing
// nines; a carry through nothing but nines is dropped.
void add_one(int* first, int* last) {
  int* p = last - 1;
  while (p >= first && *p == 9) --p;
  if (p < first) return;
  *p += 1;
  for (++p; p < last; ++p) *p = 0;
}

struct Digits {
  int k = 0;
  int count = 0;  // the significant digits produced (none: shows as zero)
  std::array<int, 9> g{};
};

// Steps 1 to 8 for a finite nonzero x. fixed_n >= 0 asks for that many
// significant digits instead of the k + d rule.
Digits convert(float x, int d, int fixed_n) {
  // 1. a = |x|, e2 its binary exponent.
  const double a = std::fabs(static_cast<double>(x));
  int e2;
  if (std::fpclassify(x) == FP_SUBNORMAL) {
    e2 = std::ilogb(x * 33554432.0f) - 25;
  } else {
    e2 = std::ilogb(x);
  }
  // 2.
  int k = truncate(e2 * 0.301029995664);
  // 3.
  const int s = 56 - k;
  const int m = truncate(s * 0.07142857142857142);
  const int j = s - 14 * m;
  double q = (p1(j) * p2(m)) * a;
  // 4.
  for (int i = 0; i < 2; ++i) {
    if (q >= 1.0) {
      q = q * 0.1;
      k = k + 1;
    }
  }
  // 5.
  int n = fixed_n >= 0 ? fixed_n : k + d;
  if (n > 9) n = 9;
  // 6.
  if (n >= 0) {
    std::array<int, 17> D{};  // D[1..16]
    double t = q;
    double r9 = 0.0;
    for (int i = 1; i <= 16; ++i) {
      t = t * 10.0;
      const int digit = truncate(t);
      D[static_cast<std::size_t>(i)] = digit;
      t = t - digit;
      if (i == 9) r9 = t;
    }
    if (lifts(r9)) add_one(&D[1], &D[16] + 1);
    bool tie = D[static_cast<std::size_t>(n + 1)] == 5;
    for (int i = n + 2; i <= 16; ++i)
      if (D[static_cast<std::size_t>(i)] != 0) tie = false;
    bool round_up = true;
    if (tie) round_up = (n > 0 && D[static_cast<std::size_t>(n)] % 2 == 1) || (n == 0 && k != 0);
    if (round_up) q = q + half(n);
  }
  // 7.
  if (q >= 1.0) {
    q = q * 0.1;
    k = k + 1;
    n = std::min(n + 1, 9);
  }
  // 8.
  Digits out;
  out.k = k;
  if (n <= 0) return out;
  double t = q;
  for (int i = 0; i < n; ++i) {
    t = t * 10.0;
    const int digit = truncate(t);
    out.g[static_cast<std::size_t>(out.count++)] = digit;
    t = t - digit;
  }
  if (lifts(t)) add_one(out.g.data(), out.g.data() + out.count);
  return out;
}

bool sign_bit(float x) { return std::signbit(x); }

}  // namespace

std::string reference_fixed(float x, int w, int d) {
  const std::string stars(static_cast<std::size_t>(w), '*');
  auto right = [&](const std::string& text) {
    if (static_cast<int>(text.size()) > w) return stars;
    return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
  };

  if (std::isinf(x) || std::isnan(x)) {
    std::string text = sign_bit(x) ? "-" : "";
    text += std::isnan(x) ? "NaN" : "Inf";
    if (static_cast<int>(text.size()) > w) return stars;
    return text + std::string(static_cast<std::size_t>(w) - text.size(), ' ');
  }

  Digits dg;
  if (x != 0.0f) dg = convert(x, d, -1);

  if (dg.count == 0) {  // zero, or a value that shows as zero: no sign
    if (w < d + 1) return stars;
    std::string text = w >= d + 2 ? "0." : ".";
    text += std::string(static_cast<std::size_t>(d), '0');
    return right(text);
  }

  // Step 9: the places beyond the 9th significant digit down to the d-th decimal are zeros.
  std::string g;
  for (int i = 0; i < dg.count; ++i) g += static_cast<char>('0' + dg.g[static_cast<std::size_t>(i)]);
  while (static_cast<int>(g.size()) < dg.k + d) g += '0';
  const int p = dg.k;
  const bool negative = x < 0.0f;
  const int c = negative ? 1 : 0;
  std::string text = negative ? "-" : "";
  if (p > 0) {
    if (c + p + 1 + d > w) return stars;
    text += g.substr(0, static_cast<std::size_t>(p));
    text += '.';
    text += g.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(d));
  } else {
    if (c + d + 1 > w) return stars;
    if (w > c + d + 1) text += '0';
    text += '.';
    const std::string decimals = std::string(static_cast<std::size_t>(-p), '0') + g;
    text += decimals.substr(0, static_cast<std::size_t>(d));
  }
  return right(text);
}

std::string reference_exponent(float x) {
  if (std::isinf(x) || std::isnan(x)) {
    std::string text = sign_bit(x) ? "-" : "";
    text += std::isnan(x) ? "NaN" : "Inf";
    return text + std::string(16 - text.size(), ' ');  // at the left, as Fw.d writes them
  }
  if (x == 0.0f) return " 0.000000000E+00";
  const Digits dg = convert(x, 0, 9);
  std::string text = x < 0.0f ? "-0." : " 0.";
  for (int i = 0; i < dg.count; ++i) text += static_cast<char>('0' + dg.g[static_cast<std::size_t>(i)]);
  text += dg.k < 0 ? "E-" : "E+";
  const int e = std::abs(dg.k);
  text += static_cast<char>('0' + e / 10);
  text += static_cast<char>('0' + e % 10);
  return text;
}

}  // namespace hgrvet::test
