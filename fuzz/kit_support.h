// Shared by the fuzz targets of the companion programs' readers: what every
// input must leave, whichever reader it is given to.
//
// - A fault is a kit::Failure whose message names the input by its file name
//   and, when it names a line and a column, a place inside the input: a line
//   of it (or, for an input that is empty or ends with a line end, the end
//   just after its last line) and a column no further than one past that
//   line's last character.
// - The same bytes read twice give the same outcome: the caller writes each
//   outcome down as text and the two texts must be equal.
// - Memory: the bytes the reader holds while it runs, at their peak (malloc
//   and operator new alike, counted by the sanitizer allocator's hooks), stay
//   within a fixed multiple of the input's size plus a fixed allowance.
//
// A broken property prints what broke and traps, so libFuzzer keeps the input.
#pragma once
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kit/base/failure.h"

namespace hgrvet::fuzz {

[[noreturn]] inline void broken(const std::string& what) {
  std::fprintf(stderr, "fuzz property broken: %s\n", what.c_str());
  std::fflush(stderr);
  __builtin_trap();
}

inline void expect(bool ok, const std::string& what) {
  if (!ok) broken(what);
}

// --- Memory ---

// The live bytes the reader allocated, at their highest while it runs, are at
// most kAllocPerByte per input byte plus kAllocAllowance: the readers keep a
// few copies of the input (its bytes, its lines or cells, the values read from
// them, the texts made of them), and a few things do not grow with it (a
// chart's axes, tables of names, a path being resolved).
constexpr std::size_t kAllocPerByte = 64;
constexpr std::size_t kAllocAllowance = std::size_t{64} << 10;

// The sanitizer allocator's malloc and free hooks see every allocation
// (malloc and operator new alike). Each block allocated while counting is
// kept in a fixed table with its size, so that only its own free takes it off
// the live count; a free of a block allocated before is passed over. A block
// the table has no room for stays counted as live to the end: the peak found
// is never below the true one.
struct AllocationCount {
  struct Slot {
    const volatile void* p = nullptr;
    std::size_t n = 0;
    unsigned round = 0;  // the slot is in use when this is the current round
  };
  static constexpr std::size_t kSlots = std::size_t{1} << 16;
  static constexpr std::size_t kProbes = 64;
  std::atomic<bool> on{false};
  std::atomic_flag busy = ATOMIC_FLAG_INIT;
  unsigned round = 0;
  std::size_t live = 0, peak = 0, total = 0, largest = 0;
  Slot slots[kSlots];

  static std::size_t home(const volatile void* p) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 48);
  }
  void start() {
    lock();
    ++round;
    live = peak = total = largest = 0;
    on = true;
    unlock();
  }
  void stop() { on = false; }
  void lock() {
    while (busy.test_and_set(std::memory_order_acquire)) {
    }
  }
  void unlock() { busy.clear(std::memory_order_release); }
  void allocated(const volatile void* p, std::size_t n) {
    lock();
    live += n;
    total += n;
    if (live > peak) peak = live;
    if (n > largest) largest = n;
    for (std::size_t k = 0; k < kProbes; ++k) {
      Slot& s = slots[(home(p) + k) % kSlots];
      if (s.round == round && s.p != nullptr) continue;
      s = Slot{p, n, round};
      break;
    }
    unlock();
  }
  void freed(const volatile void* p) {
    lock();
    for (std::size_t k = 0; k < kProbes; ++k) {
      Slot& s = slots[(home(p) + k) % kSlots];
      if (s.round != round) break;  // never used this round: not a block of the reader's
      if (s.p != p) continue;
      live -= s.n;
      s.p = nullptr;  // free again, but later blocks of the same home may lie beyond
      break;
    }
    unlock();
  }
};
inline AllocationCount& allocation_count() {
  static AllocationCount* c = new AllocationCount;
  return *c;
}
inline void count_malloc(const volatile void* p, std::size_t n) {
  AllocationCount& c = allocation_count();
  if (c.on.load(std::memory_order_relaxed)) c.allocated(p, n);
}
inline void count_free(const volatile void* p) {
  AllocationCount& c = allocation_count();
  if (c.on.load(std::memory_order_relaxed)) c.freed(p);
}
inline void install_allocation_count() {
  static const bool installed =
      (allocation_count(), __sanitizer_install_malloc_and_free_hooks(count_malloc, count_free) != 0);
  expect(installed, "the allocation hooks could not be installed");
}

// Counts the bytes allocated while `read` runs and holds their peak to the
// bound for an input of `size` bytes, also when `read` throws. `what` names
// the reader in the message. Only the reader runs inside: the checks and the
// writing down of its outcome are not counted.
template <class Read>
void within_memory_bound(const char* what, std::size_t size, Read read) {
  install_allocation_count();
  struct Scope {
    const char* what;
    std::size_t size;
    Scope(const char* w, std::size_t n) : what(w), size(n) { allocation_count().start(); }
    ~Scope() {
      AllocationCount& c = allocation_count();
      c.stop();
      const std::size_t limit = kAllocPerByte * size + kAllocAllowance;
      if (c.peak > limit)
        broken(std::string(what) + " held " + std::to_string(c.peak) + " bytes at its peak (" +
               std::to_string(c.total) + " allocated in all, the largest block " + std::to_string(c.largest) +
               ") for " + std::to_string(size) + " input bytes; the bound is " + std::to_string(limit));
    }
  } scope(what, size);
  read();
}

// --- Places ---

// The pieces of a text between the bytes `sep`: the text after the last
// `sep` a piece of its own when not empty.
inline std::vector<std::string_view> pieces(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = text.find(sep, pos);
    const std::size_t end = at == std::string_view::npos ? text.size() : at;
    out.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

// The lines of an input as an editor counts them: split at each LF, a CR
// before it kept.
inline std::vector<std::string_view> lines_of(std::string_view text) { return pieces(text, '\n'); }

struct Place {
  bool named = false;  // the message names the file
  long line = 0;       // 0: no line named
  long column = 0;     // 0: no column named
};

// The place a message gives after the file's name: FILE:LINE[:COL] or
// FILE, line LINE[, column COL].
inline Place place_in(std::string_view message, std::string_view file) {
  Place p;
  const std::size_t at = message.find(file);
  if (at == std::string_view::npos) return p;
  p.named = true;
  std::string_view rest = message.substr(at + file.size());
  auto number = [&](std::string_view lead, long* out) {
    if (rest.substr(0, lead.size()) != lead) return false;
    std::size_t i = lead.size();
    long v = 0;
    while (i < rest.size() && i < lead.size() + 12 && rest[i] >= '0' && rest[i] <= '9') v = v * 10 + (rest[i++] - '0');
    if (i == lead.size()) return false;
    *out = v;
    rest.remove_prefix(i);
    return true;
  };
  if (number(":", &p.line))
    number(":", &p.column);
  else if (number(", line ", &p.line))
    number(", column ", &p.column);
  return p;
}

// A Failure of a reader given `input` under the name `file`: it has one of the
// `statuses`, names the file, and its line and column lie inside the input.
inline void expect_fault_inside(const kit::Failure& f, std::string_view input, std::string_view file,
                                std::initializer_list<int> statuses) {
  const std::string message = f.what();
  bool status_ok = false;
  for (int s : statuses) status_ok = status_ok || f.status == s;
  expect(status_ok, "status " + std::to_string(f.status) + " for: " + message);
  const Place p = place_in(message, file);
  expect(p.named, "the message does not name the file: " + message);
  if (p.line == 0) return;
  const std::vector<std::string_view> lines = lines_of(input);
  const long n = static_cast<long>(lines.size());
  const bool at_end = p.line == n + 1 && p.column <= 1 && (input.empty() || input.back() == '\n');
  expect(at_end || (p.line >= 1 && p.line <= n), "line " + std::to_string(p.line) + " of " + std::to_string(n) +
                                                     " lines: " + message);
  if (at_end || p.column == 0) return;
  const long width = static_cast<long>(lines[static_cast<std::size_t>(p.line - 1)].size());
  expect(p.column >= 1 && p.column <= width + 1,
         "column " + std::to_string(p.column) + " of a line of " + std::to_string(width) + " bytes: " + message);
}

// The outcome as written down, on standard error when HGRVET_FUZZ_SHOW is set:
// `HGRVET_FUZZ_SHOW=1 build/fuzz/fuzz/<target> FILE` shows what a kept input
// gives, with the bytes allocated for it.
inline void show(const std::string& outcome) {
  static const bool on = std::getenv("HGRVET_FUZZ_SHOW") != nullptr;
  if (!on) return;
  const AllocationCount& c = allocation_count();
  std::fprintf(stderr, "%s\n(peak %zu bytes, %zu allocated in all, largest block %zu)\n", outcome.c_str(), c.peak,
               c.total, c.largest);
}

// Reads one input twice with `read_once(metered)`, which writes the outcome
// down: first as it is, so that what a library sets up once for the whole
// process is not counted, then with the reader's allocations counted. The two
// outcomes must be the same.
template <class ReadOnce>
void read_twice(ReadOnce read_once) {
  const std::string first = read_once(false);
  const std::string second = read_once(true);
  show(second);
  expect(first == second, "two readings of the same bytes differ:\n" + first + "\n---\n" + second);
}

// A fault that passes expect_fault_inside, written down as an outcome.
inline std::string fault_outcome(const kit::Failure& f, std::string_view input, std::string_view file,
                                 std::initializer_list<int> statuses) {
  expect_fault_inside(f, input, file, statuses);
  return "status " + std::to_string(f.status) + ": " + f.what();
}

// The body of LLVMFuzzerTestOneInput for a reader of the input's bytes as
// they stand: read_twice with `read_once(text, metered)`.
template <class ReadOnce>
int each_input(const std::uint8_t* data, std::size_t size, ReadOnce read_once) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  read_twice([&](bool metered) { return read_once(text, metered); });
  return 0;
}

// A double written down bit for bit, so that two outcomes compare exactly.
inline std::string bits(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%a", v);
  return buf;
}

}  // namespace hgrvet::fuzz
