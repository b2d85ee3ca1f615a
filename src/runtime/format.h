// Format specifications and the walk of a formatted transfer.
//
// A Format is written in the code as its format text, in the usual notation:
//     const Format kDaily{"(I4,I5,2I4,2F7.3,F6.2)"};
//     const Format kAsk{R"((/ "  ENTER the Station No.: " /))"};
// Literals stand in double quotes (or apostrophes); a doubled delimiter inside
// stands for one. Descriptors: nX, Iw, Fw.d, Aw, "/", repeat counts (3I2, 2/),
// groups r(...) nested up to kMaxDepth levels. Blanks outside literals
// are not significant; commas separate items and may be left out next to a
// literal or a "/". A malformed text is a programming error: the constructor
// throws std::logic_error.
//
// The text is parsed once into a small array of typed operations; repeat
// counts and groups stay compact and are expanded by FormatWalk as it goes.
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
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/io.h"

namespace hgrvet::rt {

class Format {
 public:
  // The data descriptors come first, in the order of ItemType.
  enum class Kind : std::uint8_t {
    Integer,    // Iw
    Real,       // Fw.d
    Character,  // Aw
    Literal,    // w = length, link = offset of the text
    Skip,       // nX: w = n
    Slash,      // "/", repeat = r
    Open,       // "(" of a group: repeat = r, link = index of its ")"
    Close,      // ")" of a group: link = index of its "("
    End,        // the closing parenthesis of the whole format
  };
  struct Op {
    Kind kind;
    std::uint8_t level;    // nesting level of an Open (1 = directly inside the format)
    std::uint16_t d;       // Fw.d: digits after the point
    std::uint32_t w;       // field width, X count or literal length
    std::uint32_t repeat;  // repeat count of a data descriptor, "/" or group
    std::uint32_t link;
  };

  static constexpr int kMaxDepth = 16;
  static constexpr bool is_data(Kind k) { return k <= Kind::Character; }

  explicit Format(std::string_view text);

  const Op* ops() const { return ops_.data(); }
  std::size_t size() const { return ops_.size(); }
  const char* literal_text(const Op& op) const { return text_.data() + op.link; }
  // Where the walk resumes when the format ends with items still to come.
  std::uint32_t reversion() const { return reversion_; }
  // Whether the part of the format from the reversion point on holds a data
  // descriptor (without one, items left over could never be transferred).
  bool reversion_has_data() const { return reversion_has_data_; }
  std::string_view source() const { return source_; }

 private:
  std::vector<Op> ops_;
  std::string text_;  // literal texts, doubled delimiters undone
  std::string source_;
  std::uint32_t reversion_ = 0;
  bool reversion_has_data_ = false;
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
