// The one seam between the run-time and the operating system. Everything that
// touches files, the standard streams, system error texts or power management
// goes through the table returned by ops(); platform_posix.cpp and
// platform_win32.cpp fill it. Tests swap single entries to inject failures
// (a refused open, a full disk) without touching the logic above.
#pragma once
#include <atomic>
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
  // An open that waits (a FIFO without a reader) fails when a request to stop
  // comes in.
  bool (*open)(const char* name, Access access, Handle* h, SysError* e);
  // Read up to n bytes; returns the count, 0 at end of file, -1 on failure.
  long (*read)(Handle h, void* buf, std::size_t n, SysError* e);
  // Write all n bytes or fail; *done is the count that reached the file
  // either way (n on success). A write that waits (a full pipe) and is
  // interrupted by a request to stop fails, so that the stop is honoured.
  bool (*write)(Handle h, const void* buf, std::size_t n, std::size_t* done, SysError* e);
  // Current size of the file in bytes; the file offset stays where it is.
  bool (*size)(Handle h, std::int64_t* bytes, SysError* e);
  // Cut (or extend) the file to the given length; the file offset stays.
  bool (*truncate)(Handle h, std::int64_t length, SysError* e);
  bool (*close)(Handle h, SysError* e);
  bool (*identity)(Handle h, FileId* id);
  // True for a file on disk, which has a size and can be cut; false for a
  // pipe, a FIFO or a device.
  bool (*is_regular)(Handle h);
  // True when the name designates an existing FIFO, pipe or device: a file
  // that is written as a stream, with a reader at its other end.
  bool (*is_stream)(const char* name);
  // Identity of the file a standard stream is connected to; false when it
  // cannot be told or the stream is the null device, which holds no data.
  bool (*std_identity)(Stream s, FileId* id);

  // Standard streams. Console text is written with "\n" line ends; the platform
  // turns them into its console line end (CR LF through text mode on Windows).
  // read_std returns the count, 0 at end of input, -1 with the error filled.
  long (*read_std)(void* buf, std::size_t n, SysError* e);
  bool (*write_std)(Stream s, const void* buf, std::size_t n, SysError* e);
  bool (*is_terminal)(Stream s);
  // Give each standard stream that the process was started without the null
  // device, so that no file opened later takes a standard stream's place.
  void (*guard_std_streams)();
  // A write beyond the process's file-size limit fails with an error (EFBIG)
  // instead of ending the process by a signal, so that the run reports it and
  // cuts the file after its last complete record. Nothing to do on Windows.
  void (*ignore_file_size_signal)();

  // Catch the requests to stop (interrupt, terminate, hang-up; the console's
  // control events on Windows): the first one only sets interrupt_signal, and a
  // blocking read returns so that the run can end at a record boundary. A
  // second request ends the process at once.
  void (*catch_interrupts)();
  // End the process as the request to stop would have ended it (status 128 +
  // the signal number). Does not return.
  void (*end_by_interrupt)(int signal);

  // Ask the system to keep the machine awake while the process runs.
  void (*keep_awake)();
  // The environment variable's value, or nullptr.
  const char* (*get_env)(const char* name);
  // Set the floating-point control registers the run depends on.
  void (*set_fp_environment)();
  void (*exit_process)(int status);  // does not return
};

// The signal number of a pending request to stop, 0 when there is none. Set
// by the handler that catch_interrupts installs (and by tests).
inline std::atomic<int> interrupt_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the interrupt flag is set from a signal handler");

// The table in force. The defaults are the real system calls.
Ops& ops();
// The real system calls, for restoring after a test swapped entries.
const Ops& system_ops();

// Whole-file replacement, for the companion tools that write a file through a
// temporary file renamed over it, and for the files they read. A separate
// table from Ops, so that hgrvet's own file connection never depends on it: its
// names are the companion programs' UTF-8 (on Windows the wide calls take
// their characters; POSIX takes the bytes as they are).
enum class FileKind : std::uint8_t { Missing, Regular, Directory, Other };
struct FileInfo {
  FileKind kind = FileKind::Missing;
  std::uint32_t mode = 0;    // permission bits (POSIX mode & 07777; Windows 0444 read-only, else 0666)
  std::uint64_t links = 0;   // names (hard links) of the file
  bool writable = false;     // this process may write it
  std::int64_t modified = 0;  // last change of its contents, ns since 1970-01-01 UTC (0 when unknown)
  std::uint64_t size = 0;     // bytes of a regular file (0 for anything else)
};
constexpr std::uint32_t kDefaultMode = 0xFFFFFFFFu;  // a new file's usual permissions
struct FileOps {
  // What the name designates, following symbolic links. A missing name is
  // kind Missing and true; false only when the system could not tell.
  bool (*info)(const char* name, FileInfo* info, SysError* e);
  // The absolute name of the file the name designates once every symbolic link
  // on the way is followed; the last part need not exist yet.
  bool (*resolve)(const char* name, std::string* path, SysError* e);
  // Create a file that does not exist yet, for writing, with the given
  // permissions (kDefaultMode: the system's usual ones for a new file).
  bool (*create_new)(const char* name, std::uint32_t mode, Handle* h, SysError* e);
  // Open an existing file for reading (then Ops::read and Ops::close), sharing
  // it with every other reader and writer.
  bool (*open_existing)(const char* name, Handle* h, SysError* e);
  // Rename `from` over `to`, replacing it in one step.
  bool (*rename)(const char* from, const char* to, SysError* e);
  // Remove a name; safe to call from a termination handler with e == nullptr.
  bool (*remove)(const char* name, SysError* e);
  // Run `handler` when the process is asked to stop (interrupt, terminate,
  // hang-up, a write to a closed pipe; the console's close and Ctrl+C on
  // Windows), then stop as the
  // request would have. The handler may only call `remove`. A signal the
  // process was started with ignored stays ignored.
  void (*on_termination)(void (*handler)());
  // The identity of the file (or folder) a name designates, symbolic links
  // followed: device and inode, or volume serial and file index. False when
  // the name designates nothing (yet).
  bool (*identity)(const char* name, FileId* id);
  // An exclusive lock that every process asking for it through `lock`
  // respects, held on a lock file of its own (made when missing) for as long
  // as the handle is open: on POSIX an advisory lock (flock) on the file the
  // name designates when it is taken; on Windows the file opened without
  // sharing its writes and deleted when closed. False with *taken when another
  // process holds it (then try again), else false with the system's words.
  // The holder may write its own description into the file (Ops::write,
  // Ops::truncate); open_existing reads it while the lock is held.
  bool (*lock)(const char* name, Handle* h, bool* taken, SysError* e);
  // Gives the lock back: the name removed while the lock is still held, then
  // the handle closed.
  void (*unlock)(const char* name, Handle h);
  // Holds the requests to stop (interrupt, terminate, hang-up; the console's
  // control events on Windows) from now on: one that arrives is kept, not
  // acted on, so that a series of renames is never cut part way.
  void (*hold_termination)();
  // Ends the hold. Returns the request that arrived while it lasted (its
  // signal number: 2, 15, 1; Windows' close 1, logoff and shutdown 15), taken
  // off so that it no longer ends the process by itself, or 0 for none: the
  // caller finishes what it must say and then ends as the request would have
  // (Ops::end_by_interrupt).
  int (*release_termination)();
};
FileOps& file_ops();
const FileOps& system_file_ops();

}  // namespace hgrvet::platform
