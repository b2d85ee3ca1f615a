// Test support: a file system held in memory, swapped into the platform table
// for as long as the object lives. The run-time's OPEN, READ, WRITE and CLOSE
// go through their own code (the name rules, open-or-create, the buffers, the
// cut at close) onto files that are strings, so a whole run of the program
// needs no folder and leaves nothing behind. Construct it after the Capture
// of the run (which swaps the standard streams) and let it go first.
#pragma once
#include <map>
#include <string>

#include "runtime/platform.h"

namespace hgrvet::test {

class MemoryFiles {
 public:
  explicit MemoryFiles(std::map<std::string, std::string> files = {});
  ~MemoryFiles();
  MemoryFiles(const MemoryFiles&) = delete;
  MemoryFiles& operator=(const MemoryFiles&) = delete;

  // The files by name: those given at the start, and those the run created.
  std::map<std::string, std::string> files;

 private:
  platform::Ops saved_;
};

}  // namespace hgrvet::test
