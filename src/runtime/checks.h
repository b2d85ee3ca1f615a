// Run-time checks: the undefined mark, checked variables and arrays, subscript
// checks and the call record of DAYLIT. A check is an inline compare; only a
// failing check leaves the fast path (into report(), which never returns).
//
// A local variable of the main program or of DAYLIT is a Var<T>: it knows its
// declared name, holds its value, and is marked undefined (every byte 0x8B) at
// the first entry of its program unit. A use checks the mark first:
//     TMAX = (TMX.use(kTmax) - 32.0) / 1.8f ...
// and a read without a check says so: DOY.unchecked().
// Arrays are Array<T, N1[, N2]>, indexed from 1, first subscript fastest:
//     COEF.store(kReadCoef, J, I) = ...;  COEF.fetch(kEtr, IM, IFAC)
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "runtime/chars.h"
#include "runtime/site.h"

namespace hgrvet::rt {

constexpr unsigned char kUndefinedByte = 0x8B;
constexpr std::int32_t kUndefinedInteger = static_cast<std::int32_t>(0x8B8B8B8Bu);  // -1953789045
constexpr std::uint32_t kUndefinedRealBits = 0x8B8B8B8Bu;

inline bool is_undefined(std::int32_t v) { return v == kUndefinedInteger; }
inline bool is_undefined(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b == kUndefinedRealBits;
}
template <std::size_t N>
bool is_undefined(const Chars<N>& v) {
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<unsigned char>(v.c[i]) != kUndefinedByte) return false;
  return true;
}

template <class T>
void fill_undefined(T& storage) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memset(static_cast<void*>(&storage), kUndefinedByte, sizeof storage);
}

// Failure paths, kept out of line.
[[noreturn]] void report_undefined(const char* name, const Site& site);
[[noreturn]] void report_undefined_element(const char* name, int rank, const int* subs, const Site& site);
[[noreturn]] void report_subscript(const char* name, int rank, const int* subs, const int* upper,
                                   const Site& site);

// A checked scalar local. Its value is read through use(site), which checks
// the undefined mark, or through unchecked(), where the program reads it
// without a check (loop counters, and uses that have no check site); every
// unchecked read can be found by that name.
template <class T>
class Var {
 public:
  const char* const name;

  explicit Var(const char* declared_name) : name(declared_name) {}
  // The value, after the defined check.
  const T& use(const Site& s) const {
    if (is_undefined(v_)) [[unlikely]]
      report_undefined(name, s);
    return v_;
  }
  // The value, without a check.
  const T& unchecked() const { return v_; }
  // Storage for a store (assignment or input item); stores are not checked.
  T& ref() { return v_; }
  Var& operator=(const T& x) {
    v_ = x;
    return *this;
  }
  void mark() { fill_undefined(v_); }

 private:
  T v_{};
};

// A checked array, declared bounds 1..N1 (and 1..N2), stored column-major.
template <class T, int N1, int N2 = 0>
class Array {
 public:
  static constexpr int kRank = N2 == 0 ? 1 : 2;
  static constexpr int kSize = N1 * (N2 == 0 ? 1 : N2);

  explicit Array(const char* declared_name) : name_(declared_name) {}

  // Subscript check, for an element whose value is being stored. One unsigned
  // compare per subscript: 0 and every negative value wrap to above the bound,
  // and the subtraction is done in unsigned arithmetic, so no subscript (the
  // most negative INTEGER included) can overflow.
  static constexpr bool in_bounds(int i, int n) { return static_cast<unsigned>(i) - 1u < static_cast<unsigned>(n); }
  T& store(const Site& s, int i) requires(kRank == 1) {
    if (!in_bounds(i, N1)) [[unlikely]]
      bad1(s, i);
    return e_[i - 1];
  }
  T& store(const Site& s, int i, int j) requires(kRank == 2) {
    if (!in_bounds(i, N1) || !in_bounds(j, N2)) [[unlikely]]
      bad2(s, i, j);
    return e_[(i - 1) + N1 * (j - 1)];
  }
  // Subscript and defined check, for an element whose value is being used.
  const T& fetch(const Site& s, int i) requires(kRank == 1) {
    const T& x = store(s, i);
    if (is_undefined(x)) [[unlikely]] {
      int subs[1] = {i};
      report_undefined_element(name_, 1, subs, s);
    }
    return x;
  }
  const T& fetch(const Site& s, int i, int j) requires(kRank == 2) {
    const T& x = store(s, i, j);
    if (is_undefined(x)) [[unlikely]] {
      int subs[2] = {i, j};
      report_undefined_element(name_, 2, subs, s);
    }
    return x;
  }

  // Unchecked access for code outside the checked program units (tests, the
  // calibration tool), 1-based like the checked forms.
  T& raw(int i) requires(kRank == 1) { return e_[i - 1]; }
  T& raw(int i, int j) requires(kRank == 2) { return e_[(i - 1) + N1 * (j - 1)]; }
  const T& raw(int i) const requires(kRank == 1) { return e_[i - 1]; }
  const T& raw(int i, int j) const requires(kRank == 2) { return e_[(i - 1) + N1 * (j - 1)]; }

  void mark() { fill_undefined(e_); }
  const char* name() const { return name_; }

 private:
  [[noreturn]] void bad1(const Site& s, int i) const {
    int subs[1] = {i};
    int upper[1] = {N1};
    report_subscript(name_, 1, subs, upper, s);
  }
  [[noreturn]] void bad2(const Site& s, int i, int j) const {
    int subs[2] = {i, j};
    int upper[2] = {N1, N2};
    report_subscript(name_, 2, subs, upper, s);
  }

  const char* name_;
  T e_[kSize]{};
};

// The flag of a program unit whose locals are marked at its first entry only.
struct EntryMark {
  bool done = false;
};
template <class... V>
void mark_undefined(EntryMark& m, V&... vars) {
  if (m.done) return;
  m.done = true;
  (vars.mark(), ...);
}

// The call record and entry check around the one subroutine call (DAYLIT).
enum class ArgType : std::uint8_t { Integer, Real, Character };
struct ArgDesc {
  ArgType type;
  int length;  // bytes
};
struct CallRecord {
  static constexpr std::size_t kMaxArgs = 4;  // DAYLIT has two
  int count = 0;
  ArgDesc args[kMaxArgs]{};
};
// Record the actual arguments at the call site; remembers the call line for the
// caller line of faults inside the subroutine.
void record_call(CallRecord& rec, const Site& call_site, std::initializer_list<ArgDesc> actuals);
// Compare the recorded actual arguments with the dummy arguments at entry. A
// mismatch, or more actual arguments than a record holds, can only come from a
// change to the program: an internal error.
void check_entry(const CallRecord& rec, const Site& entry_site, std::initializer_list<ArgDesc> dummies);

}  // namespace hgrvet::rt
