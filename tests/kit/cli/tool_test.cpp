// The one command-line road of the companion programs: "/?" is --help on
// Windows (touching no file, the help in cmd's syntax) and a file name like
// any other on POSIX.
#include "kit/cli/tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/base/failure.h"

namespace hgrvet::kit {
namespace {

TEST(ToolCommandLine, SlashQuestionMarkIsHelpOnWindows) {
  const std::vector<OptionDef> options = {{"out", 'o', true}};
  const Args a = parse_args({"/?"}, options);
  const Args after_dashes = parse_args({"--", "/?"}, options);
  EXPECT_EQ(after_dashes.positional, std::vector<std::string>{"/?"});
  const Program program{"hgrvet-test", "Usage: hgrvet-test\n  hgrvet-test --out x \\\n      in.csv\n", options};
  bool ran = false;
  const RunResult r = run_program(program, {"/?"}, [&](const Args&, OutputSet&) {
    ran = true;
    return RunResult{};
  });
#ifdef _WIN32
  EXPECT_TRUE(a.help);
  EXPECT_TRUE(a.positional.empty());
  EXPECT_FALSE(ran);
  EXPECT_EQ(r.status, kOk);
  EXPECT_EQ(r.out, "Usage: hgrvet-test\n  hgrvet-test --out x ^\n      in.csv\n");
#else
  EXPECT_FALSE(a.help);
  EXPECT_EQ(a.positional, std::vector<std::string>{"/?"});
  EXPECT_TRUE(ran);
  EXPECT_EQ(r.status, kOk);
#endif
  // --help is the text as written on POSIX, in cmd's syntax on Windows.
  const RunResult help = run_program(program, {"--help"}, [](const Args&, OutputSet&) { return RunResult{}; });
#ifdef _WIN32
  EXPECT_EQ(help.out, "Usage: hgrvet-test\n  hgrvet-test --out x ^\n      in.csv\n");
#else
  EXPECT_EQ(help.out, program.help);
#endif
}

}  // namespace
}  // namespace hgrvet::kit
