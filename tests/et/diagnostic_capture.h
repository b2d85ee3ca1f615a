// Runs a piece of the computation and, when it raises a diagnostic, keeps the
// lines written to standard error and the exit status instead of ending the
// process: the exit hook throws, write_std appends to a string.
#pragma once
#include <cstddef>
#include <string>

#include "runtime/platform.h"
#include "runtime/startup.h"

namespace hgrvet::test {

struct RunEnded {
  int status;
};

class DiagnosticCapture {
 public:
  DiagnosticCapture() {
    rt::reset_run_state();
    err().clear();
    platform::ops().write_std = &append;
    platform::ops().is_terminal = [](platform::Stream) { return false; };
    rt::set_exit_hook([](int status) { throw RunEnded{status}; });
  }
  ~DiagnosticCapture() {
    rt::set_exit_hook(nullptr);
    platform::ops() = platform::system_ops();
    rt::reset_run_state();
  }
  DiagnosticCapture(const DiagnosticCapture&) = delete;
  DiagnosticCapture& operator=(const DiagnosticCapture&) = delete;

  // Runs f; returns the exit status of the diagnostic it raised, or -1 when f
  // returned normally.
  template <class F>
  int run(F&& f) {
    try {
      f();
    } catch (const RunEnded& e) {
      return e.status;
    }
    return -1;
  }

  // What reached standard error.
  const std::string& text() const { return err(); }
  // Line n (0-based) of standard error, without its line end.
  std::string line(std::size_t n) const {
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
      start = err().find('\n', start);
      if (start == std::string::npos) return {};
      ++start;
    }
    std::size_t end = err().find('\n', start);
    if (end == std::string::npos) end = err().size();
    std::string l = err().substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    return l;
  }

 private:
  static std::string& err() {
    static std::string s;
    return s;
  }
  static bool append(platform::Stream s, const void* buf, std::size_t n) {
    if (s == platform::Stream::Err) err().append(static_cast<const char*>(buf), n);
    return true;
  }
};

}  // namespace hgrvet::test
