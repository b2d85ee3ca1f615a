// The unit table, file connection and record transport.
#include "runtime/units.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <new>

#include "runtime/diagnostics.h"
#include "runtime/startup.h"

namespace hgrvet::rt {
namespace {

using platform::ops;
using platform::SysError;

// The first CR or LF in [p, end), or end: the line feed found with memchr,
// then a carriage return looked for only before it.
const char* find_end_of_record(const char* p, const char* end) {
  const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
  const char* stop = lf != nullptr ? static_cast<const char*>(lf) : end;
  const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(stop - p));
  return cr != nullptr ? static_cast<const char*>(cr) : stop;
}

// The file-name field rule: a slash or backslash that is the last character of
// the field, is directly followed by a slash, or directly follows a blank.
bool misplaced_slash(std::string_view field) {
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c != '/' && c != '\\') continue;
    if (i + 1 == field.size()) return true;
    if (field[i + 1] == '/') return true;
    if (i > 0 && field[i - 1] == ' ') return true;
  }
  return false;
}

bool all_blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

std::string_view trim_trailing(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// A request to stop is honoured between records: before a record is put or
// a block is read, and when a blocking read returns because of it.
void stop_if_interrupted(const Site& site) {
  if (platform::interrupt_signal.load(std::memory_order_relaxed) != 0) [[unlikely]]
    end_interrupted(site);
}

// The count of bytes of [p, p + n) up to and including its last line feed.
std::size_t through_last_line_feed(const char* p, std::size_t n) {
  while (n > 0 && p[n - 1] != '\n') --n;
  return n;
}

}  // namespace

// ---------------------------------------------------------------- Connection

Connection::Connection(int number, StreamKind kind) : number_(number), kind_(kind) {
  if (kind == StreamKind::File || kind == StreamKind::StdIn) buf_ = new char[kFileBufferSize];
}

Connection::~Connection() {
  if (kind_ != StreamKind::Memory) delete[] buf_;
}

void Connection::attach_memory(std::string_view bytes) {
  if (kind_ != StreamKind::Memory) delete[] buf_;
  kind_ = StreamKind::Memory;
  memory_.assign(bytes.data(), bytes.size());
  buf_ = memory_.data();
  pos_ = 0;
  len_ = memory_.size();
  at_eof_ = true;  // everything is in the buffer already
  taken_ = false;
}

// Read the next block into the buffer. False at end of file.
bool Connection::fill(const Site& site) {
  if (at_eof_) return false;
  stop_if_interrupted(site);
  long n = 0;
  SysError e;
  if (kind_ == StreamKind::StdIn) {
    n = ops().read_std(buf_, kFileBufferSize, &e);
  } else if (kind_ == StreamKind::File) {
    n = ops().read(handle_, buf_, kFileBufferSize, &e);
  }
  if (n < 0) {
    stop_if_interrupted(site);
    fail(e, site);
  }
  pos_ = 0;
  len_ = n > 0 ? static_cast<std::size_t>(n) : 0;
  if (n == 0) {
    stop_if_interrupted(site);
    at_eof_ = true;
    return false;
  }
  return true;
}

// A transfer that a request to stop cut short ends the run as that request
// asks, not as a fault of the file.
void Connection::fail(const SysError& e, const Site& site) {
  stop_if_interrupted(site);
  report_system_error(e, number_, site);
}

void Connection::interrupted(const Site& site) { end_interrupted(site); }

void Connection::skip_through_line_feed(const Site& site) {
  for (;;) {
    const void* lf = std::memchr(buf_ + pos_, '\n', len_ - pos_);
    if (lf != nullptr) {
      pos_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buf_) + 1;
      return;
    }
    pos_ = len_;
    if (!fill(site)) return;
  }
}

// Skip the rest of the record handed out last, through its line feed.
void Connection::skip_taken(const Site& site) {
  if (!taken_) return;
  taken_ = false;
  if (pos_ < len_ && buf_[pos_] == '\n') {
    ++pos_;  // the record ended at its line feed
  } else {
    skip_through_line_feed(site);
  }
}

bool Connection::line_in_block(const char** start, const char** lf, const Site& site) {
  skip_taken(site);
  if (pos_ == len_ && !fill(site)) return false;
  const void* hit = std::memchr(buf_ + pos_, '\n', len_ - pos_);
  if (hit == nullptr) return false;
  *start = buf_ + pos_;
  *lf = static_cast<const char*>(hit);
  return true;
}

bool Connection::try_read_record(std::string_view* rec, const Site& site) {
  skip_taken(site);
  if (pos_ == len_ && !fill(site)) return false;

  const char* start = buf_ + pos_;
  const char* end = find_end_of_record(start, buf_ + len_);
  if (end < buf_ + len_) {
    pos_ = static_cast<std::size_t>(end - buf_);
    taken_ = true;
    *rec = std::string_view(start, static_cast<std::size_t>(end - start));
    return true;
  }
  // The record runs past this block: gather it from the following blocks.
  line_.clear();
  grow_line(start, static_cast<std::size_t>(end - start), site);
  pos_ = len_;
  while (fill(site)) {
    const char* s = buf_;
    const char* e = find_end_of_record(s, buf_ + len_);
    grow_line(s, static_cast<std::size_t>(e - s), site);
    pos_ = static_cast<std::size_t>(e - buf_);
    if (e < buf_ + len_) break;
  }
  taken_ = true;  // a last line without a line feed is a record too
  *rec = line_;
  return true;
}

// A record is never cut short on purpose; only memory that cannot be had
// ends the run, after the memory held for the record is given back.
void Connection::grow_line(const char* p, std::size_t n, const Site& site) {
  try {
    const AllocationFailureCaught caught;
    line_.append(p, n);
  } catch (const std::bad_alloc&) {
    std::string().swap(line_);
    report(Msg::NoMemory, {text_insert(unit_insert(number_))}, site);
  }
}

std::string_view Connection::read_record(const Site& site) {
  std::string_view rec;
  if (!try_read_record(&rec, site))
    report(Msg::EndOfFile, {text_insert(unit_insert(number_))}, site);
  return rec;
}

void Connection::put_bytes(const char* p, std::size_t n, const Site& site) {
  if (out_len_ + n > kFileBufferSize) {
    SysError e;
    if (!flush(&e)) fail(e, site);
    if (n > kFileBufferSize) {
      if (!write_through(p, n, &e)) fail(e, site);
      return;
    }
  }
  std::memcpy(buf_ + out_len_, p, n);
  out_len_ += n;
}

void Connection::write_record(std::string_view rec, const Site& site) {
  if (kind_ != StreamKind::StdErr) stop_if_interrupted(site);
  switch (kind_) {
    case StreamKind::File: {
      wrote_ = true;
      if (out_len_ + rec.size() + 2 <= kFileBufferSize) {  // the common case: room in the block
        std::memcpy(buf_ + out_len_, rec.data(), rec.size());
        out_len_ += rec.size();
        buf_[out_len_++] = '\r';
        buf_[out_len_++] = '\n';
        return;
      }
      put_bytes(rec.data(), rec.size(), site);
      put_bytes("\r\n", 2, site);
      return;
    }
    case StreamKind::StdOut: {
      // Carriage control: the first character decides the movement before the
      // text; the line feed ending the record waits for the next record.
      std::string& s = line_;
      s.clear();
      const char control = rec.empty() ? ' ' : rec[0];
      const char* move = "\n";
      if (control == '0') move = "\n\n";
      else if (control == '1') move = "\n\f";
      else if (control == '+') move = "\r";
      if (control == '+' || console_pending_lf_) {
        s += move;
      } else if (move[1] != '\0') {
        s += move + 1;  // nothing pending: only the movement beyond the first line feed
      } else if (ops().is_terminal(platform::Stream::Out)) {
        s += '\r';
      }
      if (rec.size() > 1) s.append(rec.data() + 1, rec.size() - 1);
      console_pending_lf_ = true;
      console_started_ = true;
      SysError e;
      if (!ops().write_std(platform::Stream::Out, s.data(), s.size(), &e)) {
        // Nothing more is sent to a console output that refused a record.
        console_pending_lf_ = false;
        console_failed_ = true;
        stop_if_interrupted(site);
        fail(e, site);
      }
      return;
    }
    case StreamKind::StdErr: {
      std::string& s = line_;
      s.assign(rec.data(), rec.size());
      s += '\n';
      if (!ops().write_std(platform::Stream::Err, s.data(), s.size(), nullptr))
        ops().write_std(platform::Stream::Out, s.data(), s.size(), nullptr);
      return;
    }
    case StreamKind::StdIn:
    case StreamKind::Memory:
      break;
  }
  // The program writes only to files and to the console and error units.
  internal_error("a WRITE on unit " + std::to_string(number_) + ", which is connected for reading only");
}

bool Connection::finish_console(SysError* err) {
  if (kind_ == StreamKind::StdOut && console_pending_lf_ && !console_failed_) {
    console_pending_lf_ = false;
    if (!ops().write_std(platform::Stream::Out, "\n", 1, err)) {
      console_failed_ = true;
      return false;
    }
  }
  return true;
}

// Write bytes after those already written. The end position moves past the
// last complete record that reached the file: when only part of the bytes
// gets there, the cut at close ends the file after that record.
bool Connection::write_through(const char* p, std::size_t n, SysError* err) {
  std::size_t done = 0;
  const bool ok = ops().write(handle_, p, n, &done, err);
  if (done > n) done = n;
  const std::size_t complete = through_last_line_feed(p, done);
  if (complete > 0) end_position_ = written_ + static_cast<std::int64_t>(complete);
  written_ += static_cast<std::int64_t>(done);
  return ok;
}

bool Connection::flush(SysError* err) {
  if (kind_ != StreamKind::File || out_len_ == 0) return true;
  const std::size_t n = out_len_;
  out_len_ = 0;
  return write_through(buf_, n, err);
}

bool Connection::close(SysError* err) {
  if (kind_ != StreamKind::File || handle_ == platform::kNoHandle) return true;
  bool ok = true;
  if (wrote_) {
    // The records still in the block are written, also to a file opened for
    // reading only: that write fails and is reported, so that records are
    // never dropped without a word. A block whose write failed earlier was
    // reported then and is not in the buffer any more.
    ok = flush(err);
    // Cut a longer file that was overwritten from its start, and the part
    // of a record that a failed write left. A pipe, a FIFO or a device has
    // no length to cut, and a file opened for reading only was never
    // written: it is left as it is.
    if (regular_ && !read_only_) {
      SysError cut_err;
      std::int64_t size = 0;
      const bool cut = ops().size(handle_, &size, &cut_err) &&
                       (size <= end_position_ || ops().truncate(handle_, end_position_, &cut_err));
      if (ok && !cut) {
        *err = cut_err;
        ok = false;
      }
    }
  }
  SysError close_err;
  const bool closed = ops().close(handle_, &close_err);
  handle_ = platform::kNoHandle;
  if (ok && !closed) {
    *err = close_err;
    ok = false;
  }
  return ok;
}

// ---------------------------------------------------------------- UnitTable

UnitTable::UnitTable() {
  add(kErrorUnit, StreamKind::StdErr);
  add(kInputUnit, StreamKind::StdIn);
  add(kOutputUnit, StreamKind::StdOut);
}

Connection* UnitTable::add(int unit, StreamKind kind) {
  if (count_ == kMaxUnits)  // the program connects six units
    internal_error("more than " + std::to_string(kMaxUnits) + " units connected");
  Connection* c = new Connection(unit, kind);
  units_[count_++] = c;
  if (unit >= 0 && unit < kDirectUnits) by_number_[unit] = c;
  return c;
}

Connection* UnitTable::find_slow(int unit) {
  for (int i = 0; i < count_; ++i)
    if (units_[i]->number_ == unit) return units_[i];
  return nullptr;
}

// A READ or WRITE on a unit the program never connected: a programming error.
void UnitTable::unconnected(int unit) {
  internal_error("a READ or WRITE on unit " + std::to_string(unit) + ", which is not connected");
}

Connection& UnitTable::open_memory(int unit, std::string_view bytes) {
  Connection* c = find(unit);
  if (c == nullptr) c = add(unit, StreamKind::Memory);
  c->attach_memory(bytes);
  return *c;
}

void UnitTable::open(int unit, std::string_view name_field, const Site& site, UnitUse use) {
  const std::string unit_text = unit_insert(unit);
  const Insert unit_ins = text_insert(unit_text);
  std::string prompted;
  std::string_view field = name_field;
  if (all_blank(field)) {
    // No name: ask for one on the console until a usable line is typed.
    for (;;) {
      const std::string prompt = "Please enter file name\n UNIT " + std::to_string(unit) + ":";
      SysError e;
      if (!ops().write_std(platform::Stream::Out, prompt.data(), prompt.size(), &e))
        report_system_error(e, kOutputUnit, site);
      std::string_view line;
      if (!get(kInputUnit).try_read_record(&line, site)) report(Msg::EndOfFile, {unit_ins}, site);
      prompted.assign(line.substr(0, kPromptNameMax));
      if (!all_blank(prompted) && !misplaced_slash(prompted)) break;
    }
    field = prompted;
  }
  if (misplaced_slash(field)) report(Msg::FileSpecifier, {unit_ins}, site);
  const std::string name(trim_trailing(field));

  auto& os = ops();
  if (os.is_directory(name.c_str())) report(Msg::Directory, {unit_ins}, site);

  platform::Handle h = platform::kNoHandle;
  SysError first;
  platform::Access access = platform::Access::Write;
  bool opened;
  if (use == UnitUse::Output && os.is_stream(name.c_str())) {
    // The output to a FIFO, pipe or device: written only, nothing to fall
    // back on.
    opened = os.open(name.c_str(), access, &h, &first);
    if (!opened) stop_if_interrupted(site);
  } else {
    // Read and write, or read only for an existing file marked read-only, so
    // that such a file is never written, whatever the process may override.
    access = os.is_read_only(name.c_str()) ? platform::Access::Read : platform::Access::ReadWrite;
    opened = os.open(name.c_str(), access, &h, &first);
    if (!opened) stop_if_interrupted(site);
    for (platform::Access a : {platform::Access::Read, platform::Access::Write}) {
      if (opened) break;
      SysError again;
      access = a;
      opened = os.open(name.c_str(), a, &h, &again);
    }
  }
  if (!opened) report_system_error(first, unit, site);

  platform::FileId id{};
  if (os.identity(h, &id) && connected_elsewhere(id)) {
    SysError ignored;
    os.close(h, &ignored);
    report(Msg::AlreadyConnected, {unit_ins}, site);
  }

  Connection* c = find(unit);
  if (c != nullptr)  // the program never reconnects a unit
    internal_error("an OPEN of unit " + std::to_string(unit) + ", which is connected already");
  c = add(unit, StreamKind::File);
  c->name_ = name;
  c->handle_ = h;
  c->id_ = id;
  c->read_only_ = access == platform::Access::Read;
  c->regular_ = os.is_regular(h);
}

// True when a connected unit holds the file: a file unit, or a standard
// stream of units 0, 5 and 6 redirected to it (an output file named
// /dev/stdout would otherwise write over the dialogue or the answers).
bool UnitTable::connected_elsewhere(const platform::FileId& id) {
  for (int i = 0; i < count_; ++i) {
    Connection* c = units_[i];
    if (c->kind_ == StreamKind::File && c->handle_ != platform::kNoHandle && c->id_ == id) return true;
  }
  for (platform::Stream s : {platform::Stream::Err, platform::Stream::In, platform::Stream::Out}) {
    platform::FileId std_id{};
    if (ops().std_identity(s, &std_id) && std_id == id) return true;
  }
  return false;
}

bool UnitTable::close_all(SysError* err, int* failed_unit) {
  for (int i = 0; i < count_; ++i) {
    Connection* c = units_[i];
    if (c->kind_ != StreamKind::File || c->handle_ == platform::kNoHandle) continue;
    if (!c->close(err)) {
      *failed_unit = c->number_;
      return false;
    }
  }
  return true;
}

void UnitTable::reset() {
  for (int i = 0; i < count_; ++i) {
    Connection* c = units_[i];
    if (c->kind_ == StreamKind::File && c->handle_ != platform::kNoHandle) {
      SysError ignored;
      ops().close(c->handle_, &ignored);
    }
    delete c;
    units_[i] = nullptr;
  }
  for (Connection*& c : by_number_) c = nullptr;
  count_ = 0;
  add(kErrorUnit, StreamKind::StdErr);
  add(kInputUnit, StreamKind::StdIn);
  add(kOutputUnit, StreamKind::StdOut);
}

namespace detail {
UnitTable* g_units = nullptr;
UnitTable& make_units() {
  static UnitTable table;
  g_units = &table;
  return table;
}
}  // namespace detail

namespace {
// Diagnostic 0022 with its three inserts handed to `act`.
template <class F>
void with_system_error_inserts(const SysError& e, int unit, F act) {
  const std::string text = e.text.empty() ? std::string() : e.text + " (";
  const std::string call = std::string(e.call) + ", errno=" + std::to_string(e.number) + ", ";
  act({text_insert(text), name_insert(call), text_insert(unit_insert(unit))});
}
}  // namespace

void write_system_error(const SysError& e, int unit, const Site& site) {
  with_system_error_inserts(e, unit, [&](std::initializer_list<Insert> ins) {
    write_diagnostic(Msg::SystemError, ins, site);
  });
}

void report_system_error(const SysError& e, int unit, const Site& site) {
  with_system_error_inserts(e, unit, [&](std::initializer_list<Insert> ins) {
    offer_fault(Msg::SystemError, ins, site, nullptr);
  });
  write_system_error(e, unit, site);
  end_run(kSerious, site);
}

}  // namespace hgrvet::rt
