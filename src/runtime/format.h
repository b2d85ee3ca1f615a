// Format specifications and the walk of a formatted transfer.
//
// A Format is written in the code as its format text, in the usual notation:
//     const Format kDaily{"(I4,I5,2I4,2F7.3,F6.2)"};
//     const Format kAsk{R"((/ "  ENTER the Station No.: " /))"};
// Literals stand in double quotes (or apostrophes); a doubled delimiter inside
// stands for one. Descriptors: nX, Iw, Fw.d, Aw, "/", repeat counts (3I2, 2/),
// groups r(...) nested up to kMaxDepth levels. Blanks outside literals
// are not significant; commas separate items and may be left out next to a
// literal or a "/".
//
// The program's format texts are checked when the program is compiled: a
// Format is made from a FormatText, whose constructor runs the parser at
// compile time, so a malformed text does not compile. At run time the same
// parser turns the text into a small array of typed operations; repeat counts
// and groups stay compact and are expanded by FormatWalk as it goes. A text
// known only at run time (tests) goes through Format::parse, where a malformed
// text is an internal error.
//
// FormatWalk steps through the operations in step with a statement's items:
// next_data() carries out every control descriptor up to the next data
// descriptor and returns it; finish() continues past the last item through
// control descriptors until a data descriptor or the end of the format. At the
// end of the format with items still to come the walk reverts to the last
// group opened at nesting level 1 (with its repeat count), or to the start.
// The record side is a template parameter R with
//     void literal(const char* text, std::uint32_t n);
//     void skip(std::uint32_t n);      // nX: a pending move of n columns
//     void next_record();              // "/" or a reversion
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/io.h"

namespace hgrvet::rt {

class FormatText;

class Format {
 public:
  // The data descriptors come first, in the order of ItemType.
  enum class Kind : std::uint8_t {
    Integer,    // Iw
    Real,       // Fw.d
    Character,  // Aw
    Literal,    // w = length, text = offset of the text
    Skip,       // nX: w = n
    Slash,      // "/", repeat = r
    Open,       // "(" of a group: repeat = r
    Close,      // ")" of a group
    End,        // the closing parenthesis of the whole format
  };
  struct Op {
    Kind kind;
    std::uint8_t level;    // nesting level of an Open (1 = directly inside the format)
    std::uint16_t d;       // Fw.d: digits after the point
    std::uint32_t w;       // field width, X count or literal length
    std::uint32_t repeat;  // repeat count of a data descriptor, "/" or group
    std::uint32_t text;    // a literal: where its text starts in the literal texts
  };

  static constexpr int kMaxDepth = 16;
  static constexpr bool is_data(Kind k) { return k <= Kind::Character; }

  // A format text of the program, checked at compile time.
  explicit Format(FormatText text);
  // A format text known only at run time; a malformed one is an internal error.
  static Format parse(std::string_view text);

  const Op* ops() const { return ops_.data(); }
  std::size_t size() const { return ops_.size(); }
  const char* literal_text(const Op& op) const { return text_.data() + op.text; }
  // Where the walk resumes when the format ends with items still to come.
  std::uint32_t reversion() const { return reversion_; }
  // Whether the part of the format from the reversion point on holds a data
  // descriptor (without one, items left over could never be transferred).
  bool reversion_has_data() const { return reversion_has_data_; }
  std::string_view source() const { return source_; }

 private:
  struct Parsed {};
  Format(std::string_view text, Parsed);

  std::vector<Op> ops_;
  std::string text_;  // literal texts, doubled delimiters undone
  std::string source_;
  std::uint32_t reversion_ = 0;
  bool reversion_has_data_ = false;
};

namespace detail {

// A malformed format text: an internal error at run time. It is not constexpr,
// so reaching it while a FormatText is checked at compile time stops the
// compilation at the text.
[[noreturn]] void malformed_format(std::string_view text, std::size_t column, const char* why);

// The parser of a format text. Out receives the operations:
//     Format::Op& push(Format::Kind k);   // a new operation, its fields defaulted
//     std::size_t text_size() const;     // literal text gathered so far
//     void text_char(char c);            // one more character of literal text
template <class Out>
class FormatParser {
 public:
  constexpr FormatParser(std::string_view s, Out& out) : s_(s), out_(out) {}

  constexpr void parse() {
    if (peek() != '(') fail("a format begins with \"(\"");
    ++i_;
    list(0);
    out_.push(Kind::End);
    if (peek() != -1) fail("text after the closing parenthesis");
  }

 private:
  using Kind = Format::Kind;
  static constexpr std::uint32_t kMaxRepeat = 2147483647u;
  static constexpr std::uint32_t kMaxNumericWidth = 255;      // Iw, Fw.d: w and d
  static constexpr std::uint32_t kMaxCharacterWidth = 65535;  // Aw
  static constexpr std::uint32_t kMaxSkip = 65535;            // nX

  // Next significant character (blanks outside literals do not count), or -1.
  constexpr int peek() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    if (i_ == s_.size()) return -1;
    const char c = s_[i_];
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : static_cast<unsigned char>(c);
  }

  [[noreturn]] constexpr void fail(const char* why) const { malformed_format(s_, i_ + 1, why); }

  constexpr std::uint32_t number(std::uint32_t lo, std::uint32_t hi, const char* what) {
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
  constexpr void list(int level) {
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
  constexpr bool item(int level) {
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
        out_.push(Kind::Skip).w = r;
        return false;
      }
      case '/':
        ++i_;
        out_.push(Kind::Slash).repeat = r;
        return true;
      case '(': {
        if (level + 1 > Format::kMaxDepth) fail("groups nested too deeply");
        ++i_;
        Format::Op& o = out_.push(Kind::Open);
        o.repeat = r;
        o.level = static_cast<std::uint8_t>(level + 1);
        list(level + 1);
        out_.push(Kind::Close);
        return false;
      }
      case 'I':
        ++i_;
        data(Kind::Integer, number(1, kMaxNumericWidth, "Iw needs a width 1..255"), 0, r);
        return false;
      case 'F': {
        ++i_;
        const std::uint32_t w = number(1, kMaxNumericWidth, "Fw.d needs a width 1..255");
        if (peek() != '.') fail("Fw.d needs \".d\"");
        ++i_;
        data(Kind::Real, w, number(0, kMaxNumericWidth, "Fw.d needs digits 0..255"), r);
        return false;
      }
      case 'A':
        ++i_;
        data(Kind::Character, number(1, kMaxCharacterWidth, "Aw needs a width 1..65535"), 0, r);
        return false;
      case '"':
      case '\'':
        fail("a repeat count before a literal");
      default:
        fail(counted ? "a repeat count without a descriptor" : "unknown edit descriptor");
    }
  }

  // A data descriptor of width w (and d digits) serving the next r items.
  constexpr void data(Kind k, std::uint32_t w, std::uint32_t d, std::uint32_t r) {
    Format::Op& o = out_.push(k);
    o.w = w;
    o.d = static_cast<std::uint16_t>(d);
    o.repeat = r;
  }

  constexpr void literal(char quote) {
    ++i_;  // the opening delimiter
    const std::size_t start = out_.text_size();
    for (;;) {
      if (i_ == s_.size()) fail("literal without its closing delimiter");
      const char c = s_[i_++];
      if (c == quote) {
        if (i_ < s_.size() && s_[i_] == quote) {
          out_.text_char(quote);  // a doubled delimiter stands for one
          ++i_;
          continue;
        }
        break;
      }
      out_.text_char(c);
    }
    const std::size_t length = out_.text_size() - start;
    Format::Op& o = out_.push(Kind::Literal);
    o.text = static_cast<std::uint32_t>(start);
    o.w = static_cast<std::uint32_t>(length);
  }

  std::string_view s_;
  std::size_t i_ = 0;
  Out& out_;
};

// The parser's output while a text is only checked: the operations are not kept.
class FormatCheck {
 public:
  constexpr Format::Op& push(Format::Kind k) {
    op_ = Format::Op{k, 0, 0, 0, 1, 0};
    return op_;
  }
  constexpr std::size_t text_size() const { return text_; }
  constexpr void text_char(char) { ++text_; }

 private:
  Format::Op op_{};
  std::size_t text_ = 0;
};

}  // namespace detail

// A format text written in the program, checked when it is compiled: a
// malformed text is a compile error at the text.
class FormatText {
 public:
  template <std::size_t N>
  consteval FormatText(const char (&text)[N]) : text_(text, N - 1) {  // NOLINT: converts on purpose
    detail::FormatCheck out;
    detail::FormatParser<detail::FormatCheck>(text_, out).parse();
  }
  constexpr std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

class FormatWalk {
 public:
  using Op = Format::Op;
  using Kind = Format::Kind;

  explicit FormatWalk(const Format& f) : f_(&f), pc_(f.ops()) {}

  // Carry out control descriptors up to the next data descriptor and return it.
  template <class R>
  const Op& next_data(R& rec) {
    if (rep_left_ != 0) {
      --rep_left_;
      return *cur_;
    }
    while (!Format::is_data(pc_->kind)) {
      if (pc_->kind == Kind::End) {
        if (!f_->reversion_has_data()) no_data_descriptor(*f_);
        rec.next_record();
        pc_ = f_->ops() + f_->reversion();
      } else {
        control(rec);
      }
    }
    cur_ = pc_++;
    rep_left_ = cur_->repeat - 1;
    return *cur_;
  }

  // End of the statement: carry out control descriptors until a data
  // descriptor or the end of the format; no reversion.
  template <class R>
  void finish(R& rec) {
    if (rep_left_ != 0) return;  // a repeated data descriptor still has turns left
    while (!Format::is_data(pc_->kind) && pc_->kind != Kind::End) control(rec);
  }

 private:
  // Carry out the control descriptor at pc_ and move on.
  template <class R>
  void control(R& rec) {
    const Op& op = *pc_;
    switch (op.kind) {
      case Kind::Literal:
        rec.literal(f_->literal_text(op), op.w);
        ++pc_;
        return;
      case Kind::Skip:
        rec.skip(op.w);
        ++pc_;
        return;
      case Kind::Slash:
        for (std::uint32_t i = 0; i < op.repeat; ++i) rec.next_record();
        ++pc_;
        return;
      case Kind::Open:
        stack_[depth_].open = pc_;
        stack_[depth_].left = op.repeat;
        ++depth_;
        ++pc_;
        return;
      case Kind::Close: {
        Frame& g = stack_[depth_ - 1];
        if (--g.left != 0) {
          pc_ = g.open + 1;
        } else {
          --depth_;
          ++pc_;
        }
        return;
      }
      default:
        return;
    }
  }
  [[noreturn]] static void no_data_descriptor(const Format& f);

  struct Frame {
    const Op* open;
    std::uint32_t left;
  };
  const Format* f_;
  const Op* pc_;
  const Op* cur_ = nullptr;
  std::uint32_t rep_left_ = 0;
  int depth_ = 0;
  Frame stack_[Format::kMaxDepth];
};

// The record side of a formatted WRITE, apart from the unit: each finished
// record (columns 1 to the high-water mark) is handed to put().
class RecordSink {
 public:
  virtual void put(std::string_view record) = 0;

 protected:
  ~RecordSink() = default;
};

// The record side of a formatted READ, apart from the unit: next() gives the
// next record; the two faults of an Iw field end the statement (they report
// and do not return).
class RecordSource {
 public:
  virtual std::string_view next() = 0;
  // 0173: the character at `column` (1-based) of `record` is not part of a number.
  [[noreturn]] virtual void invalid_character(std::string_view record, int column) = 0;
  // 0171: the field's text, blanks around it removed, is outside the INTEGER range.
  [[noreturn]] virtual void integer_range(std::string_view digits) = 0;

 protected:
  ~RecordSource() = default;
};

// One formatted WRITE statement: an empty record begins, the items are laid
// out as the format walks, every "/", reversion and the end put a record.
void format_write(const Format& fmt, const OutItem* items, std::size_t n, RecordSink& sink);

// One formatted READ statement: the first record is taken at the start, every
// "/" and reversion takes the next one; fields beyond the end of a record read
// as blanks.
void format_read(const Format& fmt, const Item* items, std::size_t n, RecordSource& source);

}  // namespace hgrvet::rt
