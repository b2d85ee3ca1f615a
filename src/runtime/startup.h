// Start-up and termination of a run: run-time options, the floating-point
// environment, the keep-awake request, and end_run, the one ending of every run.
#pragma once
#include <string_view>

#include "runtime/site.h"

namespace hgrvet::rt {

// Run-time initialisation before the main program: diagnostics state, the
// options from FORT90L and the command line, the keep-awake request, the
// floating-point environment and the standard units.
void start_run(int argc, const char* const* argv);

// The main program's first action: terse diagnostics, pause at end, and the
// floating-point environment set again.
void configure_run();

// Raise the highest level seen (the exit status).
void note_level(int level);
int highest_level();

// Close every connected unit, write the pending console line feed, write the
// closing lines, wait on a console, and exit with the highest level seen.
// `site` is the statement where the run ended (the STOP, or the faulty
// statement): a fault met while closing the files is reported there.
[[noreturn]] void end_run(int level, const Site& site);

// The level and exit status of an internal error: the catalogue's unrecoverable
// level (kUnrecoverable), above every diagnostic this system can reach (4, 8,
// 12; 16 is also a record beyond the memory to be had), so a script
// tells a fault of the program itself from a fault of its data.
constexpr int kInternalErrorStatus = 16;

// A fault of the program itself, which no input can cause: a format paired
// with an item of another type, a READ or WRITE on a unit never connected, a
// subroutine called with other arguments than it declares. Writes the line
// "hgrvet: internal error: <what>" to standard error and ends the run in order
// through end_run (files closed, the closing lines, the wait on a console) with
// status 16. Met while the run is already ending, it ends the process at once.
// This is the only ending besides end_run; nothing else stops the process.
[[noreturn]] void internal_error(std::string_view what);

// The ending of a run asked to stop (an interrupt, terminate or hang-up
// signal; a console control event on Windows), called between records: every
// file unit closed as by end_run, so the files hold exactly the complete
// records written, then the process ends by that signal (status 128 + its
// number). `site` is the statement that noticed the request.
[[noreturn]] void end_interrupted(const Site& site);

// While one lives, an allocation that fails throws std::bad_alloc to the code
// around it, which handles it (a record gathered in memory). Everywhere else,
// from start_run on, a failed allocation ends the run at level U: the memory
// held back at start-up is given back, message 0001 is written and the run
// ends through end_run, its files closed with their complete records.
class AllocationFailureCaught {
 public:
  AllocationFailureCaught();
  ~AllocationFailureCaught();
  AllocationFailureCaught(const AllocationFailureCaught&) = delete;
  AllocationFailureCaught& operator=(const AllocationFailureCaught&) = delete;
};

// Tests and fuzz targets: called with the exit status in place of ending the
// process; it must not return (throw or longjmp). nullptr restores the default.
using ExitHook = void (*)(int status);
void set_exit_hook(ExitHook hook);

// Forget all run state: units closed without writing, levels reset, marks
// cleared. For tests that run several runs in one process.
void reset_run_state();

}  // namespace hgrvet::rt
