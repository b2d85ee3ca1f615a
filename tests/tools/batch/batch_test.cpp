// hgrvet-batch: the real hgrvet run for each row of a manifest: outputs moved
// into place only for runs that succeeded, the table, --rows and -j, and the
// manifests and command lines it refuses.
#include "tools/batch/batch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "runtime/platform_process.h"
#include "tools/support.h"

namespace hgrvet::tools::batch {
namespace {

namespace fs = std::filesystem;
using test::lines_of;

const std::string kExamples = std::string(HGRVET_SOURCE_DIR) + "/examples/";

// A folder with the bundled coefficient file, the example daily file, one
// that ends a day early and one whose second day is missing.
fs::path stations() {
  const fs::path dir = test::scratch();
  fs::copy_file(kExamples + "COEFHGRV.DAT", dir / "COEFHGRV.DAT");
  const std::string daily = test::slurp(kExamples + "daily.txt");
  test::spit(dir / "good.txt", daily);
  std::string short_file = daily.substr(0, daily.rfind("1992 12 31"));
  test::spit(dir / "short.txt", short_file);
  std::string gap = daily;
  const std::size_t day2 = gap.find("1991 1 2 2 ");
  gap.erase(day2, gap.find('\n', day2) + 1 - day2);
  test::spit(dir / "gap.txt", gap);
  fs::create_directory(dir / "out");
  return dir;
}

RunResult batch(const fs::path& manifest, std::vector<std::string> more = {}) {
  std::vector<std::string> a = {manifest.string(), "--hgrvet", HGRVET_EXE};
  a.insert(a.end(), more.begin(), more.end());
  return run(a);
}

// What hgrvet itself writes for the example, started on its own in `dir`
// with the answers in a file, for comparison.
std::string example_output(const fs::path& dir) {
  fs::create_directories(dir);
  fs::copy_file(kExamples + "COEFHGRV.DAT", dir / "COEFHGRV.DAT");
  fs::copy_file(kExamples + "daily.txt", dir / "daily.txt");
  test::spit(dir / "answers.txt", "1\ndaily.txt\nresult.txt\n");
  const platform::ChildRun run{HGRVET_EXE, dir.string(), (dir / "answers.txt").string(), (dir / "console.txt").string(),
                               (dir / "errors.txt").string()};
  platform::ChildId id = 0, ended = -1;
  int status = -1;
  std::string error;
  EXPECT_TRUE(platform::start_child(run, &id, &error)) << error;
  EXPECT_TRUE(platform::wait_child(&ended, &status));
  EXPECT_EQ(ended, id);
  EXPECT_EQ(status, 0) << test::slurp(dir / "errors.txt");
  return test::slurp(dir / "result.txt");
}

// Points the system's temporary folder (where the batch makes its working
// folders) at `dir` while it lives.
class TempFolderAt {
 public:
  explicit TempFolderAt(const fs::path& dir) {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.emplace_back(v != nullptr, v != nullptr ? v : "");
      set(name, dir.string().c_str());
    }
  }
  ~TempFolderAt() {
    for (std::size_t i = 0; i < std::size(kNames); ++i)
      if (saved_[i].first) set(kNames[i], saved_[i].second.c_str());
  }

 private:
  static void set(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
  }
  static constexpr const char* kNames[] = {"TMPDIR", "TMP", "TEMP"};
  std::vector<std::pair<bool, std::string>> saved_;
};

TEST(Batch, RunsEveryRowAndMovesOnlyGoodOutputs) {
  const fs::path dir = stations();
  const std::string expected = example_output(dir / "direct");
  test::spit(dir / "out" / "short.out", "an older result");
  test::spit(dir / "m.csv",
             "station,input,output\n"
             "1,good.txt,out/good.out\n"
             "1,short.txt,out/short.out\n"
             "1,gap.txt,out/gap.out\n"
             "1,nosuch.txt,out/nosuch.out\n");
  fs::create_directory(dir / "temp");
  RunResult r;
  {
    const TempFolderAt temp(dir / "temp");
    r = batch(dir / "m.csv", {"-j", "3"});
  }
  EXPECT_EQ(r.status, kBadData);
  // The working folders of the runs are gone, once the processes have ended.
  EXPECT_TRUE(fs::is_empty(dir / "temp"));
  const std::string base = (dir / "out").string() + "/";
  EXPECT_EQ(
      r.out,
      " Row  Line  Station  Status     Days  Output / first diagnostic line\n"
      "   1     2        1  done        731  " +
          base +
          "good.out\n"
          "   2     3        1  status 12   730  An endfile record was detected in a READ statement (unit= 1).\n"
          "   3     4        1  mismatch      1  The JULIAN DATES DO NOT MATCH,  i.e. calculated versus input data. "
          "Calculated:  YEAR = 1991  DAY =    2 Input Data:  YEAR = 1991  DAY =    3\n"
          "   4     5        1  not run       0  " +
          (dir / "nosuch.txt").string() +
          ": no such input file\n"
          "4 rows: 1 done, 3 failed\n");
  EXPECT_EQ(test::slurp(dir / "out" / "good.out"), expected);
  EXPECT_EQ(test::slurp(dir / "out" / "short.out"), "an older result");
  EXPECT_FALSE(fs::exists(dir / "out" / "gap.out"));
  EXPECT_FALSE(fs::exists(dir / "nosuch.txt"));  // hgrvet would have created it
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 2);
}

TEST(Batch, NamesWithBlanksAndAnEmptyStudyPeriod) {
  const fs::path dir = stations();
  const std::string expected = example_output(dir / "direct");
  fs::create_directory(dir / "my data");
  fs::copy_file(dir / "good.txt", dir / "my data" / "north valley's.txt");
  std::string empty = test::slurp(dir / "good.txt");
  empty.replace(empty.find("1991 1992"), 9, "1992 1991");
  test::spit(dir / "empty.txt", empty);
  // No shell between the manifest and hgrvet: blanks and quotes are just characters.
  test::spit(dir / "m.csv",
             "station,input,output\n"
             "1,\"my data/north valley's.txt\",\"my data/result, 1.txt\"\n"
             "1,empty.txt,out/empty.out\n");
  const RunResult r = batch(dir / "m.csv");
  EXPECT_EQ(r.status, kBadData);
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[1], "   1     2        1  done        731  " + (dir / "my data/result, 1.txt").string());
  EXPECT_EQ(lines[2], "   2     3        1  no days       0  no daily line written (is the study period empty?)");
  EXPECT_EQ(test::slurp(dir / "my data" / "result, 1.txt"), expected);
  EXPECT_FALSE(fs::exists(dir / "out" / "empty.out"));
}

TEST(Batch, RowsSliceAndCoefficientColumn) {
  const fs::path dir = stations();
  fs::create_directory(dir / "coef");
  fs::copy_file(dir / "COEFHGRV.DAT", dir / "coef" / "other.dat");
  fs::remove(dir / "COEFHGRV.DAT");
  test::spit(dir / "m.csv",
             "input,station,output,coef\n"
             "good.txt,1,out/a.out,coef/other.dat\n"
             "good.txt,3,out/b.out,coef/other.dat\n"
             "good.txt,2,out/c.out,\n");
  const RunResult r = batch(dir / "m.csv", {"--rows", "2-2", "-j", "1"});
  EXPECT_EQ(r.status, kOk) << r.out << r.err;
  EXPECT_EQ(lines_of(r.out).back(), "1 row of 3: 1 done, 0 failed");
  EXPECT_TRUE(fs::exists(dir / "out" / "b.out"));
  EXPECT_FALSE(fs::exists(dir / "out" / "a.out"));
  // Station 3's ETrs row (line 8 of the coefficient file) heads the output in
  // (12F6.3): each value in six columns, so a blank before each.
  EXPECT_EQ(lines_of(test::slurp(dir / "out" / "b.out"))[1],
            " 0.984 1.048 1.058 1.166 1.167 1.247 1.260 1.245 1.233 1.161 1.132 1.084");
  // Row 3 takes COEFHGRV.DAT beside the manifest, which is not there.
  const RunResult c = batch(dir / "m.csv", {"--rows", "3-"});
  EXPECT_EQ(c.status, kBadData);
  EXPECT_NE(c.out.find("not run       0  " + (dir / "COEFHGRV.DAT").string() + ": no such coefficient file"),
            std::string::npos)
      << c.out;
  const RunResult none = batch(dir / "m.csv", {"--rows", "7-9"});
  EXPECT_EQ(none.status, kOk);
  EXPECT_EQ(lines_of(none.out).back(), "0 rows of 3: 0 done, 0 failed");
}

// The manifest's rows from its text: numbered from the first row after the
// header, each with the line an editor shows (comment and blank lines
// counted), relative names taken from the manifest's folder, an absolute one
// as it stands, and COEFHGRV.DAT beside the manifest when the coef cell is
// empty or the column is missing.
TEST(Batch, ManifestRowsFromItsText) {
  const fs::path base = fs::path("jobs") / "spring";
  const std::string name = (base / "m.csv").string();
  const fs::path abs = fs::absolute("data") / "d2.txt";
  const std::string text = "# two stations\r\nStation;Input;Output;Coef\r\n1;\"my daily.txt\";out/one.txt;\r\n\r\n15;" +
                           abs.string() + ";out/fifteen.txt;c/COEF.DAT\r\n";
  const std::vector<ManifestRow> rows = read_manifest(text, name);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].number, 1);
  EXPECT_EQ(rows[0].line, 3);
  EXPECT_EQ(rows[0].station, "1");
  EXPECT_EQ(rows[0].input, base / "my daily.txt");
  EXPECT_EQ(rows[0].output, base / "out/one.txt");
  EXPECT_EQ(rows[0].coef, base / "COEFHGRV.DAT");
  EXPECT_EQ(rows[1].number, 2);
  EXPECT_EQ(rows[1].line, 5);
  EXPECT_EQ(rows[1].input, abs);
  EXPECT_EQ(rows[1].coef, base / "c/COEF.DAT");
  const std::vector<ManifestRow> plain = read_manifest("station,input,output\n3,a.txt,b.txt\n", name);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].coef, base / "COEFHGRV.DAT");
}

TEST(Batch, RefusedManifestsAndCommandLines) {
  const fs::path dir = test::scratch();
  const std::string m = (dir / "m.csv").string();
  const std::vector<std::pair<std::string, std::string>> manifests = {
      {"station,input\n1,a.txt\n", m + ":1:1: missing column output (the header names station, input, output and "
                                       "optionally coef)"},
      {"station,input,output\n16,a.txt,b.txt\n", m + ":2:1: station \"16\" is not a station number 1..15"},
      {"station,input,output\n1,a.txt,b.txt\n2,c.txt,./b.txt\n",
       m + ":3:3: output ./b.txt is also the output of line 2"},
      {"station,input,output\n1,,b.txt\n", m + ":2:2: empty input cell"},
  };
  for (const auto& [text, err] : manifests) {
    test::spit(m, text);
    const RunResult r = batch(m);
    EXPECT_EQ(r.status, kBadData) << text;
    EXPECT_EQ(r.err, "hgrvet-batch: " + err + "\n") << text;
  }
  const std::vector<std::pair<std::vector<std::string>, std::string>> usage = {
      {{"--rows", "5-2"}, "--rows 5-2: the last row is before the first"},
      {{"--rows", "x"}, "--rows x: give row numbers A-B, counting from 1"},
      {{"-j", "0"}, "--jobs 0: give a whole number 1..1024"},
  };
  for (const auto& [more, err] : usage) {
    const RunResult r = batch(m, more);
    EXPECT_EQ(r.status, kUsage);
    EXPECT_EQ(r.err, "hgrvet-batch: " + err + " (see --help)\n");
  }
  const RunResult nohgrvet = run({m, "--hgrvet", (dir / "none").string()});
  EXPECT_EQ(nohgrvet.status, kBadData);
  EXPECT_EQ(nohgrvet.err, "hgrvet-batch: " + (dir / "none").string() +
                              ": hgrvet's executable is not there (name it with --hgrvet PATH)\n");
}

}  // namespace
}  // namespace hgrvet::tools::batch
