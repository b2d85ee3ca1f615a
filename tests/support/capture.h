// Test support: run run-time code in-process with the standard streams and the
// process exit swapped for strings and an exception, so a report or an
// end_run is observable and the test goes on.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "runtime/platform.h"

namespace hgrvet::test {

// Thrown in place of ending the process; carries the exit status.
struct RunEnded {
  int status;
};

class Capture {
 public:
  explicit Capture(std::string stdin_text = "");
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::string out;  // what reached standard output
  std::string err;  // what reached standard error
  std::string in;   // what standard input still holds
  bool terminal = false;  // whether the standard streams claim to be terminals
  // Called before each write to standard error, with the text about to be written.
  std::function<void(const std::string&)> on_err;

  // Run f; returns the exit status if the run ended, or -1 if f returned.
  int run(const std::function<void()>& f);
};

// A fresh empty folder for one test, removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A fresh folder that is also the working folder while it lives: file() gives
// names relative to it, so a test's names do not depend on where the checkout
// or the temporary folder lies (a name field of the program holds 80
// characters).
class WorkDir {
 public:
  WorkDir();
  ~WorkDir();
  const std::filesystem::path& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return name; }

 private:
  TempDir dir_;
  std::filesystem::path previous_;
};

// A name in the program's 80-character file-name field. Give names relative to
// a WorkDir, so they fit wherever the checkout lies; a longer name fails the
// test that gave it.
std::string field80(const std::string& name);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

}  // namespace hgrvet::test
