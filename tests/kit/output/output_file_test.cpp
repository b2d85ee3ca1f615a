// The set of output files: staged beside their targets, renamed in order, and
// on a failed rename the files already replaced named and the rest left as
// they were, with no temporary file behind.
#include "kit/output/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/base/failure.h"
#include "runtime/platform.h"
#include "support/file_text.h"

namespace hgrvet::kit {
namespace {

namespace fs = std::filesystem;
namespace pf = hgrvet::platform;

using hgrvet::test::slurp;

class OutputSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("calibrate_output_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) std::ofstream(dir_ / n, std::ios::binary) << "old " << n;
  }
  void TearDown() override {
    pf::file_ops() = pf::system_file_ops();
    fs::remove_all(dir_);
  }
  std::string path(const char* n) const { return (dir_ / n).string(); }
  int files() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_)) n += e.is_regular_file();
    return n;
  }
  fs::path dir_;
};

int g_renames = 0;
bool rename_fails_second(const char* from, const char* to, pf::SysError* e) {
  if (++g_renames == 2) {
    e->text = "Input/output error";
    return false;
  }
  return pf::system_file_ops().rename(from, to, e);
}

TEST_F(OutputSetTest, LaterRenameFailureNamesTheFilesReplaced) {
  g_renames = 0;
  pf::file_ops().rename = rename_fails_second;
  std::string message;
  {
    OutputSet set;
    set.stage(path("a.txt"), "new a");
    set.stage(path("b.txt"), "new b");
    set.stage(path("c.txt"), "new c");
    EXPECT_EQ(files(), 6);  // three targets, three temporary files beside them
    try {
      set.commit();
    } catch (const Failure& f) {
      message = f.what();
    }
  }
  EXPECT_EQ(message, path("b.txt") + ": cannot replace: Input/output error; already replaced: " + path("a.txt"));
  EXPECT_EQ(slurp(dir_ / "a.txt"), "new a");
  EXPECT_EQ(slurp(dir_ / "b.txt"), "old b.txt");
  EXPECT_EQ(slurp(dir_ / "c.txt"), "old c.txt");
  EXPECT_EQ(files(), 3);  // the temporaries of b and c are gone
}

TEST_F(OutputSetTest, FirstRenameFailureChangesNothing) {
  g_renames = 1;  // the next rename is the second: it fails
  pf::file_ops().rename = rename_fails_second;
  std::string message;
  {
    OutputSet set;
    set.stage(path("a.txt"), "new a");
    try {
      set.commit();
    } catch (const Failure& f) {
      message = f.what();
    }
  }
  EXPECT_EQ(message, path("a.txt") + ": cannot replace: Input/output error; no file was changed");
  EXPECT_EQ(slurp(dir_ / "a.txt"), "old a.txt");
  EXPECT_EQ(files(), 3);
}

// A failed write (a full disk) leaves the target and no temporary file.
bool write_fails(pf::Handle, const void*, std::size_t, std::size_t* done, pf::SysError* e) {
  *done = 0;
  e->text = "No space left on device";
  return false;
}

TEST_F(OutputSetTest, FailedWriteLeavesTheTarget) {
  const pf::Ops saved = pf::ops();
  pf::ops().write = write_fails;
  std::string message;
  {
    OutputSet set;
    try {
      set.stage(path("a.txt"), "new a");
    } catch (const Failure& f) {
      message = f.what();
    }
  }
  pf::ops() = saved;
  EXPECT_EQ(message, path("a.txt") + ": cannot write: No space left on device");
  EXPECT_EQ(slurp(dir_ / "a.txt"), "old a.txt");
  EXPECT_EQ(files(), 3);
}

}  // namespace
}  // namespace hgrvet::kit
