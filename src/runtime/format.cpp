// Parsing a format specification into its operations.
#include "runtime/format.h"

#include <string>

namespace hgrvet::rt {
namespace {

constexpr std::uint32_t kMaxRepeat = 2147483647u;
constexpr std::uint32_t kMaxNumericWidth = 255;  // Iw, Fw.d: w and d
constexpr std::uint32_t kMaxCharacterWidth = 65535;  // Aw
constexpr std::uint32_t kMaxSkip = 65535;  // nX

class Parser {
 public:
  Parser(std::string_view s, std::vector<Format::Op>& ops, std::string& text) : s_(s), ops_(ops), text_(text) {}

  void parse() {
    if (peek() != '(') fail("a format begins with \"(\"");
    ++i_;
    list(0);
    push(Format::Kind::End);
    if (peek() != -1) fail("text after the closing parenthesis");
  }

 private:
  using Kind = Format::Kind;

  // Next significant character (blanks outside literals do not count), or -1.
  int peek() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    if (i_ == s_.size()) return -1;
    const char c = s_[i_];
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : static_cast<unsigned char>(c);
  }

  [[noreturn]] void fail(const char* why) const {
    throw std::logic_error("malformed format " + std::string(s_) + ": " + why + " (column " +
                           std::to_string(i_ + 1) + ")");
  }

  Format::Op& push(Kind k) {
    ops_.push_back(Format::Op{k, 0, 0, 0, 1, 0});
    return ops_.back();
  }

  std::uint32_t number(std::uint32_t lo, std::uint32_t hi, const char* what) {
    if (peek() < '0' || peek() > '9') fail(what);
    std::uint64_t v = 0;
    while (peek() >= '0' && peek() <= '9') {
      v = v * 10 + static_cast<std::uint64_t>(s_[i_] - '0');
      if (v > hi) fail(what);
      ++i_;
    }
    if (v < lo) fail(what);
    return static_cast<std::uint32_t>(v);
  }

  // The items of a list up to and including its closing parenthesis. Commas
  // separate items; next to a literal or a "/" the comma may be left out.
  void list(int level) {
    enum { kStart, kComma, kPlain, kLoose } prev = kStart;
    int count = 0;
    for (;;) {
      const int c = peek();
      if (c == -1) fail("missing \")\"");
      if (c == ')') {
        if (prev == kComma) fail("\",\" before \")\"");
        if (level > 0 && count == 0) fail("empty group");
        ++i_;
        return;
      }
      if (c == ',') {
        if (prev == kStart || prev == kComma) fail("misplaced \",\"");
        prev = kComma;
        ++i_;
        continue;
      }
      const bool loose = item(level);
      if (prev == kPlain && !loose) fail("missing \",\" between descriptors");
      prev = loose ? kLoose : kPlain;
      ++count;
    }
  }

  // One item; true for a literal or "/", next to which a comma is optional.
  bool item(int level) {
    int c = peek();
    if (c == '"' || c == '\'') {
      literal(static_cast<char>(c));
      return true;
    }
    std::uint32_t r = 1;
    const bool counted = c >= '0' && c <= '9';
    if (counted) {
      r = number(1, kMaxRepeat, "repeat count out of range");
      c = peek();
    }
    switch (c) {
      case 'X': {
        if (!counted) fail("X needs a count (nX)");
        if (r > kMaxSkip) fail("nX count out of range");
        ++i_;
        push(Kind::Skip).w = r;
        return false;
      }
      case '/':
        ++i_;
        push(Kind::Slash).repeat = r;
        return true;
      case '(': {
        if (level + 1 > Format::kMaxDepth) fail("groups nested too deeply");
        ++i_;
        const std::size_t open = ops_.size();
        Format::Op& o = push(Kind::Open);
        o.repeat = r;
        o.level = static_cast<std::uint8_t>(level + 1);
        list(level + 1);
        push(Kind::Close).link = static_cast<std::uint32_t>(open);
        ops_[open].link = static_cast<std::uint32_t>(ops_.size() - 1);
        return false;
      }
      case 'I': {
        ++i_;
        const std::uint32_t w = number(1, kMaxNumericWidth, "Iw needs a width 1..255");
        Format::Op& o = push(Kind::Integer);
        o.w = w;
        o.repeat = r;
        return false;
      }
      case 'F': {
        ++i_;
        const std::uint32_t w = number(1, kMaxNumericWidth, "Fw.d needs a width 1..255");
        if (peek() != '.') fail("Fw.d needs \".d\"");
        ++i_;
        const std::uint32_t d = number(0, kMaxNumericWidth, "Fw.d needs digits 0..255");
        Format::Op& o = push(Kind::Real);
        o.w = w;
        o.d = static_cast<std::uint16_t>(d);
        o.repeat = r;
        return false;
      }
      case 'A': {
        ++i_;
        const std::uint32_t w = number(1, kMaxCharacterWidth, "Aw needs a width 1..65535");
        Format::Op& o = push(Kind::Character);
        o.w = w;
        o.repeat = r;
        return false;
      }
      case '"':
      case '\'':
        fail("a repeat count before a literal");
      default:
        fail(counted ? "a repeat count without a descriptor" : "unknown edit descriptor");
    }
  }

  void literal(char quote) {
    ++i_;  // the opening delimiter
    const std::size_t start = text_.size();
    for (;;) {
      if (i_ == s_.size()) fail("literal without its closing delimiter");
      const char c = s_[i_++];
      if (c == quote) {
        if (i_ < s_.size() && s_[i_] == quote) {
          text_ += quote;  // a doubled delimiter stands for one
          ++i_;
          continue;
        }
        break;
      }
      text_ += c;
    }
    Format::Op& o = push(Kind::Literal);
    o.link = static_cast<std::uint32_t>(start);
    o.w = static_cast<std::uint32_t>(text_.size() - start);
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::vector<Format::Op>& ops_;
  std::string& text_;
};

}  // namespace

Format::Format(std::string_view text) : source_(text) {
  Parser(source_, ops_, text_).parse();
  // Reversion point: the last group opened at nesting level 1, else the start.
  for (std::size_t i = 0; i < ops_.size(); ++i)
    if (ops_[i].kind == Kind::Open && ops_[i].level == 1) reversion_ = static_cast<std::uint32_t>(i);
  for (std::size_t i = reversion_; i < ops_.size(); ++i) {
    const Kind k = ops_[i].kind;
    if (k == Kind::Integer || k == Kind::Real || k == Kind::Character) reversion_has_data_ = true;
  }
}

void FormatWalk::no_data_descriptor(const Format& f) {
  throw std::logic_error("format " + std::string(f.source()) +
                         " has no data descriptor for the items left over at its end");
}

}  // namespace hgrvet::rt
