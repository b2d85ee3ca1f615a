// hgrvet-batch: the real hgrvet run for each row of a manifest: outputs moved
// into place only for runs that succeeded, the table, --rows and -j, and the
// manifests and command lines it refuses.
#include "tools/batch/batch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <map>
#include <thread>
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
  explicit TempFolderAt(const fs::path& dir) : env_({{"TMPDIR", dir.string()}, {"TMP", dir.string()}, {"TEMP", dir.string()}}) {}

 private:
  test::ScopedEnvironment env_;
};

// A program that cannot be started is told in the system's own words, with
// the call and its number, not as a bare error number.
TEST(Batch, AProgramThatCannotStartIsToldInTheSystemsWords) {
  const fs::path dir = test::scratch();
  test::spit(dir / "in.txt", "");
  const platform::ChildRun run{(dir / "no such folder" / "hgrvet").string(), dir.string(), (dir / "in.txt").string(),
                               (dir / "out.txt").string(), (dir / "err.txt").string()};
  platform::ChildId id = 0;
  std::string error;
  // On POSIX the start itself succeeds and the child reports; on Windows the
  // system refuses the start.
  if (!platform::start_child(run, &id, &error)) {
    EXPECT_EQ(error.find("failed, error"), std::string::npos) << error;
    EXPECT_NE(error.find(" (CreateProcess, error "), std::string::npos) << error;
    EXPECT_NE(error.rfind(" (CreateProcess", std::string::npos), 0u) << error;  // words come first
  } else {
    platform::ChildId ended = -1;
    int status = 0;
    EXPECT_TRUE(platform::wait_child(&ended, &status));
    EXPECT_NE(status, 0);
  }
}

// A shell script `name` in `dir` holding `body`, with an empty input file.
// Written before any child starts: a child started while a script is open for
// writing would keep it open, and the script could not be run.
void write_script(const fs::path& dir, const std::string& name, const std::string& body) {
  test::spit(dir / name, "#!/bin/sh\n" + body);
  fs::permissions(dir / name, fs::perms::owner_all);
  test::spit(dir / (name + ".in"), "");
}

// The script's run in `dir` (its streams in NAME.out and NAME.err), started
// and waited for by the calling thread alone: its exit status, -1 when it
// could not be.
int run_script(const fs::path& dir, const std::string& name) {
  const platform::ChildRun run{(dir / name).string(), dir.string(), (dir / (name + ".in")).string(),
                               (dir / (name + ".out")).string(), (dir / (name + ".err")).string()};
  platform::ChildId id = 0;
  std::string error;
  int status = -1;
  double cpu = -1;
  if (!platform::start_child(run, &id, &error) || !platform::wait_for_child(id, &status, &cpu)) return -1;
  EXPECT_GE(cpu, 0.0);
  // Collected: waiting for it again finds no such child.
  int again = -1;
  EXPECT_FALSE(platform::wait_for_child(id, &again, &cpu));
  return status;
}

// Worker threads start children and each waits for its own: every thread
// gets its own child's exit status, whichever ends first, and a child that is
// no longer running (or never was) is not waited for.
TEST(Batch, EachWorkerWaitsForItsOwnChild) {
#ifdef _WIN32
  GTEST_SKIP() << "the children are shell scripts";
#endif
  const fs::path dir = test::scratch();
  constexpr int kWorkers = 6;
  std::vector<int> status(kWorkers, -2);
  std::vector<std::thread> workers;
  // The later workers' children end first.
  for (int w = 0; w < kWorkers; ++w)
    write_script(dir, "exit" + std::to_string(w),
                 "sleep 0." + std::to_string(kWorkers - w) + "\nexit " + std::to_string(10 + w) + "\n");
  for (int w = 0; w < kWorkers; ++w) {
    workers.push_back(platform::worker_thread(
        [&, w] { status[static_cast<std::size_t>(w)] = run_script(dir, "exit" + std::to_string(w)); }));
  }
  for (std::thread& t : workers) t.join();
  for (int w = 0; w < kWorkers; ++w) EXPECT_EQ(status[static_cast<std::size_t>(w)], 10 + w) << "worker " << w;
}

// A worker thread holds back the requests to stop so that they reach the
// thread that polls them; the children it starts do not: stop_children ends
// a child a worker started and waits for.
TEST(Batch, AWorkersChildIsEndedByARequestToStop) {
#ifdef _WIN32
  GTEST_SKIP() << "the child is a shell script";
#endif
  const fs::path dir = test::scratch();
  int status = -2;
  const auto t0 = std::chrono::steady_clock::now();
  write_script(dir, "holds", "echo started > started.txt\nexec sleep 30\n");
  std::thread worker = platform::worker_thread([&] { status = run_script(dir, "holds"); });
  for (int i = 0; i < 500 && !fs::exists(dir / "started.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the shell has become sleep
  platform::stop_children();
  worker.join();
  EXPECT_EQ(status, 128 + 15);  // SIGTERM
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
}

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
          ": no such input file: correct the row's input cell\n"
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
  EXPECT_NE(c.out.find("not run       0  " + (dir / "COEFHGRV.DAT").string() + ": no such coefficient file: correct the row's coef cell"),
            std::string::npos)
      << c.out;
  // Rows beyond the manifest are refused before any row runs: a range that
  // names rows the manifest does not have was meant for another manifest.
  for (const char* rows : {"7-9", "2-4", "4-", "999"}) {
    const RunResult beyond = batch(dir / "m.csv", {"--rows", rows});
    EXPECT_EQ(beyond.status, kUsage) << rows;
    EXPECT_EQ(beyond.err, "hgrvet-batch: --rows " + std::string(rows) +
                              ": the manifest has 3 rows; give rows within 1-3 (see --help)\n");
  }
}

// Names that differ only in the case of their letters are one file where the
// system folds case (Windows): a manifest whose output is another row's output,
// a row's input or its coefficient file in another case is refused there
// before any row runs, and every file is left as it was; where case is not
// folded the names are other files and every row is done.
TEST(Batch, OutputsThatDifferOnlyInCase) {
  const bool folds = platform::file_names_ignore_case();
  const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
  struct Row {
    const char* what;
    std::string manifest;
    std::string error;  // after "m.csv:", where case folds
  };
  const std::vector<Row> rows = {
      {"two outputs", "station,input,output\n1,good.txt,results" + sep + "Dup.txt\n1,good.txt,RESULTS" + sep + "DUP.TXT\n",
       "3:3: output RESULTS" + sep + "DUP.TXT names the same file as the output of line 2, results" + sep + "Dup.txt"},
      {"two outputs, letters outside ASCII",
       "station,input,output\n1,good.txt,results" + sep + "M\u00fcller.txt\n1,good.txt,RESULTS" + sep + "M\u00dcLLER.TXT\n",
       "3:3: output RESULTS" + sep + "M\u00dcLLER.TXT names the same file as the output of line 2, results" + sep +
           "M\u00fcller.txt"},
      {"an output and a row's input", "station,input,output\n1,good.txt,out.txt\n1,good.txt,GOOD.TXT\n",
       "3:3: output GOOD.TXT names the same file as the input of line 2, good.txt, which the run reads"},
      {"an output and the coefficient file",
       "station,input,output,coef\n1,good.txt,coefhgrv.dat,COEFHGRV.DAT\n",
       "2:3: output coefhgrv.dat names the same file as the coefficient file of line 2, COEFHGRV.DAT, which the run "
       "reads"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path dir = stations();
    fs::create_directory(dir / "results");
    if (!folds) fs::create_directory(dir / "RESULTS");
    test::spit(dir / "m.csv", row.manifest);
    std::map<std::string, std::string> before;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) before[e.path().string()] = test::slurp(e.path());
    const RunResult r = batch(dir / "m.csv", {"-j", "1"});
    if (folds) {
      EXPECT_EQ(r.status, kBadData);
      EXPECT_EQ(r.err, "hgrvet-batch: " + (dir / "m.csv").string() + ":" + row.error +
                           "; nothing was written: name another file for the output\n");
      std::map<std::string, std::string> after;
      for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) after[e.path().string()] = test::slurp(e.path());
      EXPECT_EQ(after, before);
    } else {
      EXPECT_EQ(r.status, kOk) << r.out << r.err;
      EXPECT_NE(r.out.find(" done, 0 failed"), std::string::npos) << r.out;
    }
  }
}

TEST(Batch, RefusedManifestsAndCommandLines) {
  const fs::path dir = test::scratch();
  const std::string m = (dir / "m.csv").string();
  const std::vector<std::pair<std::string, std::string>> manifests = {
      {"station,input\n1,a.txt\n", m + ":1:1: missing column output (the header names station, input, output and "
                                       "optionally coef): add the column to the header row"},
      {"station,input,output\n16,a.txt,b.txt\n",
       m + ":2:1: station \"16\" is not a station number 1..15: correct the cell to the coefficient block of the "
           "row's station"},
      {"station,input,output\n1,a.txt,b.txt\n2,c.txt,./b.txt\n",
       m + ":3:3: output ./b.txt names the same file as the output of line 2, b.txt; nothing was written: name "
           "another file for the output"},
      {"station,input,output\n1,,b.txt\n", m + ":2:2: empty input cell: fill in the row's input"},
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
  // The manifest's folder holds its relative names and its state folder, so
  // standard input is no manifest.
  const RunResult piped = run({"-", "--hgrvet", HGRVET_EXE});
  EXPECT_EQ(piped.status, kUsage);
  EXPECT_EQ(piped.err,
            "hgrvet-batch: the manifest is read from a file, not standard input (-): its relative names and "
            "its state folder are taken from its folder (see --help)\n");
  const RunResult nohgrvet = run({m, "--hgrvet", (dir / "none").string()});
  EXPECT_EQ(nohgrvet.status, kBadData);
  EXPECT_EQ(nohgrvet.err, "hgrvet-batch: " + (dir / "none").string() +
                              ": hgrvet's executable is not there (name it with --hgrvet PATH)\n");
}

// The batch's file work goes through the platform tables: a fault in any of
// them is the row's (or the batch's) own message, no output is changed and
// nothing is left in the temporary folder.
bool make_folder_fails(const char*, platform::SysError* e) {
  e->text = "Injected fault";
  return false;
}
bool create_fails(const char*, std::uint32_t, platform::Handle*, platform::SysError* e) {
  e->text = "Injected fault";
  return false;
}
// The running test's own temporary folder: tests of this file run at once
// under CTest, and each looks at what its batch left there.
fs::path batch_temp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return test::scratch_root() / (std::string("batch_temp_") + info->test_suite_name() + "_" + info->name());
}
bool temp_folder_here(std::string* path, platform::SysError*) {
  *path = batch_temp().string();
  return true;
}
// An empty temporary folder of the scratch area, made the batch's (and the
// stations' manifest of one row to out/a.txt); the folder's name.
fs::path empty_temp_folder(const fs::path& dir) {
  const fs::path temp = batch_temp();
  fs::remove_all(temp);
  fs::create_directories(temp);
  test::spit(dir / "m.csv", "station,input,output\n1,good.txt,out/a.txt\n");
  platform::folder_ops().temp_folder = temp_folder_here;
  return temp;
}
// The batch makes its folders in this order: the manifest's state folder, the
// working folder (another name tried when one fails), then one folder a row.
// fail_make(n, true) refuses the n-th folder and every later one. The state
// folder is made readable by others (make_shared), the others the owner's
// alone (make): one count over both.
int g_makes = 0, g_fail_at = 0;
bool g_fail_later = false;
bool nth_fails() {
  ++g_makes;
  return g_makes == g_fail_at || (g_fail_later && g_makes > g_fail_at);
}
bool nth_make_fails(const char* name, platform::SysError* e) {
  return nth_fails() ? make_folder_fails(name, e) : platform::system_folder_ops().make(name, e);
}
bool nth_make_shared_fails(const char* name, platform::SysError* e) {
  return nth_fails() ? make_folder_fails(name, e) : platform::system_folder_ops().make_shared(name, e);
}
void fail_make(int n, bool later = false) {
  g_makes = 0;
  g_fail_at = n;
  g_fail_later = later;
  platform::folder_ops().make = nth_make_fails;
  platform::folder_ops().make_shared = nth_make_shared_fails;
}
// A new file refused, but for the files of the manifest's state folder.
bool create_fails_but_state(const char* name, std::uint32_t mode, platform::Handle* h, platform::SysError* e) {
  if (std::string(name).find(".hgrvet-batch") != std::string::npos)
    return platform::system_file_ops().create_new(name, mode, h, e);
  return create_fails(name, mode, h, e);
}

TEST(Batch, FaultsOfItsFileWorkChangeNoOutput) {
  struct Case {
    const char* what;
    void (*inject)();
    int status;
    std::string first_error, row_diagnostic;  // the row's, after the folder name (empty: the batch's)
  };
  const std::vector<Case> cases = {
      {"the state folder", [] { fail_make(1); }, kBadData, "m.csv.hgrvet-batch: cannot make the manifest's state folder: Injected fault", ""},
      {"the working folder", [] { fail_make(2, true); }, kBadData, "cannot make a working folder in ", ""},
      {"a row's folder", [] { fail_make(3); }, kBadData, "", "cannot prepare the working folder: "},
      {"a row's files", [] { platform::file_ops().create_new = create_fails_but_state; }, kBadData, "",
       "COEFHGRV.DAT: cannot make: Injected fault"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = stations();
    const fs::path temp = empty_temp_folder(dir);
    test::spit(dir / "out" / "a.txt", "old a\n");
    c.inject();
    const RunResult r = batch(dir / "m.csv");
    platform::folder_ops() = platform::system_folder_ops();
    platform::file_ops() = platform::system_file_ops();
    EXPECT_EQ(r.status, c.status);
    if (c.row_diagnostic.empty()) {
      EXPECT_EQ(r.err.rfind("hgrvet-batch: ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.first_error), std::string::npos) << r.err;
    } else {
      const std::vector<std::string> table = lines_of(r.out);
      ASSERT_EQ(table.size(), 3u) << r.out;
      EXPECT_NE(table[1].find("not run"), std::string::npos) << table[1];
      EXPECT_NE(table[1].find(c.row_diagnostic), std::string::npos) << table[1];
    }
    EXPECT_EQ(test::slurp(dir / "out" / "a.txt"), "old a\n");
    EXPECT_TRUE(fs::is_empty(temp)) << "the working folder is left";
    EXPECT_FALSE(fs::exists(dir / "m.csv.hgrvet-batch" / "row-1.lock")) << "the row's lock is left";
  }
}

// A row that the system, not its data, stopped says what happened and the
// mend: a temporary folder that takes no more (hgrvet then writes neither its
// output nor its diagnostic: told by the working folder refusing 64 KiB, the
// refusal injected here through the platform's table) and the open-file limit
// (hgrvet's own words for it). A stand-in for hgrvet fails as hgrvet does.
bool room_refused(const char* name, std::uint32_t mode, platform::Handle* h, platform::SysError* e) {
  if (std::string(name).find("room.txt") == std::string::npos)
    return platform::system_file_ops().create_new(name, mode, h, e);
  e->call = "open";
  e->text = "No space left on device";
  return false;
}
TEST(Batch, ASystemConditionIsNamedWithItsMend) {
#ifdef _WIN32
  GTEST_SKIP() << "the stand-ins for hgrvet are shell scripts";
#endif
  struct Case {
    const char* what;
    std::string script;
    bool refuse_room;
    std::string diagnostic;  // after the table's columns; TEMP for the temporary folder
  };
  const std::string room = "; the temporary folder TEMP holds each row's files: free space in it, or set TMPDIR to a "
                           "folder with room";
  const std::vector<Case> cases = {
      {"a full temporary folder", "exit 12\n", true,
       "no diagnostic written, and the working folder takes no more: ROOM: cannot make: No space left on device" +
           room},
      {"hgrvet's own words for a full folder", "echo 'No space left on device (write, errno=28, unit=15).' >&2\nexit 12\n",
       false, "No space left on device (write, errno=28, unit=15)." + room},
      {"the open-file limit", "echo 'Too many open files (open, errno=24, unit=15).' >&2\nexit 12\n", false,
       "Too many open files (open, errno=24, unit=15).; hgrvet holds six files at once: raise the open-file limit "
       "(ulimit -n 64)"},
      {"a failure of its own, silent, with room", "exit 12\n", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = stations();
    const fs::path temp = empty_temp_folder(dir);
    test::spit(dir / "stand-in", "#!/bin/sh\n" + c.script);
    fs::permissions(dir / "stand-in", fs::perms::owner_all);
    if (c.refuse_room) platform::file_ops().create_new = room_refused;
    const RunResult r = run({(dir / "m.csv").string(), "--hgrvet", (dir / "stand-in").string()});
    platform::folder_ops() = platform::system_folder_ops();
    platform::file_ops() = platform::system_file_ops();
    EXPECT_EQ(r.status, kBadData);
    const std::vector<std::string> table = lines_of(r.out);
    ASSERT_EQ(table.size(), 3u) << r.out;
    std::string expected = c.diagnostic;
    for (const auto& [mark, name] : {std::pair<std::string, std::string>{"TEMP", temp.string()}}) {
      const std::size_t at = expected.find(mark);
      if (at != std::string::npos) expected.replace(at, mark.size(), name);
    }
    const std::size_t room_at = expected.find("ROOM");
    const std::size_t cut = table[1].find("status 12");
    ASSERT_NE(cut, std::string::npos) << table[1];
    std::string said = table[1].substr(cut + 17);
    if (room_at != std::string::npos) {
      // The probe's name: the row's working folder, made afresh in TEMP.
      const std::string head = temp.string() + "/hgrvet-batch-";
      ASSERT_EQ(said.compare(room_at, head.size(), head), 0) << said;
      const std::size_t end = said.find("/row-1/room.txt", room_at);
      ASSERT_NE(end, std::string::npos) << said;
      said.replace(room_at, end + 15 - room_at, "ROOM");
    }
    EXPECT_EQ(said, expected) << table[1];
    EXPECT_TRUE(fs::is_empty(temp)) << "the working folder is left";
  }
}

}  // namespace
}  // namespace hgrvet::tools::batch

namespace hgrvet::tools::batch {
namespace {

// Each row's output is moved as soon as the row is done, before the table is
// written: when standard output then fails, the message names what is already
// in place instead of claiming that nothing changed; with no row done it
// still says that no file was changed.
TEST(Batch, AFailingStandardOutputIsReportedTruly) {
  const fs::path dir = stations();
  test::spit(dir / "m.csv", "station,input,output\n1,good.txt,out/a.out\n1,good.txt,out/b.out\n1,short.txt,out/c.out\n");
  const auto no_stdout = [](const std::string&) { return false; };
  const RunResult r = run({(dir / "m.csv").string(), "--hgrvet", HGRVET_EXE, "-j", "2"}, no_stdout);
  EXPECT_EQ(r.status, kBadData);
  EXPECT_EQ(r.err,
            "hgrvet-batch: cannot write standard output; the outputs of the 2 rows done had already been moved into "
            "place (--status lists them), and no other file was changed\n");
  EXPECT_TRUE(fs::exists(dir / "out" / "a.out"));
  EXPECT_TRUE(fs::exists(dir / "out" / "b.out"));
  EXPECT_FALSE(fs::exists(dir / "out" / "c.out"));
  // Nothing left to do: no row moved, and the message says so.
  const RunResult again =
      run({(dir / "m.csv").string(), "--hgrvet", HGRVET_EXE, "--only-missing", "--rows", "1-2"}, no_stdout);
  EXPECT_EQ(again.status, kBadData);
  EXPECT_EQ(again.err, "hgrvet-batch: cannot write standard output, so no file was changed\n");
}

}  // namespace
}  // namespace hgrvet::tools::batch

namespace hgrvet::tools::batch {
namespace {

// What would make a row's work be thrown away is found before any row runs:
// an output folder that is not there (or not a folder), an output in the
// manifest's state folder, a control byte in a cell. Nothing is run, nothing
// written, and the message names the place, the count and what to do.
TEST(Batch, CheckedBeforeAnyRowRuns) {
  struct Case {
    const char* what;
    std::string manifest;
    std::string error;  // after "hgrvet-batch: DIR/m.csv:"
  };
  // DIR/NAME stands for the full name of the folder NAME, replaced below.
  const std::vector<Case> cases = {
      {"missing folders", "station,input,output\n1,good.txt,out/a.out\n1,good.txt,gone/b.out\n1,good.txt,gone/c.out\n"
                          "1,good.txt,gone2/d.out\n",
       "3:3: output gone/b.out: its folder DIR/gone does not exist; make it before the run (mkdir -p) (3 rows' "
       "outputs in 2 folders cannot be written); no row was run"},
      {"a file for a folder", "station,input,output\n1,good.txt,good.txt/a.out\n",
       "2:3: output good.txt/a.out: its folder DIR/good.txt is not a folder; name an output in a folder; no row was run"},
      {"the state folder", "station,input,output\n1,good.txt,m.csv.hgrvet-batch/row-1.lock\n",
       "2:3: output m.csv.hgrvet-batch/row-1.lock: lies in the manifest's state folder DIR/m.csv.hgrvet-batch, "
       "which holds the rows' locks and records; name an output outside it; no row was run"},
      {"a NUL in a cell", std::string("station,input,output\n1,good.txt,out\0.txt\n", 37),
       "2:3: the output cell holds the control byte 0x00 after \"out\"; remove it from the cell (a file name here "
       "holds none)"},
      {"a tab in a quoted cell", "station,input,output\n1,\"go\tod.txt\",out/a.out\n",
       "2:2: the input cell holds the control byte 0x09 after \"go\"; remove it from the cell (a file name here "
       "holds none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = stations();
    fs::create_directory(dir / "m.csv.hgrvet-batch");
    test::spit(dir / "m.csv", c.manifest);
    std::string error = c.error;
    if (const std::size_t at = error.find("DIR/"); at != std::string::npos) {
      const std::size_t end = error.find_first_of(" ,", at);
      error.replace(at, end - at, kit::resolved_name((dir / error.substr(at + 4, end - at - 4)).string()));
    }
    for (const std::vector<std::string>& more : {std::vector<std::string>{"-j", "2"}, {"--sbatch", "2"}}) {
      const RunResult r = batch(dir / "m.csv", more);
      EXPECT_EQ(r.status, kBadData) << more[0];
      EXPECT_EQ(r.err, "hgrvet-batch: " + (dir / "m.csv").string() + ":" + error + "\n") << more[0];
      EXPECT_EQ(r.out, "") << more[0];
    }
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    EXPECT_TRUE(fs::is_empty(dir / "m.csv.hgrvet-batch"));
    EXPECT_FALSE(fs::exists(dir / "out.txt") || fs::exists(dir / "out"/"a.out"));
  }
}

}  // namespace
}  // namespace hgrvet::tools::batch
