// The Windows file interface and standard streams beneath the unit table:
// the CreateFile form of diagnostic 0022's system text, open-or-create without
// truncation, file identity for the already-connected refusal, the cut at
// close, console line ends through text mode, console detection, a missing
// standard handle given NUL, the console's control events and a cancelled
// blocking read.
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <string>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <xmmintrin.h>
#define HGRVET_TEST_X86 1
#endif

#include "runtime/platform.h"
#include "runtime/platform_win32.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "support/capture.h"

namespace hgrvet::platform {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// Each test works in a fresh folder of its own.
class Win32Files : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return dir_.file(name); }

  Handle open_ok(const std::string& p, Access a) {
    Handle h = kNoHandle;
    SysError e;
    EXPECT_TRUE(system_ops().open(p.c_str(), a, &h, &e)) << p << ": " << e.call << " " << e.number;
    return h;
  }
  static void close_ok(Handle h) {
    SysError e;
    EXPECT_TRUE(system_ops().close(h, &e)) << e.call << " " << e.number;
  }

  test::TempDir dir_;
};

// The text that follows in the 0022 line is " (CreateFile, errno=3, unit= 1).":
// the system text itself must not end in the period or line end it had.
void expect_trimmed_text(const SysError& e) {
  ASSERT_FALSE(e.text.empty());
  const char last = e.text.back();
  EXPECT_NE(last, '.') << e.text;
  EXPECT_NE(last, '\r') << e.text;
  EXPECT_NE(last, '\n') << e.text;
  EXPECT_EQ(e.text.find_first_of("\r\n"), std::string::npos) << e.text;
}

TEST_F(Win32Files, MissingDirectoryFailsInCreateFileWithErrorThreeForEveryAccess) {
  const std::string name = path("no such folder\\OUT.DAT");
  for (Access a : {Access::ReadWrite, Access::Read, Access::Write}) {
    Handle h = kNoHandle;
    SysError e;
    EXPECT_FALSE(system_ops().open(name.c_str(), a, &h, &e));
    EXPECT_STREQ(e.call, "CreateFile");
    EXPECT_EQ(e.number, 3);  // ERROR_PATH_NOT_FOUND
    expect_trimmed_text(e);
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "no such folder"));
}

// Through the unit table: the 0022 line of an OPEN in a missing folder is the
// system text folded like every message (first letter upper case), then the
// call as Windows spells it, the error number and the unit.
TEST_F(Win32Files, OpenInAMissingDirectoryEndsTheRunWithTheCreateFileFormOf0022) {
  // A name relative to a working folder of the test's own: the FILE field
  // holds 80 characters, and the scratch folder's absolute name can be longer.
  test::WorkDir work;
  const std::string name = "missing\\DAILY.TXT";
  Handle h = kNoHandle;
  SysError direct;
  ASSERT_FALSE(system_ops().open(name.c_str(), Access::ReadWrite, &h, &direct));
  std::string text = direct.text;
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));

  test::Capture cap;
  const rt::Site site{rt::ProgUnit::Main, 27};
  const int status = cap.run([&] { rt::units().open(1, test::field80(name), site); });
  EXPECT_EQ(status, 12);
  EXPECT_EQ(cap.err.substr(0, cap.err.find('\n')), text + " (CreateFile, errno=3, unit= 1).");
  EXPECT_NE(cap.err.find("\n Error occurs at or near line 27 of _MAIN__   \n"), std::string::npos);
}

// An output whose last part is a device name reaches the device and no file:
// the OPEN of the output unit fails with 0022, the system's text for an
// unknown device (ERROR_BAD_DEVICE, 1200), which names it a device name, and
// nothing is made in the folder. A name that only starts like one is a file.
TEST_F(Win32Files, AnOutputNamedAsADeviceFailsItsOpenWith0022) {
  test::WorkDir work;
  for (const char* name : {"aux.txt", "COM1.txt", "con.txt", "NUL", "Lpt9 .log", "sub\\prn.dat."}) {
    test::Capture cap;
    const rt::Site site{rt::ProgUnit::Main, 29};
    const int status = cap.run([&] { rt::units().open(15, test::field80(name), site, rt::UnitUse::Output); });
    EXPECT_EQ(status, 12) << name;
    const std::string line = cap.err.substr(0, cap.err.find('\n'));
    EXPECT_NE(line.find("device name"), std::string::npos) << name << ": " << line;
    EXPECT_TRUE(line.ends_with(" (CreateFile, errno=1200, unit=15).")) << name << ": " << line;
    EXPECT_TRUE(fs::is_empty(work.path())) << name;
  }
  Handle h = kNoHandle;
  SysError e;
  ASSERT_TRUE(system_ops().open("aux1.txt", Access::Write, &h, &e)) << e.number;
  close_ok(h);
  EXPECT_TRUE(fs::exists(work.path() / "aux1.txt"));
}

// A file another program holds open without sharing it (here a handle of
// this process, which the system treats alike): the companion programs' file
// calls name it as in use, in words that say what to do; the lock of a file
// changed in place is held against a second taker and goes with its handle.
TEST_F(Win32Files, AFileHeldOpenByAnotherProgramIsNamedAsInUse) {
  const std::string target = path("COEFHGRV.DAT"), temp = path(".hgrvet-1.tmp");
  write_file(target, "old\r\n");
  write_file(temp, "new\r\n");
  HANDLE held = CreateFileW(std::filesystem::path(target).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SysError e;
  EXPECT_FALSE(file_ops().rename(temp.c_str(), target.c_str(), &e));
  EXPECT_EQ(e.text, "in use by another program: close it and run again");
  CloseHandle(held);
  HANDLE exclusive = CreateFileW(std::filesystem::path(target).wstring().c_str(), GENERIC_READ, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  Handle h = kNoHandle;
  SysError oe;
  EXPECT_FALSE(file_ops().open_existing(target.c_str(), &h, &oe));
  EXPECT_EQ(oe.text, "in use by another program: close it and run again");
  // hgrvet's own open keeps the system's words for the sharing violation (its 0022 text).
  SysError he;
  EXPECT_FALSE(system_ops().open(target.c_str(), Access::Read, &h, &he));
  EXPECT_EQ(he.number, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(he.text, win32::system_text(ERROR_SHARING_VIOLATION));
  CloseHandle(exclusive);
  SysError re;
  EXPECT_TRUE(file_ops().rename(temp.c_str(), target.c_str(), &re)) << re.text;

  const std::string lock = path(".COEFHGRV.DAT.lock");
  Handle first = kNoHandle, second = kNoHandle;
  bool taken = false;
  SysError le;
  ASSERT_TRUE(file_ops().lock(lock.c_str(), &first, &taken, &le)) << le.text;
  EXPECT_FALSE(file_ops().lock(lock.c_str(), &second, &taken, &le));
  EXPECT_TRUE(taken);
  file_ops().unlock(lock.c_str(), first);
  EXPECT_FALSE(std::filesystem::exists(lock));
  ASSERT_TRUE(file_ops().lock(lock.c_str(), &second, &taken, &le)) << le.text;
  file_ops().unlock(lock.c_str(), second);
}

TEST_F(Win32Files, FailedReadAndWriteNameTheirCalls) {
  const std::string name = path("one.dat");
  write_file(name, "record\r\n");
  char buf[16];

  Handle w = open_ok(name, Access::Write);
  SysError e;
  EXPECT_EQ(system_ops().read(w, buf, sizeof buf, &e), -1);
  EXPECT_STREQ(e.call, "ReadFile");
  EXPECT_EQ(e.number, 5);  // ERROR_ACCESS_DENIED
  expect_trimmed_text(e);
  close_ok(w);

  Handle r = open_ok(name, Access::Read);
  SysError f;
  EXPECT_FALSE(system_ops().write(r, "x", 1, nullptr, &f));
  EXPECT_STREQ(f.call, "WriteFile");
  EXPECT_EQ(f.number, 5);
  expect_trimmed_text(f);
  close_ok(r);

  EXPECT_EQ(read_file(name), "record\r\n");
}

TEST_F(Win32Files, OpenCreatesAMissingFileEmptyAndNeverTruncatesAnExistingOne) {
  const std::string fresh = path("fresh.dat");
  Handle h = open_ok(fresh, Access::ReadWrite);
  std::int64_t size = -1;
  SysError e;
  ASSERT_TRUE(system_ops().size(h, &size, &e));
  EXPECT_EQ(size, 0);
  char buf[64];
  EXPECT_EQ(system_ops().read(h, buf, sizeof buf, &e), 0);
  close_ok(h);
  EXPECT_TRUE(fs::exists(fresh));

  const std::string old = path("old.dat");
  const std::string text = "first line\r\nsecond line\r\n";
  for (Access a : {Access::ReadWrite, Access::Read, Access::Write}) {
    write_file(old, text);
    Handle g = open_ok(old, a);
    ASSERT_TRUE(system_ops().size(g, &size, &e));
    EXPECT_EQ(size, static_cast<std::int64_t>(text.size()));
    if (a != Access::Write) {
      // Positioned at the beginning.
      const long n = system_ops().read(g, buf, sizeof buf, &e);
      ASSERT_EQ(n, static_cast<long>(text.size()));
      EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), text);
    }
    close_ok(g);
    EXPECT_EQ(read_file(old), text);
  }
}

// A name typed at a console arrives in the console's input code page, an
// answer from a redirected standard input in the ANSI code page. Either way
// the file opened (and asked about) is the one those characters name:
// Müller.txt from 0x81 in 437 and 850 and from 0xFC in 1252, and Łódź.txt,
// which 1252 cannot spell, from its bytes in 852 and in UTF-8.
TEST_F(Win32Files, NamesAreOpenedByTheirCharactersInTheCodePageTheyArriveIn) {
  struct Case {
    unsigned code_page;
    const char* bytes;
    const wchar_t* name;
  } const cases[] = {
      {437, "M\x81ller.txt", L"M\u00fcller.txt"},
      {850, "M\x81ller.txt", L"M\u00fcller.txt"},
      {1252, "M\xfcller.txt", L"M\u00fcller.txt"},
      {852, "\x9d\xa2" "d\xab.txt", L"\u0141\u00f3d\u017a.txt"},
      {65001, "\xc5\x81\xc3\xb3" "d\xc5\xba.txt", L"\u0141\u00f3d\u017a.txt"},
      // A redirected answer (the ANSI code page, 1252 where the suite runs):
      // UTF-8 when it is UTF-8 and not plain ASCII, else the code page's.
      {CP_ACP, "\xc5\x81\xc3\xb3" "d\xc5\xba.txt", L"\u0141\u00f3d\u017a.txt"},
      {CP_ACP, "M\xc3\xbcller.txt", L"M\u00fcller.txt"},
      {CP_ACP, "M\xfcller.txt", L"M\u00fcller.txt"},
  };
  static unsigned code_page = 0;
  unsigned (*const saved)() = win32::name_code_page;
  win32::name_code_page = [] { return code_page; };
  const fs::path& folder = dir_.path();
  for (const Case& c : cases) {
    code_page = c.code_page;
    // The bytes as they arrive, not through a path, which would take them as ANSI.
    const std::string name = folder.string() + "\\" + c.bytes;
    const std::wstring wide = (folder / c.name).wstring();
    Handle h = open_ok(name, Access::ReadWrite);
    close_ok(h);
    EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES) << c.code_page;
    EXPECT_FALSE(system_ops().is_directory(name.c_str())) << c.code_page;
    EXPECT_FALSE(system_ops().is_read_only(name.c_str())) << c.code_page;
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(system_ops().is_read_only(name.c_str())) << c.code_page;
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL));
    int entries = 0;
    for (const auto& e : fs::directory_iterator(folder)) entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1) << c.code_page << ": a file of another name was made";
    EXPECT_TRUE(DeleteFileW(wide.c_str())) << c.code_page;
  }
  win32::name_code_page = saved;
}

// A name whose bytes stand for no character in their code page (a UTF-8
// sequence cut short, a Shift-JIS lead byte without its trail) is no name:
// the open fails with the system's text for it and no file is made.
TEST_F(Win32Files, ANameWithoutItsCharactersFailsItsOpen) {
  struct Case {
    unsigned code_page;
    const char* bytes;
  } const cases[] = {{65001, "M\xc3(ller.txt"}, {932, "x\x81"}};
  static unsigned code_page = 0;
  unsigned (*const saved)() = win32::name_code_page;
  win32::name_code_page = [] { return code_page; };
  for (const Case& c : cases) {
    code_page = c.code_page;
    const std::string name = dir_.path().string() + "\\" + c.bytes;
    for (Access a : {Access::ReadWrite, Access::Read, Access::Write}) {
      Handle h = kNoHandle;
      SysError e;
      EXPECT_FALSE(system_ops().open(name.c_str(), a, &h, &e)) << c.code_page;
      EXPECT_STREQ(e.call, "CreateFile");
      EXPECT_EQ(e.number, 1113) << c.code_page;  // ERROR_NO_UNICODE_TRANSLATION
    }
  }
  win32::name_code_page = saved;
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(Win32Files, OneFileOpenedTwiceHasOneIdentityAndOtherFilesAnother) {
  const std::string a = path("a.dat");
  const std::string b = path("b.dat");
  write_file(a, "a");
  write_file(b, "b");
  Handle a1 = open_ok(a, Access::ReadWrite);
  // The second connection goes through another spelling of the same name.
  Handle a2 = open_ok((dir_.path() / "." / "A.DAT").string(), Access::Read);
  Handle b1 = open_ok(b, Access::ReadWrite);
  FileId ia1, ia2, ib1;
  ASSERT_TRUE(system_ops().identity(a1, &ia1));
  ASSERT_TRUE(system_ops().identity(a2, &ia2));
  ASSERT_TRUE(system_ops().identity(b1, &ib1));
  EXPECT_EQ(ia1, ia2);
  EXPECT_FALSE(ia1 == ib1);
  close_ok(a1);
  close_ok(a2);
  close_ok(b1);
}

TEST_F(Win32Files, TruncateCutsAfterTheLastRecordWritten) {
  struct Case {
    const char* before;
    const char* written;
    const char* after;
  };
  const Case cases[] = {
      {"AAAAAAAAAA\r\nBBBBBBBBBB\r\nCCCCCCCCCC\r\n", "new\r\n", "new\r\n"},
      {"AAAAAAAAAA\r\nBBBBBBBBBB\r\n", "", ""},
      {"short\r\n", "a longer record\r\n", "a longer record\r\n"},
  };
  const std::string name = path("out.dat");
  for (const Case& c : cases) {
    write_file(name, c.before);
    Handle h = open_ok(name, Access::ReadWrite);
    SysError e;
    const std::string rec = c.written;
    ASSERT_TRUE(system_ops().write(h, rec.data(), rec.size(), nullptr, &e));
    ASSERT_TRUE(system_ops().truncate(h, static_cast<std::int64_t>(rec.size()), &e));
    std::int64_t size = -1;
    ASSERT_TRUE(system_ops().size(h, &size, &e));
    EXPECT_EQ(size, static_cast<std::int64_t>(rec.size()));
    // The file pointer stays where the last record ended: a later record
    // follows it directly.
    ASSERT_TRUE(system_ops().write(h, "+", 1, nullptr, &e));
    close_ok(h);
    EXPECT_EQ(read_file(name), std::string(c.after) + "+") << c.before;
  }
}

TEST_F(Win32Files, IsDirectoryOnlyForDirectories) {
  write_file(path("file.dat"), "x");
  EXPECT_TRUE(system_ops().is_directory(dir_.path().string().c_str()));
  EXPECT_TRUE(system_ops().is_directory(path(".").c_str()));
  EXPECT_FALSE(system_ops().is_directory(path("file.dat").c_str()));
  EXPECT_FALSE(system_ops().is_directory(path("missing").c_str()));
}

// Point a standard descriptor at a file (or device) for the length of a test.
class Redirect {
 public:
  Redirect(int fd, const char* target, int flags) : fd_(fd), saved_(_dup(fd)) {
    std::fflush(nullptr);
    const int t = _open(target, flags, _S_IREAD | _S_IWRITE);
    ok_ = saved_ >= 0 && t >= 0 && _dup2(t, fd_) == 0;
    if (t >= 0) _close(t);
  }
  ~Redirect() {
    std::fflush(nullptr);
    if (saved_ >= 0) {
      _dup2(saved_, fd_);
      _close(saved_);
    }
  }
  bool ok() const { return ok_; }

 private:
  int fd_;
  int saved_;
  bool ok_ = false;
};

TEST_F(Win32Files, ConsoleStreamsWriteLineEndsAsCrLf) {
  struct Case {
    Stream stream;
    int fd;
  };
  for (const Case c : {Case{Stream::Out, 1}, Case{Stream::Err, 2}}) {
    const std::string name = path(c.fd == 1 ? "stdout.txt" : "stderr.txt");
    {
      Redirect r(c.fd, name.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY);
      ASSERT_TRUE(r.ok());
      const std::string text = " Program Completed\nPress Enter to Continue.\n\n";
      EXPECT_TRUE(system_ops().write_std(c.stream, text.data(), text.size(), nullptr));
    }
    EXPECT_EQ(read_file(name), " Program Completed\r\nPress Enter to Continue.\r\n\r\n");
  }
}

TEST_F(Win32Files, StandardInputReadsCrLfLinesAsLineFeeds) {
  const std::string name = path("answers.txt");
  write_file(name, "5\r\nIN.DAT\r\n");
  Redirect r(0, name.c_str(), _O_RDONLY | _O_BINARY);
  ASSERT_TRUE(r.ok());
  std::string got;
  char buf[4];
  for (long n; (n = system_ops().read_std(buf, sizeof buf, nullptr)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(got, "5\nIN.DAT\n");
}

// The NUL device and a file are no console, though NUL is a character device.
TEST_F(Win32Files, RedirectedStreamsAreNoTerminal) {
  const std::string name = path("in.txt");
  write_file(name, "x\n");
  {
    Redirect r(0, "NUL", _O_RDONLY);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(system_ops().is_terminal(Stream::In));
  }
  {
    Redirect r(2, name.c_str(), _O_WRONLY);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(system_ops().is_terminal(Stream::Err));
  }
}

#ifdef HGRVET_TEST_X86
TEST(Win32FloatingPoint, EnvironmentRestoresMaskedNearestNoFlushToZero) {
  // Start from flush-to-zero, denormals-are-zero, round toward zero and the
  // invalid-operation trap unmasked.
  _mm_setcsr(0x8040 | 0x6000 | (0x1F80 & ~0x0080));
  system_ops().set_fp_environment();
  EXPECT_EQ(_mm_getcsr(), 0x1F80u);

  volatile double tiny = DBL_MIN;
  volatile double half = 0.5;
  EXPECT_GT(tiny * half, 0.0);  // a denormal result is kept
  volatile double zero = 0.0;
  const double q = zero / zero;  // masked: a NaN, no trap
  EXPECT_NE(q, q);
  volatile double one = 1.0;
  volatile double three = 3.0;
  const double third = one / three;
  EXPECT_EQ(third * three, 1.0);  // toward zero would give 1 - 2^-53
#if defined(__GNUC__)
  // The x87 unit from extended precision and round toward zero.
  const unsigned short extended = 0x0F7F;
  __asm__ __volatile__("fldcw %0" : : "m"(extended));
  system_ops().set_fp_environment();
  unsigned short cw = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  EXPECT_EQ(cw & 0x0F3F, 0x023F);  // all masked, 53-bit precision, nearest
#endif
}
#endif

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

}  // namespace
}  // namespace hgrvet::platform

#endif  // _WIN32
