// The one seam between the run-time and the operating system. Everything that
// touches files, the standard streams, system error texts or power management
// goes through the table returned by ops(); platform_posix.cpp and
// platform_win32.cpp fill it. Tests swap single entries to inject failures
// (a refused open, a full disk) without touching the logic above.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace hgrvet::platform {

using Handle = std::intptr_t;
constexpr Handle kNoHandle = -1;

// What a failed system call leaves for diagnostic 0022: the system's message
// text (already without a final period or line end), the call's name as the
// platform spells it, and the error number.
struct SysError {
  std::string text;
  const char* call = "";
  long number = 0;
};

enum class Access : std::uint8_t { ReadWrite, Read, Write };

// Identity of an open file (device and inode, or volume serial and file index),
// to refuse connecting one file to two units.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

enum class Stream : std::uint8_t { In = 0, Out = 1, Err = 2 };

struct Ops {
  // True when the name designates an existing directory.
  bool (*is_directory)(const char* name);
  // True when the name designates an existing file marked read-only (no write
  // permission in its mode; the read-only attribute on Windows).
  bool (*is_read_only)(const char* name);
  // Open the named file with the given access, sharing read and write, opening
  // it when it exists and creating it empty when it does not; never truncates.
  bool (*open)(const char* name, Access access, Handle* h, SysError* e);
  // Read up to n bytes; returns the count, 0 at end of file, -1 on failure.
  long (*read)(Handle h, void* buf, std::size_t n, SysError* e);
  // Write all n bytes or fail.
  bool (*write)(Handle h, const void* buf, std::size_t n, SysError* e);
  // Current size of the file in bytes.
  bool (*size)(Handle h, std::int64_t* bytes, SysError* e);
  // Cut (or extend) the file to the given length.
  bool (*truncate)(Handle h, std::int64_t length, SysError* e);
  bool (*close)(Handle h, SysError* e);
  bool (*identity)(Handle h, FileId* id);

  // Standard streams. Console text is written with "\n" line ends; the platform
  // turns them into its console line end (CR LF through text mode on Windows).
  long (*read_std)(void* buf, std::size_t n);
  bool (*write_std)(Stream s, const void* buf, std::size_t n);
  bool (*is_terminal)(Stream s);

  // Ask the system to keep the machine awake while the process runs.
  void (*keep_awake)();
  // The environment variable's value, or nullptr.
  const char* (*get_env)(const char* name);
  // Set the floating-point control registers the run depends on.
  void (*set_fp_environment)();
  void (*exit_process)(int status);  // does not return
};

// The table in force. The defaults are the real system calls.
Ops& ops();
// The real system calls, for restoring after a test swapped entries.
const Ops& system_ops();

}  // namespace hgrvet::platform
