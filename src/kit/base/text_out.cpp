/*
 * Builds text in two ways: printf formatting through the C library, and fixed-point numbers
 * through its own exact digit routines. A number's digits are written backwards from the end of a
 * stack buffer, fixed_layout puts the sign and padding in front, and the result goes to a string
 * or to BlockWriter's block. Values that the header's 64-bit path refuses come to wide_digits,
 * which does the same sum in multi-limb integers. BlockWriter holds its output until the block is
 * full, flush() is called or it is destroyed, so the target string lags behind until then.
 */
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
  // The first vsnprintf uses up ap, so a second pass over the values needs its own copy, taken
  // before that call.
  va_copy(again, ap);
  const int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  std::string out;
  if (n < 0) {
    out.clear();
  } else if (static_cast<std::size_t>(n) < sizeof buf) {
    out.assign(buf, static_cast<std::size_t>(n));
  } else {
    // One extra character for the terminating null that vsnprintf writes, dropped again below. A
    // text of 511 characters still fits buf; one of 512 comes here.
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return out;
}

std::string number(double v, int decimals) {
  std::string s = fixed_text(v, decimals);
  const std::size_t point = s.find('.');
  if (point != std::string::npos) {
    while (s.size() > point + 2 && s.back() == '0') s.pop_back();
  }
  // Compared after the zeros are dropped, so that one spelling covers several counts of decimals:
  // -0.0001 at 3 decimals is "-0.000", then "-0.0", then "0.0".
  if (s == "-0.0") s = "0.0";
  return s;
}

namespace fixed_detail {

// Works from the last digit to the first, two at a time, with a single digit where the count of
// decimals is odd. Units 5000000000 with 3 decimals give "00", "0", the point, then "5000000" in
// front: 5000000.000.
char* put_wide_units(char* end, std::uint64_t q, int decimals) {
  char* p = end;
  auto put_pair = [&p](unsigned pair) {
    *--p = kDigitPairs[2 * pair + 1];
    *--p = kDigitPairs[2 * pair];
  };
  // The decimals, zeros kept, then the point.
  if (decimals > 0) {
    int left = decimals;
    for (; left >= 2; left -= 2) {
      put_pair(static_cast<unsigned>(q % 100));
      q /= 100;
    }
    if (left == 1) {
      *--p = static_cast<char>('0' + q % 10);
      q /= 10;
    }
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
  return p;
}

namespace {
// A whole number of up to kLimbs * 32 bits, for the units of a value whose
// units do not fit 64 bits: at most 53 + 1 + 971 bits of the largest double
// times the 133 bits of 10^40.
class WideUnits {
 public:
  explicit WideUnits(std::uint64_t v) {
    limbs_[0] = static_cast<std::uint32_t>(v);
    limbs_[1] = static_cast<std::uint32_t>(v >> 32);
    size_ = limbs_[1] != 0 ? 2 : limbs_[0] != 0 ? 1 : 0;
  }
  bool zero() const { return size_ == 0; }
  bool bit(int i) const {
    const int limb = i / 32;
    return limb < size_ && ((limbs_[static_cast<std::size_t>(limb)] >> (i % 32)) & 1) != 0;
  }
  // Whether any bit below bit i is set.
  bool any_below(int i) const {
    const int limb = i / 32;
    for (int k = 0; k < limb && k < size_; ++k)
      if (limbs_[static_cast<std::size_t>(k)] != 0) return true;
    if (limb >= size_) return false;
    return (limbs_[static_cast<std::size_t>(limb)] & ((std::uint32_t{1} << (i % 32)) - 1)) != 0;
  }
  void multiply(std::uint32_t f) {
    std::uint64_t carry = 0;
    for (int k = 0; k < size_; ++k) {
      // Cannot overflow: the largest limb times the largest f plus the largest carry is still
      // below 2^64.
      const std::uint64_t v = std::uint64_t{limbs_[static_cast<std::size_t>(k)]} * f + carry;
      limbs_[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
    if (carry != 0) limbs_[static_cast<std::size_t>(size_++)] = static_cast<std::uint32_t>(carry);
  }
  void add_one() {
    for (int k = 0; k < size_; ++k)
      if (++limbs_[static_cast<std::size_t>(k)] != 0) return;
    // Reached when the carry leaves the top limb, and also for zero, which has no limbs: a value
    // that rounds up from 0 to 1 gets its first limb here.
    limbs_[static_cast<std::size_t>(size_++)] = 1;
  }
  void shift_left(int n) {
    if (zero() || n == 0) return;
    const int limbs = n / 32, bits = n % 32;
    // From the top limb down, so that each limb is read before it is overwritten. The |= relies on
    // the limb above being either zero or just assigned by the previous step.
    for (int k = size_ - 1; k >= 0; --k) {
      const std::uint64_t v = std::uint64_t{limbs_[static_cast<std::size_t>(k)]} << bits;
      limbs_[static_cast<std::size_t>(k + limbs + 1)] |= static_cast<std::uint32_t>(v >> 32);
      limbs_[static_cast<std::size_t>(k + limbs)] = static_cast<std::uint32_t>(v);
    }
    for (int k = 0; k < limbs; ++k) limbs_[static_cast<std::size_t>(k)] = 0;
    size_ += limbs + 1;
    trim();
  }
  void shift_right(int n) {
    const int limbs = n / 32, bits = n % 32;
    if (limbs >= size_) {
      limbs_.fill(0);
      size_ = 0;
      return;
    }
    for (int k = 0; k + limbs < size_; ++k) {
      std::uint64_t v = limbs_[static_cast<std::size_t>(k + limbs)];
      // The low bits of the next limb move into the top of this one, so both are joined in 64 bits
      // before the shift.
      if (k + limbs + 1 < size_) v |= std::uint64_t{limbs_[static_cast<std::size_t>(k + limbs + 1)]} << 32;
      limbs_[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(v >> bits);
    }
    for (int k = size_ - limbs; k < size_; ++k) limbs_[static_cast<std::size_t>(k)] = 0;
    size_ -= limbs;
    trim();
  }
  // Divides by d, returning the remainder.
  std::uint32_t divide(std::uint32_t d) {
    std::uint64_t rest = 0;
    for (int k = size_ - 1; k >= 0; --k) {
      const std::uint64_t v = (rest << 32) | limbs_[static_cast<std::size_t>(k)];
      // The quotient fits 32 bits because rest is always below d.
      limbs_[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(v / d);
      rest = v % d;
    }
    trim();
    return static_cast<std::uint32_t>(rest);
  }

 private:
  void trim() {
    while (size_ > 0 && limbs_[static_cast<std::size_t>(size_ - 1)] == 0) --size_;
  }
  static constexpr std::size_t kLimbs = 40;
  // Least significant limb first. Limbs at size_ and above stay zero, which shift_left relies on,
  // and trim() keeps the top limb nonzero, so that size_ == 0 means zero.
  std::array<std::uint32_t, kLimbs> limbs_{};
  int size_ = 0;
};
}  // namespace

char* wide_digits(char* end, double x, int decimals) {
  char* p = end;
  if (std::isnan(x) || std::isinf(x)) {
    const char* word = std::isnan(x) ? "nan" : "inf";
    p -= 3;
    std::memcpy(p, word, 3);
    return p;
  }
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxFixedDecimals) decimals = kMaxFixedDecimals;
  // The units exactly: the significand times 10^decimals, moved by the
  // binary exponent, the bits dropped rounded (rounds_up).
  const BinaryValue b = binary_value(x);
  WideUnits q(b.significand);
  // Multiplies by at most 10^9 at a time, the largest power of ten in the table and one that fits
  // 32 bits: 20 decimals take 10^9, 10^9 and 10^2.
  for (int left = decimals; left > 0; left -= 9) q.multiply(static_cast<std::uint32_t>(kPow10[left < 9 ? left : 9]));
  // No bits lie below the units here, so the value is exact and needs no rounding.
  if (b.shift <= 0) {
    q.shift_left(-b.shift);
  } else {
    // Read before shift_right discards these bits. For 0.03125 at 4 decimals the units are 312.5:
    // half is set, beyond is not and 312 is even, so it stays 312 and the text is 0.0312.
    const bool half = q.bit(b.shift - 1), beyond = q.any_below(b.shift - 1);
    q.shift_right(b.shift);
    if (rounds_up(half, beyond, q.bit(0))) q.add_one();
  }
  // The digits from the last, nine at a time, the point after `decimals`
  // of them, and zeros up to one whole digit.
  int n = 0;
  auto put = [&](char c) {
    *--p = c;
    // With 0 decimals n never equals decimals, so no point is written.
    if (++n == decimals) *--p = '.';
  };
  while (!q.zero()) {
    std::uint32_t nine = q.divide(1000000000);
    // Lower groups are written with all nine digits, their zeros included; only the topmost group
    // stops at its last nonzero digit, so no leading zeros appear.
    for (int k = 0; k < 9 && (nine != 0 || !q.zero()); ++k) {
      put(static_cast<char>('0' + nine % 10));
      nine /= 10;
    }
  }
  while (n <= decimals) put('0');
  return p;
}

}  // namespace fixed_detail

void append_fixed(std::string& out, double x, int decimals, int width, bool plus) {
  char text[kFixedTextMax];
  char* const end = text + sizeof text;
  // The padding is written into text as well, so a wider field is cut to the buffer's size.
  if (width > static_cast<int>(sizeof text)) width = static_cast<int>(sizeof text);
  const char* start = fixed_layout(fixed_digits(end, x, decimals), end, std::signbit(x), width, plus);
  out.append(start, static_cast<std::size_t>(end - start));
}

// Sends the usual counts of decimals to the template, whose divisions are by constants. The
// template itself falls back to fixed_long, which does not call fixed, so the two cannot loop.
void BlockWriter::fixed(double x, int decimals) {
  switch (decimals) {
    case 0:
      return fixed<0>(x);
    case 1:
      return fixed<1>(x);
    case 2:
      return fixed<2>(x);
    case 3:
      return fixed<3>(x);
    default:
      return fixed_long(x, decimals);
  }
}

void BlockWriter::fixed_long(double x, int decimals) {
  char text[kFixedTextMax];
  char* const end = text + sizeof text;
  const char* start = fixed_layout(fixed_digits(end, x, decimals), end, std::signbit(x));
  put(std::string_view(start, static_cast<std::size_t>(end - start)));
}

void BlockWriter::put(std::string_view text) {
  if (text.size() > sizeof block_) {
    // What is held comes before this text, so it must go out first to keep the order.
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
  // Called only after the block is in the sink's text and held_ is reset, since made() may write
  // that text away and empty it.
  if (sink_ != nullptr) sink_->made();
}

std::string fixed_text(double x, int decimals, int width, bool plus) {
  std::string s;
  append_fixed(s, x, decimals, width, plus);
  return s;
}

std::string xml_escape(const std::string& text) {
  // UTF-8 whatever code page the text came in, and without the control
  // characters XML does not allow: a strict parser reads every chart.
  const std::string s = platform::text_utf8(text);
  std::string o;
  for (char c : s) {
    // The cast matters where char is signed: the bytes of a UTF-8 sequence would be negative there
    // and pass for control characters.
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

std::string grouped(long n) {
  const std::string digits = std::to_string(n < 0 ? -static_cast<long long>(n) : static_cast<long long>(n));
  std::string out = n < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes wherever a multiple of three digits remains: 1234567 gets one with 6 left and
    // one with 3 left, 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace hgrvet::kit
