// Text building shared by the calibration report and the companion tools'
// tables and SVG charts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace hgrvet::kit {

// printf into a string, of any length.
std::string fmt(const char* format, ...);

// A REAL as a person writes it: up to `decimals` decimals, trailing zeros
// dropped but one kept (35.0, 42.15, -99.0).
std::string number(double v, int decimals = 3);

// x written with `decimals` (0 to 9) digits after the point, the digits of
// printf's "%.*f": the exact binary value rounded to the nearest, a tie to
// the even last digit, a minus sign for any negative value (-0.00 too).
// Exact integer arithmetic on the double's significand, no printf on the way
// for |x| below 1e15 (larger values, infinities and NaN are printf's).
void append_fixed(std::string& out, double x, int decimals);
// The same in two steps, for a writer that lays out many numbers: the units
// of the last place of |x| rounded to `decimals` (0 to 3) digits, false for
// |x| not below 1e15 (and NaN), which append_fixed leaves to printf; and the
// text of those units written backwards so that it ends just before `end`,
// with its minus sign when `negative`, returning where it starts (at most
// 24 characters).
bool fixed_units(double x, int decimals, std::uint64_t* units);
char* put_units(char* end, bool negative, std::uint64_t units, int decimals);

// A table's rows laid out in a block of their own and appended to `out` a
// block at a time: numbers with append_fixed's digits, characters and texts,
// in order. Whatever is held is appended by flush() and when it goes.
class BlockWriter {
 public:
  explicit BlockWriter(std::string& out) : out_(out) {}
  ~BlockWriter() { flush(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  void fixed(double x, int decimals);
  void put(char c) {
    room(1);
    block_[held_++] = c;
  }
  void put(std::string_view text);
  // Room for n characters (at most 64) at the end of what is held, for the
  // caller to write; held with advance().
  char* room_for(std::size_t n) {
    room(n);
    return block_ + held_;
  }
  void advance(std::size_t n) { held_ += n; }
  void flush();

 private:
  void room(std::size_t n) {
    if (held_ + n > sizeof block_) flush();
  }
  std::string& out_;
  char block_[8192];
  std::size_t held_ = 0;
};
std::string fixed_text(double x, int decimals);

// A text for an SVG or XML document: & < > " written as entities.
std::string xml_escape(const std::string& s);

}  // namespace hgrvet::kit
