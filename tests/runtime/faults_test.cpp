// The run-time under faults, injected through the platform seam where that
// stands in for the real one: a request to stop between records, a failed
// final write, a console that refuses output, a failing standard-input read,
// and an allocation that fails while an input record is gathered. The system
// sides of the same faults are in platform_posix_test.cpp and
// platform_win32_test.cpp.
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

#include "runtime/platform.h"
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
using test::WorkDir;
using test::field80;
using test::write_file;

const Site kSite{ProgUnit::Main, 31};
const std::string kRecord = "1991    1   1   1  0.018  0.020  0.00";  // 37 columns, as a daily line
const std::string kClosing = "Program Completed\nPress Enter to Continue.\n";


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
    WorkDir dir;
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
    WorkDir dir;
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
  WorkDir dir;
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
    // More records than the next block holds, so that its write is tried.
    for (std::size_t i = 0; i < 2 * kFileBufferSize / (kRecord.size() + 2); ++i)
      units().get(15).write_record(kRecord, kSite);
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
  WorkDir dir;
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
  WorkDir dir;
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


}  // namespace
}  // namespace hgrvet::rt
