// The platform layer's process calls, for the companion tools (hgrvet itself
// starts no program): start a program in a folder with its standard streams
// connected to files, wait for any started program to end, and find the
// folder of the running executable. One source per system
// (platform_process_posix.cpp, platform_process_win32.cpp), picked by CMake
// like the rest of the platform layer, in a library of its own
// (hgrvet_platform_process) that hgrvet does not link.
#pragma once
#include <string>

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
// by a signal gives 128 + the signal number). False when none is running.
bool wait_child(ChildId* id, int* status);

// The folder holding the running executable, or "" when unknown; argv0 is
// the program's first argument, used where the system cannot say.
std::string own_folder(const std::string& argv0);

// The file name of hgrvet's executable on this system ("hgrvet", "hgrvet.exe").
const char* hgrvet_file_name();

// --- What a lock file needs from the system ---

// Creates `path` holding `text` only when no file of that name exists, in one
// step that two processes cannot both win (O_CREAT|O_EXCL, CREATE_NEW).
enum class NewFile { kCreated, kExists, kFailed };
NewFile create_new_file(const std::string& path, const std::string& text, std::string* error);

// This process's id, and whether a process of this machine with that id is
// running (a process that exists but may not be signalled counts as running).
long long own_process_id();
bool process_running(long long pid);

// The name of this machine ("" when the system does not say).
std::string host_name();

}  // namespace hgrvet::platform
