// The Windows side of the platform seam: files through the Windows file
// interface (CreateFile with read and write sharing, open-or-create, never
// truncating), the system's US English message text for diagnostic 0022, the
// standard streams through the C run-time in text mode (a "\n" reaches the
// console or a redirected file as CR LF), console detection for the pause and
// for unbuffered output, the keep-awake request and the floating-point
// control registers, a missing standard handle given the NUL device, and the
// console's control events caught into the interrupt flag. This is the only
// file that includes <windows.h>; it builds with MinGW-w64 and with MSVC.
#ifdef _MSC_VER
// getenv is the portable way to read FORT90L; MSVC would flag it as unsafe.
#define _CRT_SECURE_NO_WARNINGS
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#if defined(_M_X64) || defined(_M_IX86) || defined(__x86_64__) || defined(__i386__)
#define HGRVET_X86 1
#include <float.h>
#include <xmmintrin.h>
#endif

#include "runtime/platform.h"
#include "runtime/platform_text.h"
#include "runtime/platform_win32.h"

namespace hgrvet::platform {
namespace {
unsigned console_or_ansi_code_page();
}  // namespace

unsigned (*win32::name_code_page)() = console_or_ansi_code_page;

namespace {

// The largest block handed to one ReadFile or WriteFile; the run-time moves
// 64 KiB blocks, so this only guards the DWORD and long conversions.
constexpr std::size_t kMaxTransfer = 0x40000000;

HANDLE as_handle(Handle h) { return reinterpret_cast<HANDLE>(h); }

bool plain_ascii(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}
Handle as_id(HANDLE h) { return reinterpret_cast<Handle>(h); }

// The system's message for an error code in US English, less its last three
// characters (the final period and CR LF). Empty when the system has no text
// for the code (or none in US English).
std::string system_message(DWORD code) {
  char text[1024];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text,
                                 static_cast<DWORD>(sizeof text), nullptr);
  if (n < 3) return {};
  return std::string(text, n - 3);
}

}  // namespace

std::string win32::system_text(unsigned long code) { return system_message(static_cast<DWORD>(code)); }

namespace {

// Fill the error of a failed call from GetLastError; the code is taken first,
// before anything else can overwrite it.
void fail(SysError* e, const char* call) {
  const DWORD code = GetLastError();
  if (e == nullptr) return;
  e->text = system_message(code);
  e->call = call;
  e->number = static_cast<long>(code);
}

bool std_is_console(DWORD which) {
  HANDLE h = GetStdHandle(which);
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

// A console's input reaches the program in UTF-8 (read_console); a
// redirected input is bytes of the ANSI code page, or UTF-8 (wide_name).
unsigned console_or_ansi_code_page() {
  return static_cast<unsigned>(std_is_console(STD_INPUT_HANDLE) ? CP_UTF8 : CP_ACP);
}

// A file name's characters, from its bytes in the code page names arrive in;
// a name read from a redirected input (the ANSI code page's) that is UTF-8
// and not plain ASCII is UTF-8, as Notepad saves an answer file. A name of
// plain ASCII is the same in every code page. False (and no name) when a byte
// stands for no character there: no other name than the one given is opened.
bool wide_name(const char* name, std::wstring* w) {
  w->clear();
  UINT cp = static_cast<UINT>(win32::name_code_page());
  const std::string_view bytes(name);
  if (cp == CP_ACP && !plain_ascii(bytes) && is_utf8(bytes)) cp = CP_UTF8;
  const int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
  if (n <= 0) return false;
  w->assign(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, name, -1, w->data(), n);
  w->pop_back();  // the terminating NUL
  return true;
}

std::wstring wide_name(const char* name) {
  std::wstring w;
  wide_name(name, &w);
  return w;
}

DWORD attributes(const char* name) { return GetFileAttributesW(wide_name(name).c_str()); }

bool sys_is_directory(const char* name) {
  const DWORD attrs = attributes(name);
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool sys_is_read_only(const char* name) {
  const DWORD attrs = attributes(name);
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY) != 0;
}

// A name whose last part is a device name (aux.txt, COM1.txt, NUL), taken by
// its characters.
bool device_name(const char* name) {
  const std::wstring w = wide_name(name);
  return is_windows_device_name(utf8_from_utf16(std::u16string(w.begin(), w.end())));
}

bool sys_open(const char* name, Access access, Handle* h, SysError* e) {
  // Such a name written to reaches the device, not a file, and the output is
  // lost: refused as the system refuses a device it does not know
  // (ERROR_BAD_DEVICE, "The specified device name is invalid").
  if (access == Access::Write && device_name(name)) {
    if (e != nullptr) {
      e->text = system_message(ERROR_BAD_DEVICE);
      if (e->text.empty()) e->text = "The specified device name is invalid";
      e->call = "CreateFile";
      e->number = ERROR_BAD_DEVICE;
    }
    return false;
  }
  DWORD desired = GENERIC_READ | GENERIC_WRITE;
  if (access == Access::Read) desired = GENERIC_READ;
  if (access == Access::Write) desired = GENERIC_WRITE;
  std::wstring w;
  if (!wide_name(name, &w)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);  // "No mapping for the Unicode character exists ..."
    fail(e, "CreateFile");
    return false;
  }
  HANDLE f = CreateFileW(w.c_str(), desired, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    fail(e, "CreateFile");
    return false;
  }
  *h = as_id(f);
  return true;
}

long sys_read(Handle h, void* buf, std::size_t n, SysError* e) {
  if (n > kMaxTransfer) n = kMaxTransfer;
  DWORD got = 0;
  if (!ReadFile(as_handle(h), buf, static_cast<DWORD>(n), &got, nullptr)) {
    // The writing end of a pipe has gone: that is the end of the data.
    if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
    fail(e, "ReadFile");
    return -1;
  }
  return static_cast<long>(got);
}

bool sys_write(Handle h, const void* buf, std::size_t n, std::size_t* done, SysError* e) {
  const char* p = static_cast<const char*>(buf);
  std::size_t total = 0;
  bool ok = true;
  while (total < n) {
    const std::size_t left = n - total;
    const DWORD chunk = static_cast<DWORD>(left > kMaxTransfer ? kMaxTransfer : left);
    DWORD put = 0;
    if (!WriteFile(as_handle(h), p + total, chunk, &put, nullptr)) {
      fail(e, "WriteFile");
      ok = false;
      break;
    }
    if (put == 0) {
      // A file that takes nothing more is full.
      SetLastError(ERROR_DISK_FULL);
      fail(e, "WriteFile");
      ok = false;
      break;
    }
    total += put;
  }
  if (done != nullptr) *done = total;
  return ok;
}

bool sys_size(Handle h, std::int64_t* bytes, SysError* e) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(as_handle(h), &size)) {
    fail(e, "GetFileSizeEx");
    return false;
  }
  *bytes = size.QuadPart;
  return true;
}

// Cut the file at the given length and leave the file pointer where it was,
// as a cut of the file under an open descriptor does elsewhere.
bool sys_truncate(Handle h, std::int64_t length, SysError* e) {
  HANDLE f = as_handle(h);
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  LARGE_INTEGER here;
  if (!SetFilePointerEx(f, zero, &here, FILE_CURRENT)) {
    fail(e, "SetFilePointer");
    return false;
  }
  LARGE_INTEGER at;
  at.QuadPart = length;
  if (!SetFilePointerEx(f, at, nullptr, FILE_BEGIN)) {
    fail(e, "SetFilePointer");
    return false;
  }
  if (!SetEndOfFile(f)) {
    fail(e, "SetEndOfFile");
    return false;
  }
  if (!SetFilePointerEx(f, here, nullptr, FILE_BEGIN)) {
    fail(e, "SetFilePointer");
    return false;
  }
  return true;
}

bool sys_close(Handle h, SysError* e) {
  if (!CloseHandle(as_handle(h))) {
    fail(e, "CloseHandle");
    return false;
  }
  return true;
}

bool sys_is_regular(Handle h) { return GetFileType(as_handle(h)) == FILE_TYPE_DISK; }

bool sys_identity(Handle h, FileId* id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(as_handle(h), &info)) return false;
  id->volume = info.dwVolumeSerialNumber;
  id->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

// A pipe opened for reading and writing does not make the run its own reader
// here (the other end is a pipe server), so every name keeps that open; a
// device name is a device, opened for writing only, which sys_open refuses.
bool sys_is_stream(const char* name) { return device_name(name); }

// Only a standard stream redirected to a file on disk has an identity that a
// file unit could share; the console, NUL and pipes have none.
bool sys_std_identity(Stream s, FileId* id) {
  static const DWORD kStd[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE h = GetStdHandle(kStd[static_cast<int>(s)]);
  if (h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK) return false;
  return sys_identity(as_id(h), id);
}

// The standard streams are used through their C run-time descriptors in text
// mode: "\n" written becomes CR LF, CR LF read arrives as "\n" (a console line
// ends at either, so nothing is lost), and Ctrl+Z typed at the console ends
// the input. The mode is set before every transfer, whatever the start-up
// code or an earlier redirection left on the descriptor; console transfers
// are few (the dialogue, diagnostics and the closing lines).
// A failed transfer of the C run-time reports a standard error number.
void fail_crt(SysError* e, const char* call, int err) {
  if (e == nullptr) return;
  e->text = std::strerror(err);
  e->call = call;
  e->number = err;
}

// A console is read in characters (ReadConsoleW) and its text handed on in
// UTF-8, so that a name is the one typed whatever the console's code page (a
// character the code page lacks is never turned into a look-alike, Łódź into
// "Lodz"); as in text mode, a line's CR LF arrives as "\n" and Ctrl+Z at the
// start of a line ends the input. What a read could not take waits here.
std::string g_console_pending;

long read_console(HANDLE h, char* buf, std::size_t n, SysError* e) {
  if (g_console_pending.empty()) {
    wchar_t w[8192];
    DWORD got = 0;
    const bool read = ReadConsoleW(h, w, static_cast<DWORD>(sizeof w / sizeof w[0]), &got, nullptr) != 0;
    const DWORD code = GetLastError();
    if (!read || got == 0) {
      // Ctrl+C or Ctrl+Break cuts the read short before the handler, on a
      // thread of its own, has set the flag the run-time looks at: a moment
      // is left for it, so that the run ends as asked and not by a failure.
      for (int i = 0; i < 20 && interrupt_signal.load() == 0; ++i) Sleep(10);
      if (interrupt_signal.load() != 0) return 0;
    }
    if (!read) {
      SetLastError(code);
      fail(e, "ReadConsole");
      return -1;
    }
    if (got == 0 || w[0] == 0x1A) return 0;  // nothing read, or Ctrl+Z at the start of a line
    const std::string text = utf8_from_utf16(std::u16string(w, w + got));
    for (std::size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) g_console_pending.push_back(text[i]);
  }
  const std::size_t count = std::min(n, g_console_pending.size());
  std::memcpy(buf, g_console_pending.data(), count);
  g_console_pending.erase(0, count);
  return static_cast<long>(count);
}

// Text in UTF-8 that is not plain ASCII (a name read from the console, or
// from an answer file saved as UTF-8) is written to a console as characters
// (WriteConsoleW, each "\n" as CR LF), so that the echo shows the name as it
// was taken; any other text goes as bytes, in the console's code page.
bool write_console_text(HANDLE h, std::string_view text) {
  std::u16string u;
  for (const char16_t c : utf16_from_utf8(text)) {
    if (c == u'\n') u.push_back(u'\r');
    u.push_back(c);
  }
  for (std::size_t done = 0; done < u.size();) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(u.size() - done, 8192));
    DWORD put = 0;
    if (!WriteConsoleW(h, reinterpret_cast<const wchar_t*>(u.data()) + done, piece, &put, nullptr) || put == 0)
      return false;
    done += put;
  }
  return true;
}

long sys_read_std(void* buf, std::size_t n, SysError* e) {
  if (n > kMaxTransfer) n = kMaxTransfer;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (in != nullptr && in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode))
    return read_console(in, static_cast<char*>(buf), n, e);
  _setmode(0, _O_TEXT);
  const int got = _read(0, buf, static_cast<unsigned>(n));
  if (got < 0) fail_crt(e, "read", errno);
  return got < 0 ? -1 : static_cast<long>(got);
}

bool sys_write_std(Stream s, const void* buf, std::size_t n, SysError* e) {
  const int fd = s == Stream::Err ? 2 : 1;
  const char* p = static_cast<const char*>(buf);
  const std::string_view text(p, n);
  HANDLE out = GetStdHandle(s == Stream::Err ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!plain_ascii(text) && is_utf8(text) && out != nullptr && out != INVALID_HANDLE_VALUE &&
      GetConsoleMode(out, &mode)) {
    if (write_console_text(out, text)) return true;
    fail(e, "WriteConsole");
    return false;
  }
  _setmode(fd, _O_TEXT);
  while (n > 0) {
    const unsigned chunk = static_cast<unsigned>(n > kMaxTransfer ? kMaxTransfer : n);
    const int put = _write(fd, p, chunk);
    if (put < 0) {
      fail_crt(e, "write", errno);
      return false;
    }
    if (put == 0) {
      fail_crt(e, "write", ENOSPC);
      return false;
    }
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

// An interactive console, not merely a character device: the NUL device and
// serial ports are character devices too, but only a console has a mode.
bool sys_is_terminal(Stream s) {
  static const DWORD kStd[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE h = GetStdHandle(kStd[static_cast<int>(s)]);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  return GetConsoleMode(h, &mode) != 0;
}

// A handle that designates nothing: none at all, or one the system does not
// know (a process started with a closed descriptor under a compatibility
// layer gets such a handle).
bool no_stream(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return true;
  SetLastError(NO_ERROR);
  return GetFileType(h) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR;
}

// A process started without a standard handle (or whose C run-time descriptor
// 0, 1 or 2 has none) gets the NUL device there: console text then goes
// nowhere and console input is at its end, as with NUL redirected.
void sys_guard_std_streams() {
  static const DWORD kStd[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int fd = 0; fd <= 2; ++fd) {
    if (no_stream(GetStdHandle(kStd[fd]))) {
      HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (nul != INVALID_HANDLE_VALUE) SetStdHandle(kStd[fd], nul);
    }
    if (no_stream(reinterpret_cast<HANDLE>(_get_osfhandle(fd)))) {
      const int nul_fd = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
      if (nul_fd >= 0 && nul_fd != fd) {
        _dup2(nul_fd, fd);
        _close(nul_fd);
      }
    }
  }
}

// Windows has no file-size limit signal: a write beyond a limit fails.
void sys_ignore_file_size_signal() {}

// The signal numbers of the C run-time stand for the console's control events.
constexpr int kSigInt = 2;     // Ctrl+C
constexpr int kSigBreak = 21;  // Ctrl+Break
constexpr int kSigHup = 1;     // the console window closed
constexpr int kSigTerm = 15;   // logoff, shutdown
// The system ends the process 5 seconds after a close, logoff or shutdown
// event; the run gets this long to close its files first.
constexpr DWORD kCloseGraceMs = 4500;

HANDLE g_main_thread = nullptr;

int signal_of_event(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT: return kSigInt;
    case CTRL_BREAK_EVENT: return kSigBreak;
    case CTRL_CLOSE_EVENT: return kSigHup;
    default: return kSigTerm;
  }
}

BOOL WINAPI console_event_routine(DWORD type) { return win32::handle_console_event(type) != 0 ? TRUE : FALSE; }

void sys_catch_interrupts() {
  if (g_main_thread == nullptr)
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_main_thread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(console_event_routine, TRUE);
}

[[noreturn]] void sys_end_by_interrupt(int sig) {
  std::fflush(nullptr);
  ExitProcess(static_cast<UINT>(128 + sig));
}

// SetThreadExecutionState is looked up at run time, so that the program still
// starts on a system without it; there the request is simply not made.
void sys_keep_awake() {
  using SetState = EXECUTION_STATE(WINAPI*)(EXECUTION_STATE);
  HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
  if (kernel == nullptr) return;
  FARPROC proc = GetProcAddress(kernel, "SetThreadExecutionState");
  if (proc == nullptr) return;
  // Through the generic function type, which converts to any other without
  // the cast being taken for a mismatch.
  auto set_state = reinterpret_cast<SetState>(reinterpret_cast<void (*)()>(proc));
  set_state(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
}

const char* sys_get_env(const char* name) { return std::getenv(name); }

// x87: every exception masked, 53-bit precision, round to nearest (0x027F).
// SSE: 0x1F80, every exception masked, round to nearest, no flush to zero.
void sys_set_fp_environment() {
#if defined(HGRVET_X86)
#if defined(__GNUC__)
  const unsigned short x87 = 0x027F;
  __asm__ __volatile__("fldcw %0" : : "m"(x87));
  _mm_setcsr(0x1F80);
#elif defined(_M_IX86)
  unsigned int x87 = 0;
  __control87_2(_MCW_EM | _PC_53 | _RC_NEAR, _MCW_EM | _MCW_PC | _MCW_RC, &x87, nullptr);
  _mm_setcsr(0x1F80);
#else
  // MSVC on x64 has no way to the x87 control word; Windows starts every
  // x64 process with it at 0x027F already. The SSE register carries the
  // arithmetic.
  _mm_setcsr(0x1F80);
#endif
#endif
}

[[noreturn]] void sys_exit_process(int status) {
  std::fflush(nullptr);
  ExitProcess(static_cast<UINT>(status));
}

constexpr Ops kSystemOps{
    .is_directory = sys_is_directory,
    .is_read_only = sys_is_read_only,
    .open = sys_open,
    .read = sys_read,
    .write = sys_write,
    .size = sys_size,
    .truncate = sys_truncate,
    .close = sys_close,
    .identity = sys_identity,
    .is_regular = sys_is_regular,
    .is_stream = sys_is_stream,
    .std_identity = sys_std_identity,
    .read_std = sys_read_std,
    .write_std = sys_write_std,
    .is_terminal = sys_is_terminal,
    .guard_std_streams = sys_guard_std_streams,
    .ignore_file_size_signal = sys_ignore_file_size_signal,
    .catch_interrupts = sys_catch_interrupts,
    .end_by_interrupt = sys_end_by_interrupt,
    .keep_awake = sys_keep_awake,
    .get_env = sys_get_env,
    .set_fp_environment = sys_set_fp_environment,
    .exit_process = sys_exit_process,
};

Ops g_ops = kSystemOps;

}  // namespace

// Runs on a thread of its own. The first event sets the flag and cancels a
// blocking read of the main thread, which then ends the run at a record
// boundary; a second event is left to the system's default (the process ends
// at once). For close, logoff and shutdown the system ends the process when
// this returns, so it waits for the main thread to end the run.
int win32::handle_console_event(unsigned long type) {
  int none = 0;
  if (!interrupt_signal.compare_exchange_strong(none, signal_of_event(type))) return FALSE;
  if (g_main_thread != nullptr) CancelSynchronousIo(g_main_thread);
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return TRUE;
  if (g_main_thread != nullptr) WaitForSingleObject(g_main_thread, kCloseGraceMs);
  return TRUE;
}

Ops& ops() { return g_ops; }
const Ops& system_ops() { return kSystemOps; }

}  // namespace hgrvet::platform

// Whole-file replacement, for the companion programs: attributes and link
// count, the final path name, CreateFile with CREATE_NEW, MoveFileEx,
// DeleteFile and the console control handler. The programs hold their names
// in UTF-8, and every call here is the wide one, so that a name in any
// language reaches the system as its characters; hgrvet itself never comes
// this way.
#include <string>
#include <string_view>

namespace hgrvet::platform {

std::wstring win32::wide(const std::string& utf8) {
  const std::u16string u = utf16_from_utf8(utf8);
  return std::wstring(u.begin(), u.end());
}

std::string win32::utf8(const wchar_t* text, std::size_t n) {
  return utf8_from_utf16(std::u16string(text, text + n));
}

namespace {

using win32::utf8;
using win32::wide;

// The words for a file another program holds open without sharing it, in
// every companion program's messages.
constexpr const char* kInUse = "in use by another program: close it and run again";

// fail(), naming a sharing violation as a file in use.
void fail_in_use(SysError* e, const char* call) {
  const DWORD code = GetLastError();
  fail(e, call);
  if (e != nullptr && (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)) e->text = kInUse;
}

bool win_file_info(const char* name, FileInfo* info, SysError* e) {
  *info = FileInfo{};
  const std::wstring w = wide(name);
  const DWORD attrs = GetFileAttributesW(w.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
    fail(e, "GetFileAttributes");
    return false;
  }
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
    info->kind = FileKind::Directory;
    // A folder's read-only attribute does not keep files from being made in
    // it (Explorer uses it for customised folders): whether this process may
    // is the folder's access list's, which the write itself tells.
    info->writable = true;
    return true;
  }
  HANDLE f = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    fail(e, "CreateFile");
    return false;
  }
  BY_HANDLE_FILE_INFORMATION bh;
  const bool disk = GetFileType(f) == FILE_TYPE_DISK && GetFileInformationByHandle(f, &bh);
  CloseHandle(f);
  info->kind = disk ? FileKind::Regular : FileKind::Other;
  info->links = disk ? bh.nNumberOfLinks : 1;
  if (disk) {
    // FILETIME counts 100 ns from 1601-01-01; 11644473600 s lie between that and 1970.
    const std::int64_t ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(bh.ftLastWriteTime.dwHighDateTime) << 32) |
                                                         bh.ftLastWriteTime.dwLowDateTime);
    info->modified = (ticks - 116444736000000000) * 100;
    info->size = (static_cast<std::uint64_t>(bh.nFileSizeHigh) << 32) | bh.nFileSizeLow;
  }
  const bool read_only = (attrs & FILE_ATTRIBUTE_READONLY) != 0;
  info->mode = read_only ? 0444 : 0666;
  info->writable = !read_only;
  return true;
}

bool win_resolve(const char* name, std::string* path, SysError* e) {
  const std::wstring w = wide(name);
  HANDLE f = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    wchar_t buf[MAX_PATH * 4];
    const DWORD n = GetFinalPathNameByHandleW(f, buf, MAX_PATH * 4, FILE_NAME_NORMALIZED);
    CloseHandle(f);
    if (n > 0 && n < MAX_PATH * 4) {
      std::string p = utf8(buf, n);
      if (p.rfind("\\\\?\\UNC\\", 0) == 0) p = "\\\\" + p.substr(8);
      else if (p.rfind("\\\\?\\", 0) == 0) p = p.substr(4);
      *path = p;
      return true;
    }
  }
  // A file not there yet: its full name.
  wchar_t buf[MAX_PATH * 4];
  const DWORD n = GetFullPathNameW(w.c_str(), MAX_PATH * 4, buf, nullptr);
  if (n == 0 || n >= MAX_PATH * 4) {
    fail(e, "GetFullPathName");
    return false;
  }
  *path = utf8(buf, n);
  return true;
}

bool win_create_new(const char* name, std::uint32_t mode, Handle* h, SysError* e) {
  (void)mode;  // a file written here is writable; Windows has no other permission bits to keep
  HANDLE f = CreateFileW(wide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    fail_in_use(e, "CreateFile");
    return false;
  }
  *h = as_id(f);
  return true;
}

bool win_open_existing(const char* name, Handle* h, SysError* e) {
  HANDLE f = CreateFileW(wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    fail_in_use(e, "CreateFile");
    return false;
  }
  *h = as_id(f);
  return true;
}

// A file that another program holds open without sharing its deletion (an
// editor, hgrvet.exe reading it) cannot be replaced: MoveFileEx says only
// "Access is denied", so the target is asked for once more, for deletion with
// every sharing, and a sharing violation then names the cause.
bool held_by_another_program(const std::wstring& name) {
  HANDLE f = CreateFileW(name.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    CloseHandle(f);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool win_rename(const char* from, const char* to, SysError* e) {
  const std::wstring target = wide(to);
  if (MoveFileExW(wide(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD code = GetLastError();
  fail(e, "MoveFileEx");
  if (e != nullptr && (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
                       (code == ERROR_ACCESS_DENIED && held_by_another_program(target))))
    e->text = kInUse;
  return false;
}

bool win_name_identity(const char* name, FileId* id) {
  HANDLE h = CreateFileW(wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool known = sys_identity(as_id(h), id);
  CloseHandle(h);
  return known;
}

// The lock file opened for writing and deletion, sharing only its reading (the
// holder's description is read by the process that waits): a second open for
// writing fails with a sharing violation while the first is open, and the
// file goes with the last handle, also when the holder is ended.
bool win_lock(const char* name, Handle* h, bool* taken, SysError* e) {
  *taken = false;
  HANDLE f = CreateFileW(wide(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    fail(e, "CreateFile");
    // A lock file being deleted (its holder gone, a reader still on it)
    // refuses every open until the reader lets go: held a moment longer.
    *taken = code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED;
    return false;
  }
  *h = as_id(f);
  return true;
}

void win_unlock(const char*, Handle h) { CloseHandle(as_handle(h)); }

// The console's control events while the renames are held: the first is kept
// for release_termination; the close, logoff and shutdown events, after which
// the system ends the process as soon as the handler returns, wait for the
// hold to end (within the time the system gives a handler). The holds are
// counted process-wide (threads commit side by side), each thread's nesting
// on its own: the event goes to the last thread to end its hold.
std::atomic<int> g_holding{0};
std::atomic<int> g_held_event{0};
thread_local int t_hold_depth = 0;

int signal_of_control_event(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT: return 2;
    case CTRL_BREAK_EVENT: return 21;
    case CTRL_CLOSE_EVENT: return 1;
    default: return 15;
  }
}

// Also called by the termination handler, which runs on a thread of its own
// (the console's control handler), where the name's conversion may allocate.
bool win_remove(const char* name, SysError* e) {
  if (DeleteFileW(wide(name).c_str())) return true;
  if (e != nullptr) fail(e, "DeleteFile");
  return false;
}

void (*g_termination_handler)() = nullptr;

BOOL WINAPI win_on_control(DWORD type) {
  if (g_holding.load() > 0) {
    int none = 0;
    g_held_event.compare_exchange_strong(none, signal_of_control_event(type));
    if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return TRUE;
    for (int waited = 0; g_holding.load() > 0 && waited < 4000; waited += 10) Sleep(10);
  }
  if (g_termination_handler != nullptr) g_termination_handler();
  return FALSE;  // the next handler, in the end the system's: the process ends
}

void win_on_termination(void (*handler)()) {
  g_termination_handler = handler;
  SetConsoleCtrlHandler(win_on_control, TRUE);
}

void win_hold_termination() {
  if (t_hold_depth++ > 0) return;
  g_holding.fetch_add(1);
}

int win_release_termination() {
  if (t_hold_depth == 0 || --t_hold_depth > 0) return 0;
  if (g_holding.fetch_sub(1) != 1) return 0;  // another thread still holds
  return g_held_event.exchange(0);
}

constexpr FileOps kSystemFileOps = {
    .info = win_file_info,
    .resolve = win_resolve,
    .create_new = win_create_new,
    .open_existing = win_open_existing,
    .rename = win_rename,
    .remove = win_remove,
    .on_termination = win_on_termination,
    .identity = win_name_identity,
    .lock = win_lock,
    .unlock = win_unlock,
    .hold_termination = win_hold_termination,
    .release_termination = win_release_termination,
};
FileOps g_file_ops = kSystemFileOps;

}  // namespace

FileOps& file_ops() { return g_file_ops; }
const FileOps& system_file_ops() { return kSystemFileOps; }

}  // namespace hgrvet::platform
