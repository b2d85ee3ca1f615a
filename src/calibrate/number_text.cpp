// hgrvet_read_real is hgrvet's own list-directed REAL conversion.
//
// TEMPORARY TRANSCRIPTION: until hgrvet's Fw.d output is on main,
// hgrvet_fixed restates the Fw.d digit rules (power-of-ten split, 16-digit
// expansion, single-precision carry test, ties to the even digit). To be
// replaced by the call into src/runtime/number_out.
#include "calibrate/number_text.h"

#include "runtime/number_in.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace hgrvet::calibrate {

namespace {

constexpr double kP1[14] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13};
constexpr double kP2[8] = {1e-56, 1e-42, 1e-28, 1e-14, 1e0, 1e14, 1e28, 1e42};
constexpr double kHalfUnit[10] = {0.5, 0.05, 0.005, 0.0005, 0.00005, 0.000005, 0.0000005, 0.00000005, 0.000000005,
                                  0.0000000005};

void carry(char* dig, int count) {
  for (int i = count - 1; i >= 0; --i) {
    if (dig[i] < 9) {
      ++dig[i];
      return;
    }
    dig[i] = 0;
  }
  // all nines: the carry is dropped, leaving the digits as they were
  for (int i = 0; i < count; ++i) dig[i] = 9;
}

}  // namespace

std::string hgrvet_fixed(float x, int w, int d) {
  std::string field(static_cast<std::size_t>(w), ' ');
  std::uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const bool negative = (bits >> 31) != 0;
  if ((bits & 0x7FFFFFFFu) == 0) {
    if (w < d + 1) return std::string(static_cast<std::size_t>(w), '*');
    std::string t = (w >= d + 2 ? "0." : ".") + std::string(static_cast<std::size_t>(d), '0');
    field.replace(field.size() - t.size(), t.size(), t);
    return field;
  }
  if (((bits >> 23) & 0xFF) == 0xFF) {
    std::string t = std::string(negative ? "-" : "") + ((bits & 0x7FFFFF) ? "NaN" : "Inf");
    if (w < static_cast<int>(t.size())) return std::string(static_cast<std::size_t>(w), '*');
    field.replace(0, t.size(), t);
    return field;
  }
  const double a = std::fabs(static_cast<double>(x));
  int e2;
  std::frexp(a, &e2);
  e2 -= 1;
  int k = static_cast<int>(e2 * 0.301029995664);
  const int s = 56 - k;
  const int m = static_cast<int>(s * 0.07142857142857142);
  const int j = s - 14 * m;
  double q = (kP1[j] * kP2[m]) * a;
  for (int i = 0; i < 2; ++i)
    if (q >= 1.0) {
      q = q * 0.1;
      k = k + 1;
    }
  int n = k + d;
  if (n > 9) n = 9;
  if (n >= 0) {
    char D[17];
    double t = q, r9 = 0;
    for (int i = 1; i <= 16; ++i) {
      t = t * 10.0;
      D[i] = static_cast<char>(static_cast<int>(t));
      t = t - D[i];
      if (i == 9) r9 = t;
    }
    if (static_cast<int>(static_cast<float>(r9 * 10.0)) == 10) carry(D + 1, 16);
    bool tie = D[n + 1] == 5;
    for (int i = n + 2; i <= 16 && tie; ++i) tie = D[i] == 0;
    bool up = true;
    if (tie) up = (n > 0 && (D[n] % 2) == 1) || (n == 0 && k != 0);
    if (up) q = q + kHalfUnit[n];
  }
  if (q >= 1.0) {
    q = q * 0.1;
    k = k + 1;
    n = n + 1 < 9 ? n + 1 : 9;
  }
  char G[9] = {};
  int ndig = 0;
  if (n > 0) {
    double t = q;
    for (int i = 0; i < n; ++i) {
      t = t * 10.0;
      G[i] = static_cast<char>(static_cast<int>(t));
      t = t - G[i];
    }
    if (static_cast<int>(static_cast<float>(t * 10.0)) == 10) carry(G, n);
    ndig = n;
  }
  // Digits by position: significant digit i (0-based) stands at 10^(k-1-i).
  auto digit_at = [&](int i) -> char { return i < ndig ? static_cast<char>('0' + G[i]) : '0'; };
  const int p = k;
  const bool shows = ndig > 0 && (p > 0 || -p < d);
  const int c = negative && shows ? 1 : 0;
  std::string t;
  if (p > 0) {
    if (c + p + 1 + d > w) return std::string(static_cast<std::size_t>(w), '*');
    if (c) t += '-';
    for (int i = 0; i < p; ++i) t += digit_at(i);
    t += '.';
    for (int i = p; i < p + d; ++i) t += digit_at(i);
  } else {
    if (c + d + 1 > w) return std::string(static_cast<std::size_t>(w), '*');
    if (c) t += '-';
    if (w > c + d + 1) t += '0';
    t += '.';
    for (int i = 0; i < d; ++i) t += i < -p ? '0' : digit_at(i + p);
  }
  field.replace(field.size() - t.size(), t.size(), t);
  return field;
}

float hgrvet_read_real(std::string_view text) {
  float v = 0.0f;
  // The texts this tool writes are plain decimals well inside the REAL range;
  // any other outcome is a fault of the tool itself.
  if (rt::convert_real(text, &v).status != rt::ConvStatus::Ok) throw std::logic_error("unreadable REAL text");
  return v;
}

}  // namespace hgrvet::calibrate
