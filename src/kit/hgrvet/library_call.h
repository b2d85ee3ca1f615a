// The road of a fault raised inside a library call. hgrvet's run-time and
// src/et report every fault through rt::report(), which ends hgrvet's run
// through end_run ("Program Completed"). A companion tool runs those same
// readers and statements, but a fault there is a finding about the user's file,
// not the end of the tool: inside a LibraryCalls scope the report is turned
// into a LibraryFault exception, which the tool catches and words as its own
// error with the file, line and column.
#pragma once
#include <stdexcept>

#include "runtime/diagnostics.h"

namespace hgrvet::kit {

// A report of the run-time or of src/et, caught before anything was written.
struct LibraryFault : std::runtime_error {
  rt::Fault fault;
  explicit LibraryFault(const rt::Fault& f) : std::runtime_error(f.message), fault(f) {}
};

// While one of these lives, every report throws LibraryFault. Scopes nest.
class LibraryCalls {
 public:
  LibraryCalls();
  ~LibraryCalls();
  LibraryCalls(const LibraryCalls&) = delete;
  LibraryCalls& operator=(const LibraryCalls&) = delete;

 private:
  rt::FaultHandler previous_;
};

}  // namespace hgrvet::kit
