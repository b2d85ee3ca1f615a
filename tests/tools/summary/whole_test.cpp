// hgrvet-summary sums only outputs that one whole run of hgrvet wrote: damaged
// outputs (cut short, a day twice or missing, a year too long, another study
// period than the manifest row's input) refused at their line, a file that
// changes while it is read refused, one file under two names refused, and the
// summary's own files never one that the manifest names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/platform.h"
#include "tools/summary/table.h"
#include "tools/support.h"

namespace hgrvet::tools::summary {
namespace {

namespace fs = std::filesystem;
using test::output_day;

const std::string kHeader = test::output_header("NORTH VALLEY (SAMPLE)");
// Line n of an output holds the line of day index n - 3 (two header lines).
constexpr int kFirstDayLine = 3;

// Line `line` of a text, its line end included, and the text without it.
std::size_t start_of(const std::string& text, int line) {
  std::size_t at = 0;
  for (int n = 1; n < line; ++n) at = text.find('\n', at) + 1;
  return at;
}
std::string without_line(const std::string& text, int line) {
  const std::size_t at = start_of(text, line);
  return text.substr(0, at) + text.substr(text.find('\n', at) + 1);
}
std::string line_of(const std::string& text, int line) {
  const std::size_t at = start_of(text, line);
  return text.substr(at, text.find('\n', at) + 1 - at);
}
// The text with line `line` given twice.
std::string twice(const std::string& text, int line) {
  const std::size_t at = start_of(text, line + 1);
  return text.substr(0, at) + line_of(text, line) + text.substr(at);
}

TEST(SummaryWhole, DamagedOutputsRefusedAtTheirLine) {
  const fs::path dir = test::scratch();
  const std::string out = (dir / "out.txt").string(), csv = (dir / "d.csv").string();
  const std::string mend = "; run hgrvet again for this output";
  // 1991 (365 days) and 1992 (366): lines 3..367 and 368..733.
  const std::string whole = kHeader + test::output_years(1991, 1992);
  const std::string good = (dir / "good.txt").string();
  test::spit(good, whole);
  ASSERT_EQ(run({good}).status, kOk);
  // A year of 1992 whose day of the year runs on past 366, as one year of 731 days.
  std::string long_year = kHeader + test::output_years(1992, 1992);
  for (int doy = 367; doy <= 731; ++doy) long_year += output_day(1992, doy, 12, 31, "0.000", "0.000", "0.00");
  // Day 32 of 1991 with the month and day of the day before's month.
  std::string wrong_date = whole;
  const std::string day32 = line_of(whole, kFirstDayLine + 31);
  wrong_date.replace(wrong_date.find(day32), day32.size(), output_day(1991, 32, 1, 32, "0.000", "0.000", "0.00"));
  struct Case {
    const char* name;
    std::string text;
    std::string err;
  };
  const std::vector<Case> cases = {
      // The last line is 39 bytes with its CR LF: 20 of them cut leave 19 characters.
      {"cut inside the last line", whole.substr(0, whole.size() - 20),
       ":733:20: the file ends inside its last line (19 characters, no CR LF after them); hgrvet ends every line "
       "with CR LF, so the file was cut short or is still being written" + mend},
      {"cut between CR and LF", whole.substr(0, whole.size() - 1),
       ":733:38: the file ends inside its last line (37 characters, no CR LF after them); hgrvet ends every line "
       "with CR LF, so the file was cut short or is still being written" + mend},
      {"a line feed alone at the end", whole.substr(0, whole.size() - 2) + "\n",
       ":733:38: the last line ends with a line feed alone (37 characters, no CR LF after them); hgrvet ends every "
       "line with CR LF, so the file was cut short or is still being written" + mend},
      // 1991 whole, then 1992 to day 33: line 367 + 33.
      {"cut inside a year", kHeader + test::output_years(1991, 1991) + test::output_years(1992, 1992).substr(0, 33 * 39),
       ":400:5: the file ends with 1992 day 33 of the 366 days of 1992: it was cut short, or hgrvet is still "
       "writing it" + mend},
      {"a day listed twice", twice(whole, kFirstDayLine + 99),
       ":103:1: 1991 day 100 again: line 102 holds it; a day listed twice would be counted twice" + mend},
      {"a day missing", without_line(whole, kFirstDayLine + 99),
       ":102:5: 1991 day 100 missing (the line before is 1991 day 99)" + mend},
      {"the last days of a year missing", kHeader + test::output_years(1991, 1991).substr(0, 200 * 39) +
                                              test::output_years(1992, 1992),
       ":203:1: 1991 days 201 to 365 missing: 1991 has 365 days (the line before is 1991 day 200)" + mend},
      {"a year missing", kHeader + test::output_years(1991, 1991) + test::output_years(1993, 1993),
       ":368:1: the year 1992 missing (the line before is 1991 day 365)" + mend},
      {"a year of 731 days", long_year,
       ":369:5: day 367 of 1992, a year of 366 days (the line before is 1992 day 366)" + mend},
      {"one year written twice", kHeader + test::output_years(1992, 1992) + test::output_years(1992, 1992),
       ":369:1: 1992 day 1 again: line 3 holds it; a day listed twice would be counted twice" + mend},
      {"starting after day 1", kHeader + test::output_years(1991, 1991).substr(39),
       ":3:5: the first daily line is 1991 day 2; hgrvet starts its output with day 1 of the study period's first "
       "year" + mend},
      {"a date that is not the day's", wrong_date,
       ":34:10: month 1 day 32 for 1991 day 32, which hgrvet's calendar makes month 2 day 1 (hgrvet copies them "
       "from the input's record of that day)" + mend},
  };
  for (const Case& c : cases) {
    test::spit(out, c.text);
    const RunResult r = run({out, "--csv", csv});
    EXPECT_EQ(r.status, kBadData) << c.name;
    EXPECT_EQ(r.err, "hgrvet-summary: " + out + c.err + "\n") << c.name;
    EXPECT_TRUE(r.out.empty()) << c.name;
    EXPECT_FALSE(fs::exists(csv)) << c.name;
    // Across stations, the same refusal for the same file.
    const RunResult t = run({good, out, "--csv", csv});
    EXPECT_EQ(t.err, r.err) << c.name;
    EXPECT_FALSE(fs::exists(csv)) << c.name;
  }
}

// A daily input's header (name, latitude, elevation and study period on line 3).
std::string input_header(int begin, int end1) {
  return "NORTH VALLEY (SAMPLE)\r\n403512\r\n1500.0 " + std::to_string(begin) + " " + std::to_string(end1) + "\r\n";
}

TEST(SummaryWhole, AManifestRowsOutputCoversItsInputsStudyPeriod) {
  const fs::path dir = test::scratch();
  const std::string m = (dir / "m.csv").string(), csv = (dir / "t.csv").string();
  const std::string out = (dir / "out.txt").string(), in = (dir / "in.txt").string();
  test::spit(out, kHeader + test::output_years(1991, 1992));
  test::spit(m, "station,input,output\n3,in.txt,out.txt\n");
  const std::string mend = "; run hgrvet again for row 1 of " + m + " (hgrvet-batch " + m + " --only-missing)";
  struct Case {
    std::string input;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {input_header(1991, 1992), kOk, ""},
      {input_header(1990, 1992), kBadData,
       out + ":3:1: the output starts with 1991, not with the study period 1990 to 1992 of " + in +
           ":3: not this input's output" + mend},
      {input_header(1991, 1993), kBadData,
       out + ":733:1: the output ends with 1992, not with the study period 1991 to 1993 of " + in +
           ":3: the years after it are missing" + mend},
      {input_header(1991, 1991), kBadData,
       out + ":733:1: the output ends with 1992, not with the study period 1991 to 1991 of " + in +
           ":3: not this input's output" + mend},
      {"NORTH VALLEY (SAMPLE)\r\n403512\r\n1500.0 1991 x\r\n", kBadData,
       in + ":3: the study period cannot be read (the input of row 1 of " + m +
           ", whose output is held against its study period); hgrvet-check " + in + " names the fault"},
  };
  for (const Case& c : cases) {
    test::spit(in, c.input);
    const RunResult r = run({"--manifest", m, "--csv", csv});
    EXPECT_EQ(r.status, c.status) << c.input;
    EXPECT_EQ(r.err, c.err.empty() ? "" : "hgrvet-summary: " + c.err + "\n") << c.input;
    EXPECT_EQ(fs::exists(csv), c.status == kOk) << c.input;
    fs::remove(csv);
  }
  // A truncated output of a row is refused with the row's mend.
  test::spit(in, input_header(1991, 1992));
  test::spit(out, kHeader + test::output_years(1991, 1991));
  const RunResult cut = run({"--manifest", m, "--csv", csv});
  EXPECT_EQ(cut.err, "hgrvet-summary: " + out + ":367:1: the output ends with 1991, not with the study period 1991 to "
                     "1992 of " + in + ":3: the years after it are missing" + mend + "\n");
  fs::remove(in);
  const RunResult gone = run({"--manifest", m, "--csv", csv});
  EXPECT_EQ(gone.status, kBadData);
  EXPECT_EQ(gone.err, "hgrvet-summary: " + in + ": no such daily input file: correct the name (the input of row 1 of " + m +
                          ", whose output is held against its study period)\n");
  EXPECT_FALSE(fs::exists(csv));
}

// An output that grows while it is read: a year appended during the read (the
// read takes it, but the file was shorter when opened) and just after it (the
// file is longer at the end than what was read). The grown file is whole, so
// only the change refuses it.
std::string grown_file;
bool grow_armed = false;
void grow() {
  if (!grow_armed) return;
  grow_armed = false;
  std::ofstream(grown_file, std::ios::binary | std::ios::app) << test::output_years(1992, 1992);
}

TEST(SummaryWhole, AFileThatChangesWhileItIsReadIsRefused) {
  const fs::path dir = test::scratch();
  const std::string out = (dir / "out.txt").string(), csv = (dir / "d.csv").string();
  const std::string whole = kHeader + test::output_years(1991, 1991);
  grown_file = out;
  struct Restore {
    ~Restore() { platform::ops() = platform::system_ops(); }
  } const restore;
  const std::size_t n = whole.size(), m = n + 366 * 39;
  struct Case {
    const char* name;
    void (*inject)();
    std::string counts;
  };
  const std::vector<Case> cases = {
      {"during the read",
       [] {
         platform::ops().read = [](platform::Handle h, void* buf, std::size_t size, platform::SysError* e) {
           grow();
           return platform::system_ops().read(h, buf, size, e);
         };
       },
       std::to_string(n) + " bytes when opened, " + std::to_string(m) + " read, " + std::to_string(m) + " at the end"},
      {"after the read",
       [] {
         platform::ops().close = [](platform::Handle h, platform::SysError* e) {
           grow();
           return platform::system_ops().close(h, e);
         };
       },
       std::to_string(n) + " bytes when opened, " + std::to_string(n) + " read, " + std::to_string(m) + " at the end"},
  };
  for (const Case& c : cases) {
    test::spit(out, whole);
    c.inject();
    grow_armed = true;
    const RunResult r = run({out, "--csv", csv});
    platform::ops() = platform::system_ops();
    EXPECT_FALSE(grow_armed) << c.name;  // the file did grow
    EXPECT_EQ(r.status, kBadData) << c.name;
    EXPECT_EQ(r.err, "hgrvet-summary: " + out + ": changed while it was read (" + c.counts +
                         "): a run is still writing it; wait for that run to end and read it again (if none is, run "
                         "hgrvet again for this output)\n")
        << c.name;
    EXPECT_FALSE(fs::exists(csv)) << c.name;
    // The grown file, read again unchanged, is two whole years.
    const RunResult again = run({out});
    EXPECT_EQ(again.status, kOk) << c.name << again.err;
  }
}

// One output under two names is refused, whether the second is a symbolic
// link or a hard link: its years would count twice.
TEST(SummaryWhole, OneOutputUnderTwoNamesIsRefused) {
  const fs::path dir = test::scratch();
  const std::string a = (dir / "a.txt").string(), csv = (dir / "t.csv").string();
  test::spit(a, kHeader + test::output_years(1991, 1991));
  // Links where the system makes them (no symbolic links under wine).
  std::error_code no_hard, no_soft;
  fs::create_hard_link(a, dir / "hard.txt", no_hard);
  fs::create_symlink(a, dir / "soft.txt", no_soft);
  ASSERT_FALSE(no_hard && no_soft) << "no link of either kind could be made";
  for (const char* other : {"hard.txt", "soft.txt"}) {
    if ((no_hard && std::string(other) == "hard.txt") || (no_soft && std::string(other) == "soft.txt")) continue;
    const std::string b = (dir / other).string();
    const RunResult r = run({a, b, "--csv", csv});
    EXPECT_EQ(r.status, kBadData) << other;
    EXPECT_EQ(r.err, "hgrvet-summary: " + b + ": the same output file as " + a +
                         ", named twice; its years would be counted twice (name each output once)\n")
        << other;
    EXPECT_FALSE(fs::exists(csv)) << other;
  }
  if (no_hard) return;
  // Through a manifest too: two rows, one file.
  test::spit(dir / "in.txt", input_header(1991, 1991));
  test::spit(dir / "m.csv", "station,input,output\n1,in.txt,a.txt\n2,in.txt,hard.txt\n");
  const RunResult r = run({"--manifest", (dir / "m.csv").string(), "--csv", csv});
  EXPECT_EQ(r.err, "hgrvet-summary: " + (dir / "hard.txt").string() + ": the same output file as " + a +
                       ", named twice; its years would be counted twice (name each output once)\n");
}

// The summary's own files are never a file the manifest names: a row's
// input, its output or its coefficient file (named or the default beside the
// manifest), under any name; each is refused and no file changes.
TEST(SummaryWhole, ItsOwnFilesAreNoneTheManifestNames) {
  const fs::path dir = test::scratch();
  const std::string m = (dir / "m.csv").string();
  test::spit(dir / "daily.txt", input_header(1991, 1991));
  test::spit(dir / "COEFHGRV.DAT", "coefficients\r\n");
  test::spit(dir / "other.dat", "other coefficients\r\n");
  test::spit(dir / "st1.txt", kHeader + test::output_years(1991, 1991));
  test::spit(dir / "st2.txt", kHeader + test::output_years(1991, 1991));
  test::spit(m, "station,input,output,coef\n1,daily.txt,st1.txt,\n2,daily.txt,st2.txt,other.dat\n");
  std::error_code no_hard;
  fs::create_hard_link(dir / "daily.txt", dir / "daily-link.txt", no_hard);
  const auto d = [&](const char* name) { return (dir / name).string(); };
  struct Case {
    const char* option;
    std::string target;
    std::string what;
  };
  const std::vector<Case> cases = {
      {"--chart", d("daily.txt"), "the daily input of manifest row 1 " + d("daily.txt")},
      {"--chart", d("daily-link.txt"), "the daily input of manifest row 1 " + d("daily.txt")},
      {"--csv", d("COEFHGRV.DAT"), "the coefficient file of manifest row 1 " + d("COEFHGRV.DAT")},
      {"--csv", d("other.dat"), "the coefficient file of manifest row 2 " + d("other.dat")},
      {"--csv", d("st2.txt"), "the output file " + d("st2.txt")},
      {"--chart", m, "the manifest " + m},
  };
  for (const Case& c : cases) {
    if (no_hard && c.target == d("daily-link.txt")) continue;
    const std::string before = test::slurp(c.target);
    const std::vector<std::string> args = std::string(c.option) == "--csv"
                                              ? std::vector<std::string>{"--manifest", m, "--csv", c.target}
                                              : std::vector<std::string>{"--manifest", m, "--csv", d("t.csv"),
                                                                         "--chart", c.target};
    const RunResult r = run(args);
    EXPECT_EQ(r.status, kUsage) << c.target;
    EXPECT_EQ(r.err, "hgrvet-summary: " + std::string(c.option) + " " + c.target + " names the same file as " +
                         c.what + ", which the run reads; nothing was written: name another file for " + c.option +
                         " (see --help)\n");
    EXPECT_EQ(test::slurp(c.target), before) << c.target;
    EXPECT_FALSE(fs::exists(d("t.csv")));
  }
}

}  // namespace
}  // namespace hgrvet::tools::summary
