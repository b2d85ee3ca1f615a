// The unit table and file connection: units 0, 5 and 6 preconnected to the
// standard streams, named files connected by open(), records read up to CR or
// LF and written with CR LF through a 64 KiB buffer, and close() that
// writes the buffer and cuts an over-long file after the last record written.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/platform.h"
#include "runtime/site.h"

namespace hgrvet::rt {

constexpr int kErrorUnit = 0;
constexpr int kInputUnit = 5;
constexpr int kOutputUnit = 6;

// File data moves in blocks of this size; records are located and built in it.
// 64 KiB: a long run makes few system calls (8 KiB blocks made about 7,700
// reads and writes over 2,000 years), and the block still sits in the cache.
constexpr std::size_t kFileBufferSize = 65536;
// The longest name read at the blank-name prompt.
constexpr std::size_t kPromptNameMax = 255;

enum class StreamKind : std::uint8_t { File, StdIn, StdOut, StdErr, Memory };

class Connection {
 public:
  Connection(int number, StreamKind kind);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  int number() const { return number_; }
  StreamKind kind() const { return kind_; }
  const std::string& name() const { return name_; }

  // The next record (characters up to CR or LF), after skipping the rest of the
  // previous one through its LF. At end of file reports 0021 for this unit; a
  // failing read reports 0022. The view stays valid until the next call.
  std::string_view read_record(const Site& site);
  // Like read_record, but returns false at end of file instead of reporting.
  bool try_read_record(std::string_view* rec, const Site& site);

  // The next record's bytes for a reader that takes a whole record at once:
  // after skipping the rest of the previous record, [*start, *lf) up to the
  // line feed, when that line feed is in the block (the record itself ends at
  // the first CR or LF in it). False otherwise, with nothing taken: the next
  // read_record starts at the same record. line_done(lf) passes the record
  // and its line end, as the next read_record would.
  bool line_in_block(const char** start, const char** lf, const Site& site);
  void line_done(const char* lf) { pos_ = static_cast<std::size_t>(lf - buf_) + 1; }

  // Append one record. Files get CR LF; the console output unit applies
  // carriage control to the first character; standard error gets a line end.
  void write_record(std::string_view rec, const Site& site);

  // A record of n characters built straight in the block of a file unit:
  // record_room gives where its characters go when the block has room for
  // them and the line end, record_done ends the record with CR LF. Without
  // room, and for every other unit, it gives nullptr and the record goes
  // through write_record, so the blocks written are the same either way.
  // A request to stop is honoured here as before any record is put.
  char* record_room(std::size_t n, const Site& site) {
    if (platform::interrupt_signal.load(std::memory_order_relaxed) != 0) [[unlikely]]
      interrupted(site);
    if (kind_ != StreamKind::File || out_len_ + n + 2 > kFileBufferSize) return nullptr;
    return buf_ + out_len_;
  }
  void record_done(std::size_t n) {
    wrote_ = true;
    out_len_ += n;
    buf_[out_len_++] = '\r';
    buf_[out_len_++] = '\n';
  }

  // Write what is buffered. Returns false with the error filled on failure.
  bool flush(platform::SysError* err);
  // Close as at the end of the run: write the buffer, cut an over-long file,
  // release the handle. Returns false with the error filled on failure.
  bool close(platform::SysError* err);

  // The console: write the line feed still pending after the last record.
  // Returns false with the error filled when the console refuses it.
  bool finish_console(platform::SysError* err);

  // Tests and fuzz targets: read records from bytes in memory.
  void attach_memory(std::string_view bytes);

 private:
  friend class UnitTable;
  bool fill(const Site& site);
  void skip_taken(const Site& site);
  void skip_through_line_feed(const Site& site);
  [[noreturn]] void fail(const platform::SysError& e, const Site& site);
  [[noreturn]] static void interrupted(const Site& site);
  void put_bytes(const char* p, std::size_t n, const Site& site);
  bool write_through(const char* p, std::size_t n, platform::SysError* err);
  void grow_line(const char* p, std::size_t n, const Site& site);

  int number_;
  StreamKind kind_;
  std::string name_;
  bool read_only_ = false;  // opened for reading only: Close never cuts it
  platform::Handle handle_ = platform::kNoHandle;
  platform::FileId id_{};
  bool regular_ = false;  // a file on disk, cut at close

  // Input state: buffer [pos_, len_) unread; taken_ says a record was handed out
  // whose rest (through LF) must be skipped before the next.
  char* buf_ = nullptr;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool at_eof_ = false;
  bool taken_ = false;
  std::string line_;  // a record that crossed a block boundary

  // Output state. written_ counts the bytes that reached the file; the end
  // position is just past the last complete record among them.
  std::size_t out_len_ = 0;
  std::int64_t written_ = 0;
  std::int64_t end_position_ = 0;
  bool wrote_ = false;
  bool console_pending_lf_ = false;
  bool console_started_ = false;
  bool console_failed_ = false;
  std::string memory_;
};

// What the program does with a file it connects. A file on disk is opened
// for reading and writing either way. A FIFO, pipe or device named as the
// output file is opened for writing only: opened for reading too, the run
// would be its own reader, and its records would go nowhere or wait for
// ever. The open then waits for a reader, as any writer to a FIFO does.
enum class UnitUse : std::uint8_t { Any, Output };

class UnitTable {
 public:
  UnitTable();
  // The connection of a unit; units 0, 5 and 6 always exist. A READ or WRITE on
  // a unit that was never connected is a programming error.
  Connection& get(int unit) {
    Connection* c = find(unit);
    if (c == nullptr) [[unlikely]]
      unconnected(unit);
    return *c;
  }
  Connection* find(int unit) {
    return unit >= 0 && unit < kDirectUnits ? by_number_[unit] : find_slow(unit);
  }

  // OPEN(unit, FILE=name_field) with every other property at its default:
  // the name rules, the blank-name prompt, directory and duplicate refusal,
  // open-or-create with the read-write, read-only, write-only fallbacks.
  // A file already connected to another unit, the standard streams of units
  // 0, 5 and 6 included, is refused.
  void open(int unit, std::string_view name_field, const Site& site, UnitUse use = UnitUse::Any);

  // Tests and fuzz targets: connect a unit to bytes in memory.
  Connection& open_memory(int unit, std::string_view bytes);

  // Close every connected unit except the error unit; the first failure is
  // returned (with its unit) and the remaining units are still closed.
  bool close_all(platform::SysError* err, int* failed_unit);
  // Drop every file connection without writing (tests).
  void reset();

 private:
  Connection* add(int unit, StreamKind kind);
  Connection* find_slow(int unit);
  bool connected_elsewhere(const platform::FileId& id);
  [[noreturn]] static void unconnected(int unit);
  static constexpr int kMaxUnits = 16;
  static constexpr int kDirectUnits = 100;  // unit numbers looked up by index
  Connection* units_[kMaxUnits]{};
  Connection* by_number_[kDirectUnits]{};
  int count_ = 0;
};

namespace detail {
extern UnitTable* g_units;
UnitTable& make_units();
}  // namespace detail

// The run's unit table (the state end_run must reach), made at its first use.
inline UnitTable& units() {
  UnitTable* t = detail::g_units;
  return t != nullptr ? *t : detail::make_units();
}

// Diagnostic 0022 for a failed system call on a unit: the system's text, the
// call's name and error number, and the unit. write_ only writes the lines;
// report_ also ends the run.
void write_system_error(const platform::SysError& e, int unit, const Site& site);
[[noreturn]] void report_system_error(const platform::SysError& e, int unit, const Site& site);

}  // namespace hgrvet::rt
