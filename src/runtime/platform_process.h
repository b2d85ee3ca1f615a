// The platform layer's process calls, for the companion tools (hgrvet itself
// starts no program): start a program in a folder with its standard streams
// connected to files, wait for any started program to end, and find the
// folder of the running executable; and the owner of a replaced file. One source per system
// (platform_process_posix.cpp, platform_process_win32.cpp), picked by CMake
// like the rest of the platform layer, in a library of its own
// (hgrvet_platform_process) that hgrvet does not link.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/platform.h"

namespace hgrvet::platform {

struct ChildRun {
  std::string program;      // path of the executable
  std::string folder;       // working folder of the child
  std::string stdin_file;   // standard input, read from this file
  std::string stdout_file;  // standard output and error, written to these files
  std::string stderr_file;
};

using ChildId = long long;

// Starts the program; false with `error` filled when it cannot be started.
bool start_child(const ChildRun& run, ChildId* id, std::string* error);

// Waits until one started child ends: its id and exit status (a child ended
// by a signal gives 128 + the signal number). False when none is running, or
// when a request to stop arrives while it waits (see poll_stop_requests).
bool wait_child(ChildId* id, int* status);

// The processor time (user and system, in seconds) of the child that the
// last successful wait_child collected; 0 when the system does not say.
double last_child_cpu_seconds();

// Waits until the started child `id` ends: its exit status (128 + the signal
// number for a child ended by a signal) and its processor time in seconds (0
// when the system does not say). False when `id` is no child this process
// started and has not collected. Any thread may wait for its own children so,
// each for its own; start_child and stop_children may be called from any
// thread meanwhile. A program that waits so does not call wait_child.
bool wait_for_child(ChildId id, int* status, double* cpu_seconds);

// Ends every started child still running; wait_child then collects them.
void stop_children();

// Starts `body` on a thread of its own to which the requests to stop are
// never delivered (on POSIX the interrupt, terminate and hang-up signals are
// held back in it), so that they reach the thread that polls them; the
// children it starts receive them as any child does.
std::thread worker_thread(std::function<void()> body);

// From now on a request to stop (interrupt, terminate and hang-up signals;
// Ctrl+C, Ctrl+Break and the console's close on Windows) does not end the
// process: it is remembered, and a wait_child in progress returns, so that
// the program can end its children, tidy up and report what it did.
void poll_stop_requests();
// The request to stop that arrived since poll_stop_requests: 0 for none, else
// the signal's number (on Windows 2 for Ctrl+C and Ctrl+Break, 1 for the close).
int stop_request();
// Whether poll_stop_requests is in force (then no other termination handler
// is to be installed).
bool stop_requests_polled();

// The program's arguments, argv[1] on, as UTF-8: on Windows the command line's
// characters (whatever the ANSI code page can spell); on POSIX the bytes as
// given.
std::vector<std::string> program_arguments(int argc, char** argv);

// A companion program's text (UTF-8) to its standard output (1) or standard
// error (2), flushed; false when it could not all be written. On Windows a
// console is given the characters (UTF-16), so that a name such as Jürgen or
// Łódź reads right in any console code page; a file or pipe gets the UTF-8
// bytes, as on POSIX.
bool write_standard(int stream, const std::string& text);

// A name or text read from a file the user made (a manifest's cell): kept when
// it is UTF-8, else read as the ANSI code page's characters and given in
// UTF-8 (Windows, where Excel and Notepad save either); on POSIX the bytes as
// they are, as names there are bytes.
std::string utf8_or_ansi(const std::string& text);

// True on Windows when the program's console was made for it as it started
// (a double-click in Explorer: its input is a console that no other process
// shares, and the window closes as the program ends); false on POSIX, and
// when it was started from a console window or with its input redirected.
bool console_of_its_own();

// True on Windows for a name whose last part is a device name (CON, NUL,
// COM1.txt: `is_windows_device_name`), which no program may take for a file
// to write; false on POSIX, where such names are files like any other.
bool is_device_name(const std::string& name);

// A text read from a file, for a report, a table or a chart, which are UTF-8
// (a station name as hgrvet copies it from the daily file): UTF-8 kept (in a
// field of `width` bytes filled to its end, a character cut there U+FFFD),
// else the ANSI code page's characters: on Windows the system's ANSI code
// page, on POSIX code page 1252, as Windows programs in Western Europe and
// the Americas save text (`utf8_text`).
std::string text_utf8(std::string_view text, std::size_t width = 0);

// The folder holding the running executable, or "" when the system cannot say.
std::string own_folder();

// A working folder of the tools' own, in the system's temporary folder: made
// new (false when the name is taken), and removed once it is empty. A table,
// so that tests can inject a failure.
struct FolderOps {
  bool (*temp_folder)(std::string* path, SysError* e);  // the system's temporary folder
  bool (*make)(const char* name, SysError* e);          // a new folder; fails when the name exists
  bool (*remove_empty)(const char* name, SysError* e);  // an empty folder
  // The names in a folder (not "." and ".."), in no particular order; false
  // with the system's words when it cannot be read.
  bool (*list)(const char* name, std::vector<std::string>* names, SysError* e);
  // A new folder that other users may read and enter (a state that colleagues
  // look at): on POSIX mode 0775 less the process's umask, so 0755 under the
  // usual umask and never writable by every user; `make`'s folder is the
  // owner's alone (0700). On Windows the folder's inherited permissions, as
  // `make`. Fails when the name exists.
  bool (*make_shared)(const char* name, SysError* e);
};
FolderOps& folder_ops();
const FolderOps& system_folder_ops();

// The file name of hgrvet's executable on this system ("hgrvet", "hgrvet.exe").
const char* hgrvet_file_name();

// The identity of the file a name designates, symbolic links followed: the
// device (volume) and the file's number on it (inode, file index). Two names
// with one identity are one file, whatever their spelling, links or case.
// `known` is false when the name designates no file (yet).
struct FileIdentity {
  std::uint64_t device = 0, file = 0;
  bool known = false;
  bool operator==(const FileIdentity& o) const { return known && o.known && device == o.device && file == o.file; }
};
inline FileIdentity file_identity(const std::string& name) {
  FileId found;
  FileIdentity id;
  if (!file_ops().identity(name.c_str(), &found)) return id;
  id.device = found.volume;
  id.file = found.index;
  id.known = true;
  return id;
}
// The identity of the file a standard stream (0 in, 1 out, 2 error) is
// connected to when that is a file on disk; unknown for a terminal, a pipe or
// a device, which no output of a run can be.
FileIdentity std_file_identity(int stream);

// Whether the system takes two names that differ only in letter case for one
// file (Windows), so that files not made yet are told apart that way too.
bool file_names_ignore_case();

// Whether two full names (UTF-8) are one name to the system: the same bytes,
// or on Windows the same but for the case of any of their letters (Müller.txt
// and MÜLLER.TXT as much as Dup.txt and DUP.TXT), compared as the system
// compares names.
bool same_file_name(const std::string& a, const std::string& b);

// Whole-file replacement: gives the temporary file `file` the owner and group
// of `like`, the file it will replace, so that a file replaced by another user
// (root, say) stays its owner's. True when they are the same afterwards, or
// the system has no owners; false with `error` when it cannot be done.
bool keep_owner(const std::string& like, const std::string& file, std::string* error);

// --- What a lock file needs from the system ---

// This process's id, and whether a process of this machine with that id is
// running (a process that exists but may not be signalled counts as running).
long long own_process_id();
bool process_running(long long pid);
// When a running process of this machine started, as a number the system
// keeps for the process's whole life (clock ticks since boot on Linux, the
// creation time on Windows), so that a process id used again by a later
// process is told from the one a lock recorded; 0 when the system does not say.
std::uint64_t process_start_time(long long pid);

// The name of this machine ("" when the system does not say).
std::string host_name();

}  // namespace hgrvet::platform
