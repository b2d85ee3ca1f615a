// List-directed input: one READ statement scans free-form values, separated by
// blanks, tabs, commas and record ends, into its items.
//
// The scan works on the record view the unit hands out and never copies an
// undelimited value: a value is a stretch of the current record, converted in
// place. Only a delimited character constant (which may hold doubled delimiters
// or continue onto the next record) is gathered into a buffer that is reused
// from READ to READ, so a READ allocates nothing once that buffer has grown.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/diagnostics.h"
#include "runtime/io.h"
#include "runtime/number_in.h"
#include "runtime/units.h"

// The reports of bad input are out of line and marked cold, so the scan's
// common path stays small; compilers without the GNU attributes ignore the mark.
#if defined(__GNUC__)
#define HGRVET_COLD_PATH [[gnu::cold]] [[gnu::noinline]]
#else
#define HGRVET_COLD_PATH
#endif

namespace hgrvet::rt {
namespace {

// The text of delimited character constants; it keeps its capacity between READs.
std::string& delimited_buffer() {
  static std::string buf;
  return buf;
}

// Character classes of the scan. kValue: an ordinary value character.
enum CharClass : std::uint8_t { kValue, kBlank, kComma, kSlash, kQuote, kParen, kStar };
struct ClassTable {
  CharClass c[256]{};
  bool stop[256]{};  // blank, tab, comma, slash or asterisk
  constexpr ClassTable() {
    for (const char ch : {' ', '\t', ',', '/', '*'}) stop[static_cast<unsigned char>(ch)] = true;
    c[static_cast<unsigned char>(' ')] = kBlank;
    c[static_cast<unsigned char>('\t')] = kBlank;
    c[static_cast<unsigned char>(',')] = kComma;
    c[static_cast<unsigned char>('/')] = kSlash;
    c[static_cast<unsigned char>('\'')] = kQuote;
    c[static_cast<unsigned char>('"')] = kQuote;
    c[static_cast<unsigned char>('(')] = kParen;
    c[static_cast<unsigned char>('*')] = kStar;
  }
};
constexpr ClassTable kClass;
CharClass class_of(char ch) { return kClass.c[static_cast<unsigned char>(ch)]; }

// Blank, tab, comma and slash end an undelimited value; quotes and parentheses
// inside it are ordinary characters.
bool ends_value(char ch) {
  const CharClass k = class_of(ch);
  return k == kBlank || k == kComma || k == kSlash;
}
// The scan of an undelimited value stops at its end or at an asterisk.
bool stops_value(char ch) { return kClass.stop[static_cast<unsigned char>(ch)]; }
bool is_numeric(const Item& it) { return it.type != ItemType::Character; }

void assign_chars(const Item& it, std::string_view v) {
  char* dst = static_cast<char*>(it.p);
  const std::size_t n = it.length;
  const std::size_t take = v.size() < n ? v.size() : n;
  if (take != 0) std::memcpy(dst, v.data(), take);
  if (take < n) std::memset(dst + take, ' ', n - take);
}

// An undelimited value found for an item, or the repeated value of an r*c form.
struct Value {
  std::string_view text;
  std::size_t start = 0;  // index of the text in the record
};

class ListRead {
 public:
  ListRead(int unit, const Site& site)
      : unit_(unit), site_(site), conn_(units().get(unit)), rec_(conn_.read_record(site)) {}

  void run(const Item* items, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const Item& it = items[i];
      if (repeat_left_ > 0) {
        --repeat_left_;
        if (!repeat_null_) store(it, repeat_);
        continue;
      }
      if (!transfer(it)) return;  // a slash ended the list
    }
  }

 private:
  // Scan the value for one item and store it. False when a slash ends the list.
  bool transfer(const Item& it) {
    for (;;) {
      if (pos_ == rec_.size()) {
        next_record();
        continue;
      }
      const CharClass k = class_of(rec_[pos_]);
      if (k == kBlank) {
        ++pos_;
        continue;
      }
      if (k != kValue) {
        if (k == kComma) {
          ++pos_;
          if (comma_pending_) return true;  // a null value: the item keeps its value
          comma_pending_ = true;
          continue;
        }
        if (k == kSlash) return false;
        if (k == kQuote) {
          if (is_numeric(it)) character_for_number();
          comma_pending_ = false;
          assign_chars(it, scan_delimited());
          return true;
        }
        if (k == kParen && is_numeric(it)) complex_constant(pos_);
        if (k == kStar && is_numeric(it)) repeat_count(pos_);
      }
      comma_pending_ = false;
      if (it.type == ItemType::Character || !plain_number(it)) undelimited(it);
      return true;
    }
  }

  // The common numeric value, converted while it is scanned: the short form
  // of number_in.h ending at a separator or the record end. Any other text is
  // left to the full scan and conversion (false).
  bool plain_number(const Item& it) {
    const char* const p = rec_.data();
    const char* const end = p + rec_.size();
    const char* stop;
    if (it.type == ItemType::Integer) {
      const PlainInteger v = scan_plain_integer(p + pos_, end);
      if (v.end == nullptr || (v.end != end && !ends_value(*v.end))) return false;
      *static_cast<std::int32_t*>(it.p) = v.value;
      stop = v.end;
    } else {
      const PlainReal v = scan_plain_real(p + pos_, end);
      if (v.end == nullptr || (v.end != end && !ends_value(*v.end))) return false;
      *static_cast<float*>(it.p) = v.value;
      stop = v.end;
    }
    pos_ = static_cast<std::size_t>(stop - p);
    return true;
  }

  // An undelimited value from the current position, with the repeat forms.
  void undelimited(const Item& it) {
    const std::size_t start = pos_;
    const std::size_t size = rec_.size();
    const char* const p = rec_.data();
    std::size_t end = start;
    while (end < size && !stops_value(p[end])) ++end;
    if (end < size && p[end] == '*') {
      const std::size_t star = end;
      if (is_numeric(it) || is_count(start, star)) {
        repeated(it, start, star);
        return;
      }
      while (end < size && !ends_value(p[end])) ++end;  // the asterisk is part of the value
    }
    pos_ = end;
    store(it, Value{rec_.substr(start, end - start), start});
  }

  bool is_count(std::size_t start, std::size_t star) const {
    if (star == start) return false;
    for (std::size_t i = start; i < star; ++i)
      if (rec_[i] < '0' || rec_[i] > '9') return false;
    return true;
  }

  // The forms r* and r*c, with the count in [start, star).
  void repeated(const Item& it, std::size_t start, std::size_t star) {
    std::int32_t r = 0;
    const std::string_view count = rec_.substr(start, star - start);
    const ConvResult cr = convert_integer(count, &r);
    if (cr.status == ConvStatus::InvalidCharacter) invalid_character(start + static_cast<std::size_t>(cr.bad_index));
    if (cr.status == ConvStatus::IntegerRange) out_of_range(Msg::IntegerRange, count);
    if (r <= 0) repeat_count(star);

    const std::size_t after = star + 1;
    const std::size_t size = rec_.size();
    if (after == size || rec_[after] == ' ' || rec_[after] == '\t' || rec_[after] == ',') {
      // r*: r null values; a blank or tab right after the asterisk is consumed.
      pos_ = (after < size && rec_[after] != ',') ? after + 1 : after;
      repeat_null_ = true;
      repeat_left_ = r - 1;
      return;
    }
    // r*c: c is the undelimited text after the asterisk up to the next
    // separator. Quotes and parentheses in it are ordinary characters: a
    // delimited constant or a complex constant begins only where a scan for a
    // value starts, never after a repeat count.
    std::size_t end = after;
    while (end < size && !ends_value(rec_[end])) ++end;
    pos_ = end;
    const Value v{rec_.substr(after, end - after), after};
    repeat_null_ = false;
    repeat_left_ = r - 1;
    repeat_ = v;
    store(it, v);
  }

  // A delimited character constant from its opening delimiter at pos_. Doubled
  // delimiters stand for one; a record end continues it on the next record.
  std::string_view scan_delimited() {
    const char delim = rec_[pos_++];
    std::string& buf = delimited_buffer();
    buf.clear();
    for (;;) {
      if (pos_ == rec_.size()) {
        next_record();
        continue;
      }
      const char* base = rec_.data();
      const void* hit = std::memchr(base + pos_, delim, rec_.size() - pos_);
      if (hit == nullptr) {
        buf.append(base + pos_, rec_.size() - pos_);
        pos_ = rec_.size();
        continue;
      }
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
      buf.append(base + pos_, at - pos_);
      if (at + 1 < rec_.size() && rec_[at + 1] == delim) {
        buf += delim;
        pos_ = at + 2;
        continue;
      }
      pos_ = at + 1;
      return buf;
    }
  }

  // Convert a value for an item and store it.
  void store(const Item& it, const Value& v) {
    switch (it.type) {
      case ItemType::Character:
        assign_chars(it, v.text);
        return;
      case ItemType::Integer: {
        const ConvResult r = convert_integer(v.text, static_cast<std::int32_t*>(it.p));
        if (r.status == ConvStatus::Ok) [[likely]]
          return;
        if (r.status == ConvStatus::InvalidCharacter) invalid_character(v.start + static_cast<std::size_t>(r.bad_index));
        out_of_range(Msg::IntegerRange, v.text);
      }
      case ItemType::Real: {
        const ConvResult r = convert_real(v.text, static_cast<float*>(it.p));
        if (r.status == ConvStatus::Ok || r.status == ConvStatus::TooSmall) [[likely]]
          return;  // too small for single precision: the item keeps its value
        if (r.status == ConvStatus::InvalidCharacter) invalid_character(v.start + static_cast<std::size_t>(r.bad_index));
        out_of_range(Msg::RealRange, v.text);
      }
    }
  }

  void next_record() {
    rec_ = conn_.read_record(site_);
    pos_ = 0;
  }

  // Diagnostics. `at` is an index into the current record.
  [[noreturn]] HGRVET_COLD_PATH void invalid_character(std::size_t at) const {
    const RecordMark mark{rec_, static_cast<int>(at) + 1};
    report(Msg::InvalidCharacter, {text_insert(std::string(1, rec_[at])), text_insert(unit_insert(unit_))}, site_,
           &mark);
  }
  [[noreturn]] HGRVET_COLD_PATH void out_of_range(Msg m, std::string_view text) const {
    report(m, {text_insert(text), text_insert(unit_insert(unit_))}, site_);
  }
  [[noreturn]] HGRVET_COLD_PATH void character_for_number() const {
    report(Msg::CharacterForNumber, {text_insert(unit_insert(unit_))}, site_);
  }
  [[noreturn]] HGRVET_COLD_PATH void complex_constant(std::size_t at) const {
    const RecordMark mark{rec_, static_cast<int>(at) + 1};
    report(Msg::ComplexConstant, {text_insert(unit_insert(unit_))}, site_, &mark);
  }
  [[noreturn]] HGRVET_COLD_PATH void repeat_count(std::size_t at) const {
    const RecordMark mark{rec_, static_cast<int>(at) + 1};
    report(Msg::RepeatCount, {text_insert(unit_insert(unit_))}, site_, &mark);
  }

  const int unit_;
  const Site& site_;
  Connection& conn_;
  std::string_view rec_;
  std::size_t pos_ = 0;
  bool comma_pending_ = true;  // set at the start of the statement
  // The pending repeat: further items still to receive the repeated value.
  std::int64_t repeat_left_ = 0;
  bool repeat_null_ = false;
  Value repeat_;
};

}  // namespace

void read_list(int unit, const Site& site, const Item* items, std::size_t n) {
  ListRead scan(unit, site);
  scan.run(items, n);
}

}  // namespace hgrvet::rt
