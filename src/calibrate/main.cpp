// hgrvet-calibrate: see app.h and --help.
#include <cstdio>
#include <string>
#include <vector>

#include "calibrate/app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const hgrvet::calibrate::RunResult r = hgrvet::calibrate::run(args);
  std::fwrite(r.out.data(), 1, r.out.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("hgrvet-calibrate: cannot write standard output\n", stderr);
    return r.status != 0 ? r.status : 1;
  }
  std::fwrite(r.err.data(), 1, r.err.size(), stderr);
  return r.status;
}
