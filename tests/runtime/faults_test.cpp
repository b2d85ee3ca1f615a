// The run-time under faults, injected through the platform seam where that
// stands in for the real one: a request to stop between records, a failed
// final write, a console that refuses output, a failing standard-input read,
// a file that has no length, closed standard streams and an allocation that
// fails while an input record is gathered.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "runtime/platform.h"
#ifdef _WIN32
#include "runtime/platform_win32.h"
#endif
#include "runtime/startup.h"
#include "runtime/units.h"
#include "support/capture.h"

// ------------------------------------------------------------------ allocation
// The test binary's allocation can be made to fail for requests above a size,
// the way a full address space fails them; off unless a test arms it.
namespace {
std::atomic<std::size_t> g_fail_above{0};

void* allocate(std::size_t n) {
  const std::size_t limit = g_fail_above.load(std::memory_order_relaxed);
  if (limit != 0 && n > limit) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace hgrvet::rt {
namespace {

using test::Capture;
using test::read_file;
using test::TempDir;
using test::write_file;

const Site kSite{ProgUnit::Main, 31};
const std::string kRecord = "1991    1   1   1  0.018  0.020  0.00";  // 37 columns, as a daily line
const std::string kClosing = "Program Completed\nPress Enter to Continue.\n";

std::string field80(const std::string& name) { return name + std::string(80 - name.size(), ' '); }

std::string old_output() {
  std::string s;
  for (int i = 0; i < 900; ++i) s += "OLD LINE OF AN EARLIER, LONGER OUTPUT FILE\r\n";
  return s;
}

std::string records(int n, const std::string& rec = kRecord) {
  std::string s;
  for (int i = 0; i < n; ++i) s += rec + "\r\n";
  return s;
}

// ------------------------------------------------------------------ requests to stop

// Where the run notices a request to stop: before the next record is put,
// before the next block is read, or when a blocking read returns because of
// it. Each time the output file holds exactly the complete records written,
// nothing of the old file, and the run ends with 128 + the signal number and
// without closing lines.
TEST(Interrupt, TheRunEndsAtARecordBoundaryWithTheOldTailCut) {
  enum class Where { NextWrite, NextBlock, BlockingRead };
  struct Case {
    Where where;
    int signal;
  };
  const Case cases[] = {{Where::NextWrite, SIGTERM}, {Where::NextWrite, SIGINT}, {Where::NextBlock, SIGTERM},
                        {Where::BlockingRead, SIGINT}};
  for (const Case& c : cases) {
    TempDir dir;
    Capture cap;
    write_file(dir.file("in.txt"), "header\n");
    write_file(dir.file("out.txt"), old_output());
    units().open(1, field80(dir.file("in.txt")), kSite);
    units().open(15, field80(dir.file("out.txt")), kSite);
    for (int i = 0; i < 150; ++i) units().get(15).write_record(kRecord, kSite);
    static int pending;
    pending = c.signal;
    if (c.where == Where::BlockingRead) {
      // The handler fires while the read waits; the read returns its EINTR.
      platform::ops().read = [](platform::Handle, void*, std::size_t, platform::SysError* e) -> long {
        platform::interrupt_signal.store(pending);
        *e = {"Interrupted system call", "read", 4};
        return -1;
      };
    } else {
      platform::interrupt_signal.store(c.signal);
    }
    const int status = cap.run([&] {
      if (c.where == Where::NextWrite)
        units().get(15).write_record("a record after the request", kSite);
      else
        units().get(1).read_record(kSite);
    });
    EXPECT_EQ(status, 128 + c.signal);
    EXPECT_EQ(read_file(dir.file("out.txt")), records(150));
    EXPECT_EQ(cap.err, "");
    EXPECT_EQ(read_file(dir.file("in.txt")), "header\n");
  }
}

// A request that comes while the console is being asked: nothing is written
// to the files, the console's pending line feed still ends its last line.
TEST(Interrupt, ARequestAtTheConsoleReadEndsWithoutFilesWritten) {
  Capture cap;
  units().get(kOutputUnit).write_record(" ENTER the Station No.: ", kSite);
  platform::ops().read_std = [](void*, std::size_t, platform::SysError* e) -> long {
    platform::interrupt_signal.store(SIGINT);
    *e = {"Interrupted system call", "read", 4};
    return -1;
  };
  EXPECT_EQ(cap.run([] { units().get(kInputUnit).read_record(kSite); }), 128 + SIGINT);
  EXPECT_EQ(cap.out, "ENTER the Station No.: \n");
  EXPECT_EQ(cap.err, "");
}

// ------------------------------------------------------------------ a failed write

// The final write at close takes only part of the buffer, then fails: the
// file keeps the complete records among the bytes that reached it and
// nothing after them (neither the cut record nor the old tail).
TEST(WriteFailure, AtCloseTheFileEndsAfterTheLastCompleteRecordThatReachedIt) {
  const std::size_t line = kRecord.size() + 2;
  struct Case {
    std::size_t reached;  // bytes of the final write that reach the file
    int records_kept;
  };
  const Case cases[] = {{0, 0}, {line * 10, 10}, {line * 10 + 17, 10}, {line * 10 - 1, 9}, {line * 40, 40}};
  for (const Case& c : cases) {
    TempDir dir;
    Capture cap;
    write_file(dir.file("out.txt"), old_output());
    units().open(15, field80(dir.file("out.txt")), kSite);
    for (int i = 0; i < 50; ++i) units().get(15).write_record(kRecord, kSite);
    static std::size_t reached;
    reached = c.reached;
    platform::ops().write = [](platform::Handle h, const void* buf, std::size_t n, std::size_t* done,
                               platform::SysError* e) {
      std::size_t put = 0;
      const bool ok = platform::system_ops().write(h, buf, reached < n ? reached : n, &put, e);
      *done = put;
      if (!ok || reached < n) {
        *e = {"No space left on device", "write", 28};
        return false;
      }
      return true;
    };
    EXPECT_EQ(cap.run([] { end_run(0, kSite); }), 12) << c.reached;
    EXPECT_EQ(read_file(dir.file("out.txt")), records(c.records_kept)) << c.reached;
    EXPECT_EQ(cap.err, "No space left on device (write, errno=28, unit=15).\n"
                       " Error occurs at or near line 31 of _MAIN__   \n" + kClosing);
  }
}

// A block may end inside a record (the record fits, its CR LF does not).
// When the next write fails, the cut is at the end of the last complete
// record, not at the end of the last block written.
TEST(WriteFailure, MidRunTheCutIsAtARecordEndNotABlockEnd) {
  TempDir dir;
  Capture cap;
  write_file(dir.file("out.txt"), old_output() + old_output() + old_output() + old_output());
  units().open(15, field80(dir.file("out.txt")), kSite);
  const std::string first(kFileBufferSize - 3, 'a');  // with CR LF: one byte short of a block
  static int writes;
  writes = 0;
  platform::ops().write = [](platform::Handle h, const void* buf, std::size_t n, std::size_t* done,
                             platform::SysError* e) {
    if (++writes == 1) return platform::system_ops().write(h, buf, n, done, e);
    *done = 0;
    *e = {"No space left on device", "write", 28};
    return false;
  };
  const int status = cap.run([&] {
    units().get(15).write_record(first, kSite);
    units().get(15).write_record("b", kSite);  // fits; its CR LF goes into the next block
    for (int i = 0; i < 1000; ++i) units().get(15).write_record(kRecord, kSite);
  });
  EXPECT_EQ(status, 12);
  EXPECT_EQ(writes, 2);
  const std::string kept = read_file(dir.file("out.txt"));
  EXPECT_EQ(kept.size(), first.size() + 2);
  EXPECT_TRUE(kept == first + "\r\n");
}

// ------------------------------------------------------------------ the console

// A console output that refuses a record is 0022 on unit 6; nothing more is
// sent to it (not the pending line feed either), and standard error still
// gets the diagnostic and the closing lines.
TEST(Console, AFailedConsoleWriteIs22OnUnit6) {
  struct Case {
    int fail_at;  // the console write that fails: 1 the record, 2 the final line feed
    int line;     // the statement the location line names
  };
  for (const Case c : {Case{1, 15}, Case{2, 81}}) {
    Capture cap;
    static int writes, fail_at;
    static decltype(platform::Ops::write_std) captured;
    writes = 0;
    fail_at = c.fail_at;
    captured = platform::ops().write_std;  // the capture's: standard error goes on to it
    platform::ops().write_std = [](platform::Stream s, const void* buf, std::size_t n, platform::SysError* e) {
      if (s == platform::Stream::Err) return captured(s, buf, n, e);
      if (++writes < fail_at) return captured(s, buf, n, e);
      *e = {"No space left on device", "write", 28};
      return false;
    };
    const int status = cap.run([&] {
      units().get(kOutputUnit).write_record(" THIS PROGRAM", Site{ProgUnit::Main, 15});
      end_run(0, Site{ProgUnit::Main, 81});
    });
    EXPECT_EQ(status, 12);
    EXPECT_EQ(writes, c.fail_at);
    EXPECT_EQ(cap.out, c.fail_at == 1 ? "" : "THIS PROGRAM");
    EXPECT_EQ(cap.err, "No space left on device (write, errno=28, unit= 6).\n Error occurs at or near line " +
                           std::to_string(c.line) + " of _MAIN__   \n" + kClosing);
  }
}

// A diagnostic that standard error refuses goes to standard output instead.
TEST(Console, ADiagnosticThatStandardErrorRefusesGoesToStandardOutput) {
  Capture cap;
  static decltype(platform::Ops::write_std) captured;
  captured = platform::ops().write_std;
  platform::ops().write_std = [](platform::Stream s, const void* buf, std::size_t n, platform::SysError* e) {
    if (s == platform::Stream::Err) {
      if (e != nullptr) *e = {"Bad file descriptor", "write", 9};
      return false;
    }
    return captured(s, buf, n, e);
  };
  EXPECT_EQ(cap.run([] { units().get(kInputUnit).read_record(kSite); }), 12);
  EXPECT_EQ(cap.out, "An endfile record was detected in a READ statement (unit= 5).\n"
                     " Error occurs at or near line 31 of _MAIN__   \n" + kClosing);
  EXPECT_EQ(cap.err, "");
}

// ------------------------------------------------------------------ standard input

// A failed read of standard input reports the system's own error.
TEST(StandardInput, AFailedReadReportsTheSystemsError) {
  Capture cap;
  platform::ops().read_std = [](void*, std::size_t, platform::SysError* e) -> long {
    *e = {"Is a directory", "read", 21};
    return -1;
  };
  EXPECT_EQ(cap.run([] { units().get(kInputUnit).read_record(kSite); }), 12);
  EXPECT_EQ(cap.err, "Is a directory (read, errno=21, unit= 5).\n Error occurs at or near line 31 of _MAIN__   \n" +
                         kClosing);
}

// ------------------------------------------------------------------ allocation

// An input record longer than the memory to be had: level U with the memory
// message; the records written so far are in the output file, the old tail
// is cut, and the closing lines follow.
TEST(Memory, ARecordThatCannotBeHeldIsLevelUAndTheRunEndsInOrder) {
  TempDir dir;
  Capture cap;
  write_file(dir.file("in.txt"), "first\n" + std::string(4 * kFileBufferSize, '0') + "\nlast\n");
  write_file(dir.file("out.txt"), old_output());
  units().open(1, field80(dir.file("in.txt")), kSite);
  units().open(15, field80(dir.file("out.txt")), kSite);
  EXPECT_EQ(units().get(1).read_record(kSite), "first");
  for (int i = 0; i < 60; ++i) units().get(15).write_record(kRecord, kSite);
  g_fail_above.store(2 * kFileBufferSize);
  const int status = cap.run([] { units().get(1).read_record(kSite); });
  g_fail_above.store(0);
  EXPECT_EQ(status, 16);
  EXPECT_EQ(cap.err, "Not enough memory to hold an input record (unit= 1).\n"
                     " Error occurs at or near line 31 of _MAIN__   \n" + kClosing);
  EXPECT_EQ(read_file(dir.file("out.txt")), records(60));
}

// ------------------------------------------------------------------ files without a length

// Both sides: the size of a file leaves its offset where it was, so a write
// after it goes on where the last one stopped.
TEST(Files, SizeLeavesTheFileOffset) {
  TempDir dir;
  write_file(dir.file("f.txt"), "0123456789");
  const auto& os = platform::system_ops();
  platform::Handle h = platform::kNoHandle;
  platform::SysError e;
  ASSERT_TRUE(os.open(dir.file("f.txt").c_str(), platform::Access::ReadWrite, &h, &e));
  std::size_t done = 0;
  ASSERT_TRUE(os.write(h, "abc", 3, &done, &e));
  EXPECT_EQ(done, 3u);
  std::int64_t size = 0;
  ASSERT_TRUE(os.size(h, &size, &e));
  EXPECT_EQ(size, 10);
  ASSERT_TRUE(os.write(h, "X", 1, &done, &e));
  EXPECT_TRUE(os.is_regular(h));
  ASSERT_TRUE(os.close(h, &e));
  EXPECT_EQ(read_file(dir.file("f.txt")), "abcX456789");
}

#ifndef _WIN32
// A pipe or a FIFO as the output file gets every record and is neither
// sought nor cut: the run ends normally.
TEST(Files, APipeIsWrittenButNeitherSoughtNorCut) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  const int fifo_reader = ::open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fifo_reader, 0);
  struct Case {
    std::string name;
    int reader;
  };
  for (const Case& c : {Case{"/dev/fd/" + std::to_string(p[1]), p[0]}, Case{dir.file("fifo"), fifo_reader}}) {
    Capture cap;
    units().open(15, field80(c.name), kSite);
    for (int i = 0; i < 300; ++i) units().get(15).write_record(kRecord, kSite);
    EXPECT_EQ(cap.run([] { end_run(0, kSite); }), 0) << c.name;
    EXPECT_EQ(cap.err, kClosing) << c.name;
    std::string got(records(300).size() + 10, '\0');
    EXPECT_EQ(::read(c.reader, got.data(), got.size()), static_cast<ssize_t>(records(300).size()));
    got.resize(records(300).size());
    EXPECT_EQ(got, records(300));
  }
  ::close(p[0]);
  ::close(p[1]);
  ::close(fifo_reader);
}

// A read of standard input that fails reports errno and its text.
TEST(StandardInput, TheSystemsReadOfADirectoryIsEISDIR) {
  TempDir dir;
  const int saved = ::dup(0);
  const int d = ::open(dir.path().c_str(), O_RDONLY);
  ASSERT_GE(d, 0);
  ASSERT_EQ(::dup2(d, 0), 0);
  char buf[16];
  platform::SysError e;
  const long n = platform::system_ops().read_std(buf, sizeof buf, &e);
  ::dup2(saved, 0);
  ::close(saved);
  ::close(d);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(e.number, EISDIR);
  EXPECT_STREQ(e.call, "read");
  EXPECT_EQ(e.text, std::strerror(EISDIR));
}

// Each of descriptors 0, 1 and 2, closed, gets the null device; an open one
// is left as it is.
TEST(StandardStreams, AClosedDescriptorGetsTheNullDevice) {
  struct stat null_st;
  ASSERT_EQ(::stat("/dev/null", &null_st), 0);
  for (int fd = 0; fd <= 2; ++fd) {
    const int saved = ::dup(fd);
    ASSERT_GE(saved, 3);
    struct stat before;
    ASSERT_EQ(::fstat(fd, &before), 0);
    ::close(fd);
    platform::system_ops().guard_std_streams();
    struct stat now;
    const int rc = ::fstat(fd, &now);
    ::dup2(saved, fd);
    ::close(saved);
    ASSERT_EQ(rc, 0) << fd;
    EXPECT_TRUE(S_ISCHR(now.st_mode)) << fd;
    EXPECT_EQ(now.st_rdev, null_st.st_rdev) << fd;
    // The others were open and stay what they were.
    platform::system_ops().guard_std_streams();
    struct stat after;
    ASSERT_EQ(::fstat(fd, &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << fd;
  }
}
#else
// A missing standard handle, and a C run-time descriptor without one, get
// the NUL device: writes to it succeed.
TEST(StandardStreams, AMissingStandardHandleGetsTheNulDevice) {
  struct Std {
    DWORD which;
    int fd;
  };
  for (const Std s : {Std{STD_OUTPUT_HANDLE, 1}, Std{STD_ERROR_HANDLE, 2}, Std{STD_INPUT_HANDLE, 0}}) {
    const HANDLE saved_handle = GetStdHandle(s.which);
    const int saved_fd = _dup(s.fd);
    SetStdHandle(s.which, nullptr);
    _close(s.fd);
    platform::system_ops().guard_std_streams();
    const HANDLE now = GetStdHandle(s.which);
    const bool handle_ok = now != nullptr && now != INVALID_HANDLE_VALUE && GetFileType(now) == FILE_TYPE_CHAR;
    const bool fd_ok = _get_osfhandle(s.fd) >= 0;
    int wrote = -1;
    if (s.fd != 0) wrote = _write(s.fd, "x", 1);
    if (saved_fd >= 0) {
      _dup2(saved_fd, s.fd);
      _close(saved_fd);
    }
    SetStdHandle(s.which, saved_handle);
    EXPECT_TRUE(handle_ok) << s.fd;
    EXPECT_TRUE(fd_ok) << s.fd;
    if (s.fd != 0) {
      EXPECT_EQ(wrote, 1) << s.fd;
    }
  }
}

// The console's control events, as the handler installed by
// catch_interrupts takes them: the first sets the flag to the run-time's
// signal number for it, a second is left to the system (the process ends).
TEST(Interrupt, TheFirstConsoleEventSetsTheFlagASecondIsLeftToTheSystem) {
  struct Case {
    unsigned long event;
    int signal;
  };
  for (const Case c : {Case{CTRL_C_EVENT, 2}, Case{CTRL_BREAK_EVENT, 21}}) {
    platform::interrupt_signal.store(0);
    EXPECT_NE(platform::win32::handle_console_event(c.event), 0) << c.event;
    EXPECT_EQ(platform::interrupt_signal.load(), c.signal) << c.event;
    EXPECT_EQ(platform::win32::handle_console_event(CTRL_C_EVENT), 0) << c.event;
    EXPECT_EQ(platform::interrupt_signal.load(), c.signal) << c.event;
  }
  platform::interrupt_signal.store(0);
}

// A read blocked on a pipe returns a failure once it is cancelled, as the
// handler cancels the main thread's, instead of waiting on.
struct CancelProbe {
  HANDLE reader = nullptr;
  HANDLE pipe_write = nullptr;
  std::atomic<bool> read_returned{false};
};

DWORD WINAPI cancel_reader(void* arg) {
  auto* probe = static_cast<CancelProbe*>(arg);
  // Cancel until the read has begun and returned (bounded: 10 s).
  for (int i = 0; i < 10000 && !probe->read_returned.load(); ++i) {
    CancelSynchronousIo(probe->reader);
    Sleep(1);
  }
  if (!probe->read_returned.load()) {
    DWORD put = 0;
    WriteFile(probe->pipe_write, "x", 1, &put, nullptr);  // unblock the read: the test fails
  }
  return 0;
}

TEST(Interrupt, ACancelledBlockingReadReturnsAFailure) {
  HANDLE rd = nullptr, wr = nullptr;
  ASSERT_TRUE(CreatePipe(&rd, &wr, nullptr, 0));
  CancelProbe probe;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &probe.reader, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  probe.pipe_write = wr;
  HANDLE canceller = CreateThread(nullptr, 0, cancel_reader, &probe, 0, nullptr);
  ASSERT_NE(canceller, nullptr);
  char buf[8];
  platform::SysError e;
  const long n = platform::system_ops().read(reinterpret_cast<platform::Handle>(rd), buf, sizeof buf, &e);
  probe.read_returned.store(true);
  WaitForSingleObject(canceller, INFINITE);
  CloseHandle(canceller);
  CloseHandle(probe.reader);
  CloseHandle(rd);
  CloseHandle(wr);
  EXPECT_EQ(n, -1);
  EXPECT_STREQ(e.call, "ReadFile");
  EXPECT_EQ(e.number, static_cast<long>(ERROR_OPERATION_ABORTED));
}

// A standard input without a handle is a read failure with the C run-time's
// error number, not an invented one.
TEST(StandardInput, AReadOfAClosedDescriptorReportsEBADF) {
  const int saved = _dup(0);
  _close(0);
  char buf[16];
  platform::SysError e;
  const long n = platform::system_ops().read_std(buf, sizeof buf, &e);
  _dup2(saved, 0);
  _close(saved);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(e.number, EBADF);
  EXPECT_STREQ(e.call, "read");
}
#endif

}  // namespace
}  // namespace hgrvet::rt
