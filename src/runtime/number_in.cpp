// Text-to-number conversions of input fields and list-directed values.
//
// convert_integer scans an Iw field once, left to right; convert_real scans a
// REAL value's text into at most 10 kept significant digits N and a decimal
// exponent k, then forms N x 10^k in double through the same two-table power
// split that Fw.d output uses, and rounds to single precision once.
// Neither allocates, and neither relies on signed overflow: magnitudes are
// accumulated unsigned and capped.
#include "runtime/number_in.h"
#include "runtime/powers.h"

#include <cstring>
#include <limits>

namespace hgrvet::rt {

namespace {


// The largest computed value still rounded (half an ulp above FLT_MAX) and the
// value at or below which a result is too small for single precision.
constexpr double kRealMax = 3.4028235677973366E38;
constexpr double kRealMin = 1.4012984591045735E-45;

// Magnitudes beyond these cannot change the outcome; accumulation stops there.
constexpr std::uint64_t kIntegerCap = 2147483648ull + 1;  // one past the negative limit
constexpr std::int64_t kExponentCap = 100000;             // far beyond the 4969 limit
constexpr int kExponentLimit = 4969;
constexpr int kKeptDigits = 10;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_exponent_letter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

ConvResult invalid_at(std::size_t i) { return {ConvStatus::InvalidCharacter, static_cast<int>(i)}; }

// The infinity and NaN forms: the text from `i` on must be exactly INF or NAN
// (any case). Returns the index of the first character that breaks the form,
// or the text's length when it matches.
std::size_t match_special(std::string_view t, std::size_t i, bool* is_nan) {
  const char* want = upper(t[i]) == 'I' ? "INF" : "NAN";
  *is_nan = want[0] == 'N';
  for (int j = 0; j < 3; ++j, ++i) {
    if (i >= t.size()) return t.size() - 1;  // cut short: the form's last character stands wrong
    if (upper(t[i]) != want[j]) return i;
  }
  return i;
}

}  // namespace

ConvResult convert_integer(std::string_view field, std::int32_t* value) {
  const char* const end = field.data() + field.size();
  if (const PlainInteger plain = scan_plain_integer(field.data(), end); plain.end == end) {
    *value = plain.value;
    return {};
  }
  bool negative = false;
  bool started = false;  // a significant digit has been seen
  std::uint64_t mag = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == ' ') continue;
    if (!started) {
      if (c == '+' || c == '0') continue;
      if (c == '-') {
        negative = true;
        continue;
      }
      if (c >= '1' && c <= '9') {
        started = true;
        mag = static_cast<std::uint64_t>(c - '0');
        continue;
      }
      return invalid_at(i);
    }
    if (!is_digit(c)) return invalid_at(i);
    if (mag < kIntegerCap) {
      mag = mag * 10 + static_cast<std::uint64_t>(c - '0');
      if (mag > kIntegerCap) mag = kIntegerCap;
    }
  }
  const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  if (mag > limit) return {ConvStatus::IntegerRange, -1};
  const std::uint32_t u = static_cast<std::uint32_t>(mag);
  *value = static_cast<std::int32_t>(negative ? 0u - u : u);
  return {};
}

ConvResult convert_real(std::string_view text, float* value) {
  const char* const end = text.data() + text.size();
  if (const PlainReal plain = scan_plain_real(text.data(), end); plain.end == end) {
    *value = plain.value;
    return {};
  }
  enum class State { Leading, Integer, Fraction, ExponentStart, ExponentSigned, ExponentDigits };
  State st = State::Leading;
  bool negative = false;
  bool significant = false;  // the first nonzero digit has been seen
  std::uint64_t digits = 0;  // N: the kept significant digits
  int kept = 0;
  std::int64_t shift = 0;  // decimal exponent contributed by the mantissa
  bool exp_negative = false;
  std::int64_t exponent = 0;

  // After the mantissa, an exponent letter or a sign directly followed by
  // digits (1.5+3 is 1500) starts the exponent.
  auto begins_exponent = [&](char c) {
    if (is_exponent_letter(c)) {
      st = State::ExponentStart;
      return true;
    }
    if (c == '+' || c == '-') {
      exp_negative = c == '-';
      st = State::ExponentSigned;
      return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') continue;
    switch (st) {
      case State::Leading:
        if (c == '+' || c == '0') continue;
        if (c == '-') {
          negative = true;
          continue;
        }
        if (c == '.') {
          st = State::Fraction;
          continue;
        }
        if (c >= '1' && c <= '9') {
          significant = true;
          digits = static_cast<std::uint64_t>(c - '0');
          kept = 1;
          st = State::Integer;
          continue;
        }
        if (is_exponent_letter(c)) {
          st = State::ExponentStart;
          continue;
        }
        if (upper(c) == 'I' || upper(c) == 'N') {
          bool is_nan = false;
          const std::size_t end = match_special(text, i, &is_nan);
          if (end != text.size()) return invalid_at(end);
          const float v = is_nan ? std::numeric_limits<float>::quiet_NaN()
                                 : std::numeric_limits<float>::infinity();
          *value = number_in_detail::with_sign(v, negative);
          return {};
        }
        return invalid_at(i);

      case State::Integer:
        if (is_digit(c)) {
          if (kept < kKeptDigits) {
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            ++kept;
          } else {
            ++shift;  // dropped, but it still counts a place before the point
          }
          continue;
        }
        if (c == '.') {
          st = State::Fraction;
          continue;
        }
        if (begins_exponent(c)) continue;
        return invalid_at(i);

      case State::Fraction:
        if (is_digit(c)) {
          if (!significant) {
            if (c == '0') {
              --shift;
              continue;
            }
            significant = true;
          }
          if (kept < kKeptDigits) {
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            ++kept;
            --shift;
          }
          continue;
        }
        if (begins_exponent(c)) continue;
        return invalid_at(i);

      case State::ExponentStart:
        if (c == '+' || c == '-') {
          exp_negative = c == '-';
          st = State::ExponentSigned;
          continue;
        }
        [[fallthrough]];
      case State::ExponentSigned:
      case State::ExponentDigits:
        if (!is_digit(c)) return invalid_at(i);
        if (exponent < kExponentCap) exponent = exponent * 10 + (c - '0');
        st = State::ExponentDigits;
        continue;
    }
  }

  if (exponent >= kExponentLimit) return {ConvStatus::RealRange, -1};
  if (digits == 0) {
    *value = 0.0f;
    return {};
  }

  std::int64_t k = shift + (exp_negative ? -exponent : exponent);
  while (digits % 10 == 0) {
    digits /= 10;
    ++k;
  }
  int ndigits = 1;
  for (std::uint64_t d = digits; d >= 10; d /= 10) ++ndigits;
  const std::int64_t lead = k + ndigits - 1;  // power of ten of the first significant digit
  if (lead >= 39) return {ConvStatus::RealRange, -1};
  if (lead < -46) return {ConvStatus::TooSmall, -1};

  // Here -55 <= k <= 38, inside the range of the split.
  const Pow10Split sp = pow10_split(static_cast<int>(k));
  const double r = (static_cast<double>(digits) * sp.p1) * sp.p2;
  if (r > kRealMax) return {ConvStatus::RealRange, -1};
  if (r <= kRealMin) return {ConvStatus::TooSmall, -1};
  *value = number_in_detail::with_sign(static_cast<float>(r), negative);
  return {};
}

}  // namespace hgrvet::rt
