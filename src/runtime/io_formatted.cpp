// Formatted READ and WRITE statements: the format walk in step with the items,
// records built and taken apart column by column.
#include <cstring>
#include <memory>
#include <string>

#include "runtime/diagnostics.h"
#include "runtime/format.h"
#include "runtime/io.h"
#include "runtime/number_in.h"
#include "runtime/number_out.h"
#include "runtime/startup.h"
#include "runtime/units.h"

namespace hgrvet::rt {
namespace {

using Kind = Format::Kind;
static_assert(static_cast<int>(Kind::Integer) == static_cast<int>(ItemType::Integer) &&
              static_cast<int>(Kind::Real) == static_cast<int>(ItemType::Real) &&
              static_cast<int>(Kind::Character) == static_cast<int>(ItemType::Character));

[[noreturn]] void mismatch(const Format& fmt, const Format::Op& op, ItemType t) {
  static const char* const kType[] = {"INTEGER", "REAL", "CHARACTER"};
  const char* want = op.kind == Kind::Integer ? "Iw" : op.kind == Kind::Real ? "Fw.d" : "Aw";
  internal_error("format " + std::string(fmt.source()) + ": " + want + " paired with an item of type " +
                 kType[static_cast<int>(t)]);
}

// ------------------------------------------------------------------- output

// The record being built: buf_ up to pos_ holds what was written (pos_ is the
// high-water mark, since the position never moves left); pending_ columns of
// an nX wait to be realised by the next literal or field. The buffer is the
// statement's own (on its stack) until a record outgrows it. Nothing here
// lets the object's address escape, so its state stays in registers while
// the fields are written.
class OutRecord {
 public:
  OutRecord(RecordSink& sink, char* buf, std::size_t cap) : sink_(sink), buf_(buf), pos_(buf), end_(buf + cap) {}
  OutRecord(const OutRecord&) = delete;
  OutRecord& operator=(const OutRecord&) = delete;
  ~OutRecord() { delete[] heap_; }

  void literal(const char* text, std::uint32_t n) { std::memcpy(field(n), text, n); }
  void skip(std::uint32_t n) { pending_ += n; }
  void next_record() { put(); }

  // The next w columns, after the pending move.
  char* field(std::size_t w) {
    if (pending_ != 0 || static_cast<std::size_t>(end_ - pos_) < w) [[unlikely]]
      make_room(w);
    char* p = pos_;
    pos_ += w;
    return p;
  }

  // Put the record (an X at its end is dropped) and begin an empty one.
  void put() {
    sink_.put(std::string_view(buf_, static_cast<std::size_t>(pos_ - buf_)));
    pos_ = buf_;
    pending_ = 0;
  }

 private:
  // Realise the pending move and make room for w more columns.
  void make_room(std::size_t w) {
    const auto len = static_cast<std::size_t>(pos_ - buf_);
    const std::size_t need = len + pending_ + w;
    auto cap = static_cast<std::size_t>(end_ - buf_);
    if (need > cap) {
      while (cap < need) cap *= 2;
      char* bigger = copy_into_new(buf_, len, cap);
      delete[] heap_;
      heap_ = bigger;
      buf_ = bigger;
      pos_ = bigger + len;
      end_ = bigger + cap;
    }
    std::memset(pos_, ' ', pending_);
    pos_ += pending_;
    pending_ = 0;
  }
  static char* copy_into_new(const char* old, std::size_t len, std::size_t cap) {
    char* p = new char[cap];
    std::memcpy(p, old, len);
    return p;
  }

  RecordSink& sink_;
  char* buf_;
  char* pos_;
  char* end_;
  std::size_t pending_ = 0;
  char* heap_ = nullptr;  // only for records longer than the statement's buffer
};

// ------------------------------------------------------------------- input

// The record being read: fields are taken from the current position; columns
// beyond the end of the record read as blanks.
class InRecord {
 public:
  explicit InRecord(RecordSource& source) : source_(source), rec_(source.next()) {}

  void literal(const char*, std::uint32_t) { internal_error("a literal in the format of a READ statement"); }
  void skip(std::uint32_t n) { pos_ += n; }
  void next_record() {
    rec_ = source_.next();
    pos_ = 0;
  }

  // The next w columns (0-based start in *start), cut at the end of the record.
  std::string_view field(std::size_t w, std::size_t* start) {
    *start = pos_;
    std::string_view f;
    if (pos_ < rec_.size()) f = rec_.substr(pos_, w);
    pos_ += w;
    return f;
  }

  std::string_view record() const { return rec_; }
  RecordSource& source() { return source_; }

 private:
  RecordSource& source_;
  std::string_view rec_;
  std::size_t pos_ = 0;
};

void read_integer(InRecord& rec, std::uint32_t w, std::int32_t* v) {
  std::size_t start;
  const std::string_view f = rec.field(w, &start);
  std::int32_t value = 0;
  const ConvResult r = convert_integer(f, &value);
  if (r.status == ConvStatus::Ok) {
    *v = value;
    return;
  }
  if (r.status == ConvStatus::InvalidCharacter)
    rec.source().invalid_character(rec.record(), static_cast<int>(start) + r.bad_index + 1);
  // Out of range: the field's text as it stands, blanks around it removed.
  std::size_t b = 0, e = f.size();
  while (b < e && f[b] == ' ') ++b;
  while (e > b && f[e - 1] == ' ') --e;
  rec.source().integer_range(f.substr(b, e - b));
}

// Aw into a CHARACTER item of length n: the last n characters of the field
// when w >= n, else the w characters followed by blanks.
void read_character(InRecord& rec, std::uint32_t w, char* item, std::uint32_t n) {
  std::size_t start;
  const std::string_view f = rec.field(w, &start);  // f.size() <= w; the rest are blanks
  if (w >= n) {
    // Field column c (0-based) goes to item column c - (w - n).
    const std::size_t skip = w - n;
    std::memset(item, ' ', n);
    if (f.size() > skip) std::memcpy(item, f.data() + skip, f.size() - skip);
  } else {
    if (!f.empty()) std::memcpy(item, f.data(), f.size());
    std::memset(item + f.size(), ' ', n - f.size());
  }
}

// --------------------------------------------------------------- over units

class UnitSink final : public RecordSink {
 public:
  UnitSink(Connection& c, const Site& site) : c_(c), site_(site) {}
  void put(std::string_view record) override { c_.write_record(record, site_); }

 private:
  Connection& c_;
  const Site& site_;
};

class UnitSource final : public RecordSource {
 public:
  UnitSource(Connection& c, const Site& site) : c_(c), site_(site) {}
  std::string_view next() override { return c_.read_record(site_); }
  [[noreturn]] void invalid_character(std::string_view record, int column) override {
    const RecordMark mark{record, column};
    report(Msg::InvalidCharacter,
           {text_insert(record.substr(static_cast<std::size_t>(column - 1), 1)),
            text_insert(unit_insert(c_.number()))},
           site_, &mark);
  }
  [[noreturn]] void integer_range(std::string_view digits) override {
    report(Msg::IntegerRange, {text_insert(digits), text_insert(unit_insert(c_.number()))}, site_);
  }

 private:
  Connection& c_;
  const Site& site_;
};

}  // namespace

void format_write(const Format& fmt, const OutItem* items, std::size_t n, RecordSink& sink) {
  char local[256];
  OutRecord rec(sink, local, sizeof local);
  FormatWalk walk(fmt);
  for (std::size_t i = 0; i < n; ++i) {
    const OutItem& it = items[i];
    const Format::Op& op = walk.next_data(rec);
    if (static_cast<int>(op.kind) != static_cast<int>(it.type)) [[unlikely]]
      mismatch(fmt, op, it.type);
    char* field = rec.field(op.w);
    switch (op.kind) {
      case Kind::Integer:
        format_integer(it.i, op.w, field);
        break;
      case Kind::Real:
        format_fixed(it.r, op.w, op.d, field);
        break;
      default:
        format_character(it.c, it.length, op.w, field);
        break;
    }
  }
  walk.finish(rec);
  rec.put();
}

void format_read(const Format& fmt, const Item* items, std::size_t n, RecordSource& source) {
  InRecord rec(source);
  FormatWalk walk(fmt);
  for (std::size_t i = 0; i < n; ++i) {
    const Item& it = items[i];
    const Format::Op& op = walk.next_data(rec);
    if (static_cast<int>(op.kind) != static_cast<int>(it.type)) mismatch(fmt, op, it.type);
    switch (op.kind) {
      case Kind::Integer:
        read_integer(rec, op.w, static_cast<std::int32_t*>(it.p));
        break;
      case Kind::Character:
        read_character(rec, op.w, static_cast<char*>(it.p), it.length);
        break;
      default:
        internal_error("format " + std::string(fmt.source()) + ": Fw.d input is not used");
    }
  }
  walk.finish(rec);
}

void write_formatted(int unit, const Site& site, const Format& fmt, const OutItem* items, std::size_t n) {
  UnitSink sink(units().get(unit), site);
  format_write(fmt, items, n, sink);
}

void read_formatted(int unit, const Site& site, const Format& fmt, const Item* items, std::size_t n) {
  UnitSource source(units().get(unit), site);
  format_read(fmt, items, n, source);
}

}  // namespace hgrvet::rt
