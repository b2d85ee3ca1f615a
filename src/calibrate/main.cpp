// hgrvet-calibrate: see app.h and --help.
#include <cstdio>
#include <string>
#include <vector>

#include "calibrate/app.h"
#include "runtime/platform.h"

int main(int argc, char** argv) {
  // A write beyond a file-size limit is a failed write the tool reports, and
  // not the end of the process midway through a file.
  hgrvet::platform::ops().ignore_file_size_signal();
  std::vector<std::string> args(argv + 1, argv + argc);
  // Standard output is written and flushed before any file is renamed into
  // place: a report that cannot be delivered leaves every file as it was.
  const hgrvet::calibrate::RunResult r = hgrvet::calibrate::run(args, [](const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 && !std::ferror(stdout);
  });
  std::fwrite(r.err.data(), 1, r.err.size(), stderr);
  std::fflush(stderr);
  return r.status;
}
