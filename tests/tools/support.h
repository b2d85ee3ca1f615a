// Helpers of the companion tools' tests: fixtures, scratch folders, files.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/file_text.h"

namespace hgrvet::tools::test {

namespace fs = std::filesystem;

using hgrvet::test::slurp;
using hgrvet::test::spit;
inline fs::path fixture(const std::string& name) { return fs::path(HGRVET_TOOLS_FIXTURES) / name; }

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// The folder the scratch folders of the tests are made in.
inline fs::path scratch_root() {
  const char* base = std::getenv("HGRVET_TEST_TMP");
  return fs::path(base ? base : fs::temp_directory_path().string());
}

// A fresh, empty folder for the running test.
inline fs::path scratch() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path dir = scratch_root() / (std::string("tools_") + info->test_suite_name() + "_" + info->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// One daily line of hgrvet's output file, in its layout (I4,I5,2I4,2F7.3,F6.2),
// and the two header lines of a station's output.
inline std::string output_day(int y, int doy, int m, int d, const char* eto, const char* etr, const char* pcp) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%4d%5d%4d%4d%7s%7s%6s\r\n", y, doy, m, d, eto, etr, pcp);
  return buf;
}
inline std::string output_header(const std::string& name) {
  std::string line = name;
  line.resize(28, ' ');
  return line + "\r\n 0.922 0.974 1.069 1.117 1.178 1.162 1.211 1.217 1.152 1.148 1.094 1.069\r\n";
}

// The daily lines of whole years first..last as hgrvet writes them, each year
// of 366 days when divisible by 4 (hgrvet's rule for years from 1 on), month
// and day counted from a table of month lengths here; every value zero but the
// days given in `days` ({year, day of the year} -> ETos, ETrs, precipitation).
struct DayValues {
  const char *eto, *etr, *pcp;
};
inline std::string output_years(int first, int last, const std::map<std::pair<int, int>, DayValues>& days = {}) {
  std::string out;
  for (int y = first; y <= last; ++y) {
    const int lengths[12] = {31, y % 4 == 0 ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int doy = 0;
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= lengths[m - 1]; ++d) {
        ++doy;
        const auto it = days.find({y, doy});
        const DayValues v = it == days.end() ? DayValues{"0.000", "0.000", "0.00"} : it->second;
        out += output_day(y, doy, m, d, v.eto, v.etr, v.pcp);
      }
  }
  return out;
}

// Sets (or, for nullopt, unsets) variables of the process environment while it
// lives, and puts back what was there.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::map<std::string, std::optional<std::string>>& vars) {
    for (const auto& [name, value] : vars) {
      const char* old = std::getenv(name.c_str());
      saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
      set(name, value);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) set(name, value);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  static void set(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
#endif
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace hgrvet::tools::test
