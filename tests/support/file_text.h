// The whole text of a file, read and written byte for byte, for the tests of
// the programs that run in scratch folders (the calibration tool, the
// companion tools). Header only: those test binaries link none of tests/support.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace hgrvet::test {

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spit(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

}  // namespace hgrvet::test
