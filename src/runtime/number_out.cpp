// Number output: the Fw.d conversion beyond the inline fast path, and the
// exponent form.
//
// The Fw.d digits follow the conversion described in number_out.h. Done as
// written, two of its steps are loops of double multiplications: the 16-digit
// expansion that only serves to recognise an exact tie, and the digit loop.
// Both are answered first from one exact product (digits_from_product): q is
// m * 2^-sh, so q * 10^n is a 128-bit integer whose integer part and fraction
// are exact. The loops stray from the exact expansion by less than
// 2^-50 * 10^p / 9 of a unit of their last digit (each multiplication by 10
// rounds by at most 2^-50), and adding the half and a step by 0.1 stray by
// less again. Where the exact fraction lies further than twice that from every
// decision point (a half-way point, a digit boundary, the single-precision
// 10.0 test of the last digit) the loops give the digits the exact product
// gives; near one of them, and for 9 digits, the conversion runs step by step
// (round_and_digits). The results are the same for every REAL; the tests hold
// the conversion against a plain transcription over millions of values.
#include "runtime/number_out.h"

namespace hgrvet::rt {
namespace number_out_detail {
namespace {

// A finite nonzero REAL as digits: x ~ 0.G1 G2 ... Gn * 10^k, with v holding
// the n digits (n <= 0: no digit reaches the field).
struct Decimal {
  int k;
  int n;
  std::uint32_t v;
};

// Steps 6 to 8 as written, from q in [0.1, 1) and n >= 0.
Decimal round_and_digits(double q, int k, int n) {
  // 6a: sixteen digits, and the remainder after the 9th.
  int D[17];
  double t = q;
  double r9 = 0;
  for (int i = 1; i <= 16; ++i) {
    t = t * 10.0;
    const int digit = static_cast<int>(t);
    D[i] = digit;
    t = t - digit;
    if (i == 9) r9 = t;
  }
  // 6b: the single-precision test lifts the 16th digit, carrying.
  if (static_cast<int>(static_cast<float>(r9 * 10.0)) == 10) {
    int i = 16;
    while (i >= 1 && D[i] == 9) --i;
    if (i >= 1) {  // a carry through sixteen nines is dropped
      ++D[i];
      for (int j = i + 1; j <= 16; ++j) D[j] = 0;
    }
  }
  // 6c, 6d: an exact tie goes to the even digit; everything else gets the half.
  bool tie = D[n + 1] == 5;
  for (int i = n + 2; tie && i <= 16; ++i) tie = D[i] == 0;
  if (!tie || (n > 0 && (D[n] & 1) != 0) || (n == 0 && k != 0)) q = q + kHalf[n];
  // 7.
  if (q >= 1.0) {
    q = q * 0.1;
    ++k;
    n = n + 1 > 9 ? 9 : n + 1;
  }
  // 8: n digits, the last one lifted by the single-precision test.
  if (n <= 0) return {k, n, 0};
  t = q;
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    t = t * 10.0;
    const int digit = static_cast<int>(t);
    v = v * 10 + static_cast<std::uint32_t>(digit);
    t = t - digit;
  }
  if (static_cast<int>(static_cast<float>(t * 10.0)) == 10 && v + 1 != kPow10[n]) ++v;  // nines: dropped
  return {k, n, v};
}

int binary_exponent(std::uint32_t bits) {
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  if (biased != 0) return biased - 127;
  // Subnormal: the exponent of x * 2^25, minus 25.
  const float y = std::bit_cast<float>(bits & 0x7FFFFFFFu) * 33554432.0f;
  return static_cast<int>((std::bit_cast<std::uint32_t>(y) >> 23) & 0xFF) - 127 - 25;
}

// d: digits after the point (n = k + d, at most 9); nine: always 9 digits.
Decimal to_decimal(float x, int d, bool nine) {
  // Steps 1 to 4.
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  const PowerSplit& ps = kSplit[static_cast<std::size_t>(binary_exponent(bits) - kMinE2)];
  int k = ps.k;
  double q = ps.scale * static_cast<double>(std::bit_cast<float>(bits & 0x7FFFFFFFu));
  for (int i = 0; i < 2 && q >= 1.0; ++i) {
    q = q * 0.1;
    ++k;
  }
  // 5.
  int n = nine ? 9 : (k + d > 9 ? 9 : k + d);
  if (n <= 8) {
    int k2 = k, n2 = n;
    std::uint32_t v = 0;
    if (digits_from_product(q, k2, n2, v)) return {k2, n2, v};
  }
  return round_and_digits(q, k, n);
}

}  // namespace

void format_fixed_general(float x, std::uint32_t w, std::uint32_t d, char* out) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  const bool negative = (bits >> 31) != 0;
  const int width = static_cast<int>(w);
  const int dd = static_cast<int>(d);

  if (((bits >> 23) & 0xFF) == 0xFF) {  // Inf or NaN: at the left of the field
    const char* text = (bits & 0x7FFFFFu) != 0 ? "NaN" : "Inf";
    const int len = 3 + (negative ? 1 : 0);
    if (width < len) return stars(w, out);
    std::memset(out, ' ', w);
    char* p = out;
    if (negative) *p++ = '-';
    std::memcpy(p, text, 3);
    return;
  }

  int k = 0, n = 0;
  std::uint32_t v = 0;
  if ((bits & 0x7FFFFFFFu) != 0) {
    const Decimal dec = to_decimal(x, dd, false);
    k = dec.k;
    n = dec.n;
    v = dec.v;
  }
  if (n < 1 || k + dd <= 9) return lay_out_fixed(negative, k, n, v, w, dd, out);
  const FixedShape f = fixed_shape(negative, k, n, dd);
  if (f.len > width) return stars(w, out);
  std::memset(out, ' ', w);

  // More places than the 9 significant digits: zeros follow them (step 9).
  char g[9];
  for (int i = n - 1; i >= 0; --i) {
    g[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  auto digit = [&](int i) { return i < n ? g[i] : '0'; };
  const bool lead_zero = k <= 0 && width > f.len;
  char* p = out + (width - f.len - (lead_zero ? 1 : 0));
  if (f.sign != 0) *p++ = '-';
  if (k > 0) {
    for (int i = 0; i < k; ++i) *p++ = digit(i);
    *p++ = '.';
    for (int i = k; i < k + dd; ++i) *p++ = digit(i);
  } else {
    if (lead_zero) *p++ = '0';
    *p++ = '.';
    for (int j = 0; j < dd; ++j) *p++ = j < -k ? '0' : digit(j + k);
  }
}

}  // namespace number_out_detail

void format_exponent(float x, char out[16]) {
  using namespace number_out_detail;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  const bool negative = (bits >> 31) != 0;
  if (((bits >> 23) & 0xFF) == 0xFF) {  // Inf or NaN: at the left of the field, as Fw.d writes them
    format_fixed_general(x, 16, 9, out);
    return;
  }
  if ((bits & 0x7FFFFFFFu) == 0) {
    std::memcpy(out, " 0.000000000E+00", 16);
    return;
  }
  const Decimal dec = to_decimal(x, 0, true);
  out[0] = negative ? '-' : ' ';
  out[1] = '0';
  out[2] = '.';
  std::uint32_t v = dec.v;
  for (int i = 11; i >= 3; --i) {
    out[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  out[12] = 'E';
  out[13] = dec.k < 0 ? '-' : '+';
  const int e = dec.k < 0 ? -dec.k : dec.k;
  out[14] = static_cast<char>('0' + e / 10);
  out[15] = static_cast<char>('0' + e % 10);
}

}  // namespace hgrvet::rt
