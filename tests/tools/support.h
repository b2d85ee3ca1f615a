// Helpers of the companion tools' tests: fixtures, scratch folders, files.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

}  // namespace hgrvet::tools::test
