// The Windows side of the platform seam: files through the Windows file
// interface (CreateFile with read and write sharing, open-or-create, never
// truncating), the system's US English message text for diagnostic 0022, the
// standard streams through the C run-time in text mode (a "\n" reaches the
// console or a redirected file as CR LF), console detection for the pause and
// for unbuffered output, the keep-awake request and the floating-point
// control registers. This is the only file that includes <windows.h>; it
// builds with MinGW-w64 and with MSVC.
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

#include <cstdio>
#include <cstdlib>

#if defined(_M_X64) || defined(_M_IX86) || defined(__x86_64__) || defined(__i386__)
#define HGRVET_X86 1
#include <float.h>
#include <xmmintrin.h>
#endif

#include "runtime/platform.h"

namespace hgrvet::platform {
namespace {

// The largest block handed to one ReadFile or WriteFile; the run-time moves
// 64 KiB blocks, so this only guards the DWORD and long conversions.
constexpr std::size_t kMaxTransfer = 0x40000000;

HANDLE as_handle(Handle h) { return reinterpret_cast<HANDLE>(h); }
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

// Fill the error of a failed call from GetLastError; the code is taken first,
// before anything else can overwrite it.
void fail(SysError* e, const char* call) {
  const DWORD code = GetLastError();
  if (e == nullptr) return;
  e->text = system_message(code);
  e->call = call;
  e->number = static_cast<long>(code);
}

bool sys_is_directory(const char* name) {
  const DWORD attrs = GetFileAttributesA(name);
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool sys_is_read_only(const char* name) {
  const DWORD attrs = GetFileAttributesA(name);
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY) != 0;
}

bool sys_open(const char* name, Access access, Handle* h, SysError* e) {
  DWORD desired = GENERIC_READ | GENERIC_WRITE;
  if (access == Access::Read) desired = GENERIC_READ;
  if (access == Access::Write) desired = GENERIC_WRITE;
  HANDLE f = CreateFileA(name, desired, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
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

bool sys_write(Handle h, const void* buf, std::size_t n, SysError* e) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    const DWORD chunk = static_cast<DWORD>(n > kMaxTransfer ? kMaxTransfer : n);
    DWORD put = 0;
    if (!WriteFile(as_handle(h), p, chunk, &put, nullptr)) {
      fail(e, "WriteFile");
      return false;
    }
    if (put == 0) {
      // A file that takes nothing more is full.
      SetLastError(ERROR_DISK_FULL);
      fail(e, "WriteFile");
      return false;
    }
    p += put;
    n -= put;
  }
  return true;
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

bool sys_identity(Handle h, FileId* id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(as_handle(h), &info)) return false;
  id->volume = info.dwVolumeSerialNumber;
  id->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

// The standard streams are used through their C run-time descriptors in text
// mode: "\n" written becomes CR LF, CR LF read arrives as "\n" (a console line
// ends at either, so nothing is lost), and Ctrl+Z typed at the console ends
// the input. The mode is set before every transfer, whatever the start-up
// code or an earlier redirection left on the descriptor; console transfers
// are few (the dialogue, diagnostics and the closing lines).
long sys_read_std(void* buf, std::size_t n) {
  if (n > kMaxTransfer) n = kMaxTransfer;
  _setmode(0, _O_TEXT);
  return static_cast<long>(_read(0, buf, static_cast<unsigned>(n)));
}

bool sys_write_std(Stream s, const void* buf, std::size_t n) {
  const int fd = s == Stream::Err ? 2 : 1;
  _setmode(fd, _O_TEXT);
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    const unsigned chunk = static_cast<unsigned>(n > kMaxTransfer ? kMaxTransfer : n);
    const int put = _write(fd, p, chunk);
    if (put <= 0) return false;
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
    sys_is_directory, sys_is_read_only, sys_open,      sys_read,        sys_write,          sys_size,
    sys_truncate,     sys_close,     sys_identity,    sys_read_std,       sys_write_std,
    sys_is_terminal,  sys_keep_awake, sys_get_env,    sys_set_fp_environment,
    sys_exit_process,
};

Ops g_ops = kSystemOps;

}  // namespace

Ops& ops() { return g_ops; }
const Ops& system_ops() { return kSystemOps; }

}  // namespace hgrvet::platform
