// No line of hgrvet-calibrate says a file was written or a block replaced
// before the rename that makes it true: run in-process, with standard output
// recorded together with the coefficient file as it stood when each text
// arrived, and with the rename of the coefficient file made to fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/platform.h"
#include "support/file_text.h"
#include "tools/calibrate/app.h"

namespace hgrvet::calibrate {
namespace {

namespace fs = std::filesystem;
namespace pf = hgrvet::platform;

bool coef_rename_fails(const char* from, const char* to, pf::SysError* e) {
  if (fs::path(to).filename() == "COEFHGRV.DAT") {
    e->text = "Access is denied";
    return false;
  }
  return pf::system_file_ops().rename(from, to, e);
}

TEST(CalibrateCommitLines, TheFilesAreNamedOnlyOnceInPlace) {
  const char* base = std::getenv("HGRVET_TEST_TMP");
  const fs::path dir = fs::path(base ? base : fs::temp_directory_path().string()) / "calibrate_commit_lines";
  const fs::path examples = fs::path(HGRVET_SOURCE_DIR) / "examples";
  const std::string coef = (dir / "COEFHGRV.DAT").string(), chart = (dir / "chart.svg").string();
  const std::vector<std::string> args = {"--name", "NORTH VALLEY (SAMPLE)", "--lat", "40:35:12", "--elev", "1500ft",
                                         "--wind-height", "2", (examples / "north_valley.csv").string(), "--chart",
                                         chart, "--into", coef, "--station", "15"};
  const std::string replaced = "Block 15 of " + coef + " replaced (was \"ASPEN PARK (SAMPLE)\")\n";
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the rename of the coefficient file fails" : "every rename done");
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(examples / "COEFHGRV.DAT", coef);
    const std::string old_coef = test::slurp(coef);
    if (fails) pf::file_ops().rename = coef_rename_fails;
    std::vector<std::string> texts, coef_then;
    const RunResult r = run(args, [&](const std::string& text) {
      texts.push_back(text);
      coef_then.push_back(test::slurp(coef));
      return true;
    });
    pf::file_ops() = pf::system_file_ops();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].find("Chart: "), std::string::npos);
    EXPECT_EQ(texts[0].find("replaced"), std::string::npos);
    EXPECT_EQ(coef_then[0], old_coef);
    if (fails) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(texts.size(), 1u);
      EXPECT_EQ(r.err, "hgrvet-calibrate: " + coef + ": cannot replace: Access is denied; already replaced: " + chart +
                           "\n");
      EXPECT_EQ(test::slurp(coef), old_coef);
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      ASSERT_EQ(texts.size(), 2u);
      EXPECT_EQ(texts[1], "\nChart: " + chart + "\n" + replaced);
      EXPECT_NE(coef_then[1], old_coef);  // the block was in place when the line was said
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace hgrvet::calibrate
