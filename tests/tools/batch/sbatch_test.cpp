// hgrvet-batch --sbatch N: the job script of a Slurm array, word by word, and
// the shell words it quotes.
#include "tools/batch/sbatch.h"

#include <gtest/gtest.h>

#include "runtime/platform_process.h"
#include "tools/support.h"
#include "tools/batch/batch.h"

namespace hgrvet::tools::batch {
namespace {

namespace fs = std::filesystem;

TEST(Sbatch, ShellWords) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/data/m.csv", "/data/m.csv"},
      {"my data/m.csv", "'my data/m.csv'"},
      {"north valley's.csv", "'north valley'\\''s.csv'"},
      {"$HOME/x", "'$HOME/x'"},
      {"", "''"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(shell_word(in), out) << in;
}

// A job of the programs in /opt/hgrvet/bin, 4 processors a task, the state
// folder beside the manifest.
ArrayJob job_of(int tasks, int rows, const std::string& manifest, const std::string& id) {
  ArrayJob job;
  job.tasks = tasks;
  job.cpus = 4;
  job.rows = rows;
  job.batch_program = "/opt/hgrvet/bin/hgrvet-batch";
  job.manifest = manifest;
  job.hgrvet = "/opt/hgrvet/bin/hgrvet";
  job.state_folder = manifest + ".hgrvet-batch";
  job.manifest_id = id;
  return job;
}

TEST(Sbatch, ScriptOfAnArray) {
  ArrayJob job = job_of(7, 300, "/data/stations.csv", "300:0123456789abcdef");
  EXPECT_EQ(sbatch_script(job),
            "#!/bin/sh\n"
            "# hgrvet-batch, a Slurm job array: 300 rows of /data/stations.csv in 7 tasks of 43 or 42 rows each.\n"
            "# Submit it with: hgrvet-batch --sbatch 7 MANIFEST | sbatch\n"
            "# Each task's table and errors: slurm-JOB_TASK.out and .err in /data/stations.csv.hgrvet-batch\n"
            "# Each task runs the rows of its slice that are not done yet (--only-missing), so a task\n"
            "# that Slurm requeues, or the script submitted again, does no finished row twice.\n"
            "# Each task refuses to run when the manifest is no longer the one of 300 rows this script was\n"
            "# printed for (--manifest-id), or its array is not the script's 0-6 (--tasks): print the script\n"
            "# again after changing either.\n"
            "#SBATCH --job-name=hgrvet-stations\n"
            "#SBATCH --array=0-6\n"
            "#SBATCH --ntasks=1\n"
            "#SBATCH --cpus-per-task=4\n"
            "#SBATCH --output=/data/stations.csv.hgrvet-batch/slurm-%A_%a.out\n"
            "#SBATCH --error=/data/stations.csv.hgrvet-batch/slurm-%A_%a.err\n"
            "# What a real cluster asks for: remove one # from each line it needs and give its value.\n"
            "##SBATCH --partition=PARTITION\n"
            "##SBATCH --time=HOURS:MINUTES:00\n"
            "##SBATCH --account=ACCOUNT\n"
            "##SBATCH --mem-per-cpu=MEGABYTES\n"
            "# Exit status 3 (every row done but for rows another run holds, which that run answers for) ends\n"
            "# the task as done; a request to stop goes to hgrvet-batch, which the shell waits for.\n"
            "trap : TERM INT HUP\n"
            "trap '[ $? -ne 3 ] || exit 0' EXIT\n"
            "/opt/hgrvet/bin/hgrvet-batch /data/stations.csv --rows auto --tasks 0-6 -j "
            "\"${SLURM_CPUS_PER_TASK:-4}\" --hgrvet /opt/hgrvet/bin/hgrvet --manifest-id 300:0123456789abcdef "
            "--only-missing\n");
  // A folder with a blank: quoted for sbatch and for the shell; even slices.
  job.tasks = 3;
  job.rows = 6;
  job.manifest = "/my data/m.csv";
  job.state_folder = "/my data/m.csv.hgrvet-batch";
  job.at_once = 2;
  job.manifest_id = "6:00000000000000ff";
  const std::vector<std::string> lines = test::lines_of(sbatch_script(job));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[1], "# hgrvet-batch, a Slurm job array: 6 rows of /my data/m.csv in 3 tasks of 2 rows each.");
  EXPECT_EQ(lines[10], "#SBATCH --array=0-2%2");
  // One row a task: "1 row each".
  job.tasks = 6;
  EXPECT_EQ(test::lines_of(sbatch_script(job))[1],
            "# hgrvet-batch, a Slurm job array: 6 rows of /my data/m.csv in 6 tasks of 1 row each.");
  job.tasks = 3;
  EXPECT_EQ(lines[13], "#SBATCH --output=\"/my data/m.csv.hgrvet-batch/slurm-%A_%a.out\"");
  EXPECT_EQ(lines[24],
            "/opt/hgrvet/bin/hgrvet-batch '/my data/m.csv' --rows auto --tasks 0-2 -j \"${SLURM_CPUS_PER_TASK:-4}\" "
            "--hgrvet /opt/hgrvet/bin/hgrvet --manifest-id 6:00000000000000ff --only-missing");
  // --retries goes into every task's command, and the script says what it does.
  job.retries = 3;
  const std::vector<std::string> retrying = test::lines_of(sbatch_script(job));
  ASSERT_EQ(retrying.size(), 26u);
  EXPECT_EQ(retrying[9], "# A row whose hgrvet dies by a signal (killed, out of memory) is run again, up to 3 times "
                         "(--retries).");
  EXPECT_EQ(retrying[25], lines[24] + " --retries 3");
  // Inputs of other sizes: the cut by bytes goes into the command and is
  // said in the script. 33 bytes over 2 tasks: the 30-byte row alone, then
  // the three of 1 (by count: rows 1-2 and 3-4).
  ArrayJob uneven = job_of(2, 4, "/data/m.csv", "4:00000000000000aa");
  uneven.work = {30, 1, 1, 1};
  const std::vector<std::string> cut = test::lines_of(sbatch_script(uneven));
  ASSERT_EQ(cut.size(), 26u);
  EXPECT_EQ(cut[1], "# hgrvet-batch, a Slurm job array: 4 rows of /data/m.csv in 2 tasks of 1 to 3 rows each, cut so "
                    "that each has about the same input bytes.");
  EXPECT_EQ(cut[9], "# The slices are the ones cut when the script was printed (--slices: each task's first row).");
  EXPECT_EQ(cut[25], "/opt/hgrvet/bin/hgrvet-batch /data/m.csv --rows auto --tasks 0-1 -j "
                     "\"${SLURM_CPUS_PER_TASK:-4}\" --hgrvet /opt/hgrvet/bin/hgrvet --slices 1,2 --manifest-id "
                     "4:00000000000000aa --only-missing");
  // Inputs of one size: the cut by count, and no --slices.
  uneven.work = {7, 7, 7, 7};
  const std::string even = sbatch_script(uneven);
  EXPECT_EQ(even.find("--slices"), std::string::npos) << even;
  EXPECT_NE(even.find("in 2 tasks of 2 rows each.\n"), std::string::npos) << even;
}

// A byte that would end a line of the script, or a word of an #SBATCH line, is
// refused wherever a name carries it: the script never holds a command the
// user did not write. Line feeds inside a shell word stay quoted.
TEST(Sbatch, NamesThatCannotBeHeldSafely) {
  ArrayJob job;
  job.rows = 4;
  job.batch_program = "/opt/hgrvet-batch";
  job.manifest = "/data/m.csv";
  job.hgrvet = "/opt/hgrvet";
  job.state_folder = "/data/m.csv.hgrvet-batch";
  struct Case {
    std::string ArrayJob::*name;
    std::string value, error;
  };
  const std::vector<Case> cases = {
      {&ArrayJob::manifest, "/data/x\ntouch /tmp/owned\n.csv", "the manifest's name holds the byte 0x0A"},
      {&ArrayJob::hgrvet, std::string("/opt/hg\0rvet", 12), "hgrvet's name holds the byte 0x00"},
      {&ArrayJob::batch_program, "/opt/\x7f", "hgrvet-batch's name holds the byte 0x7F"},
      {&ArrayJob::state_folder, "/data/50%/m.csv.hgrvet-batch", "the state folder's name /data/50%/m.csv.hgrvet-batch "
                                                                  "holds the byte '%'"},
      {&ArrayJob::state_folder, "/data/\"q\"/m.csv.hgrvet-batch", "holds the byte '\"'"},
  };
  for (const Case& c : cases) {
    ArrayJob j = job;
    j.*c.name = c.value;
    try {
      (void)sbatch_script(j);
      ADD_FAILURE() << c.value << " was written into the script";
    } catch (const kit::Failure& f) {
      EXPECT_NE(std::string(f.what()).find(c.error), std::string::npos) << f.what();
      EXPECT_NE(std::string(f.what()).find("; rename it"), std::string::npos) << f.what();
    }
  }
  // A name with a quote and blanks but no control byte is one shell word.
  EXPECT_EQ(shell_word("/d/a b'c;rm -rf ~"), "'/d/a b'\\''c;rm -rf ~'");
}

TEST(Sbatch, MaxArraySizeFromScontrol) {
  const std::vector<std::pair<std::string, std::optional<long>>> cases = {
      {"Configuration data as of 2027-01-02T10:00:00\nMaxArraySize            = 40001\nMaxJobCount = 10000\n", 40001},
      {"MaxArraySize = 1001\r\n", 1001},
      {"MaxArraySizeX = 7\nMaxJobCount = 10\n", std::nullopt},
      {"MaxArraySize = many\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(max_array_size(text), want) << text;
}

TEST(Sbatch, FromTheCommandLine) {
  const fs::path dir = test::scratch();
  test::spit(dir / "m.csv", "station,input,output\n1,a.txt,a.out\n2,b.txt,b.out\n3,c.txt,c.out\n");
  const std::string m = (dir / "m.csv").string();
  const RunResult r = run({m, "--sbatch", "2", "--hgrvet", HGRVET_EXE});
  ASSERT_EQ(r.status, kOk) << r.err;
  const std::vector<std::string> lines = test::lines_of(r.out);
  ASSERT_EQ(lines.size(), 25u) << r.out;
  EXPECT_EQ(lines[1], "# hgrvet-batch, a Slurm job array: 3 rows of " + m + " in 2 tasks of 2 or 1 rows each.");
  EXPECT_EQ(lines[12], "#SBATCH --cpus-per-task=1");
  // The command names this program's folder, the manifest and hgrvet by absolute names.
  const std::string batch_program =
      (fs::path(platform::own_folder()) / (std::string("hgrvet-batch") + (platform::hgrvet_file_name() + 6))).string();
  // The manifest's identity: its 3 rows and the hash of its bytes.
  EXPECT_EQ(lines[24], shell_word(batch_program) + " " + shell_word(m) +
                           " --rows auto --tasks 0-1 -j \"${SLURM_CPUS_PER_TASK:-1}\" --hgrvet " +
                           shell_word(fs::absolute(HGRVET_EXE).string()) + " --manifest-id " +
                           manifest_identity(3, test::slurp(dir / "m.csv")) + " --only-missing");
  // Slurm writes the tasks' files into the state folder, which must be there at submission.
  EXPECT_TRUE(fs::is_directory(dir / "m.csv.hgrvet-batch"));
  // The submission's --retries is every task's.
  const RunResult retrying = run({m, "--sbatch", "2", "--hgrvet", HGRVET_EXE, "--retries", "1"});
  ASSERT_EQ(retrying.status, kOk) << retrying.err;
  const std::vector<std::string> retry_lines = test::lines_of(retrying.out);
  ASSERT_EQ(retry_lines.size(), 26u) << retrying.out;
  EXPECT_EQ(retry_lines[25], lines[24] + " --retries 1");
  EXPECT_EQ(run({m, "--sbatch", "2", "--hgrvet", HGRVET_EXE, "--retries", "101"}).status, kUsage);
  const std::vector<std::pair<std::vector<std::string>, std::string>> usage = {
      {{"--sbatch", "0"}, "--sbatch 0: give the number of tasks N (1 or more), or N%M to run at most M of them at once"},
      {{"--sbatch", "4%"}, "--sbatch 4%: give the number of tasks N (1 or more), or N%M to run at most M of them at once"},
      {{"--sbatch", "2", "--rows", "1-2"}, "--rows is not for --sbatch: the job script's tasks run --rows auto"},
      {{"--sbatch", "2", "--tasks", "2"}, "--tasks is not for --sbatch: the job script's tasks run --rows auto"},
  };
  for (const auto& [more, err] : usage) {
    std::vector<std::string> args = {m, "--hgrvet", HGRVET_EXE};
    args.insert(args.end(), more.begin(), more.end());
    const RunResult u = run(args);
    EXPECT_EQ(u.status, kUsage);
    EXPECT_EQ(u.err, "hgrvet-batch: " + err + " (see --help)\n");
  }
}

}  // namespace
}  // namespace hgrvet::tools::batch

namespace hgrvet::tools::batch {
namespace {

namespace fs = std::filesystem;

// --sbatch refuses more tasks than this Slurm takes in one array: the limit
// that scontrol reports (a stand-in scontrol on the PATH here), else Slurm's
// default of 1001; N%M runs at most M at once.
TEST(Sbatch, TasksWithinTheSchedulersLimit) {
#ifdef _WIN32
  GTEST_SKIP() << "no scontrol to stand in for";
#else
  const fs::path dir = test::scratch();
  fs::create_directory(dir / "bin");
  test::spit(dir / "m.csv", "station,input,output\n1,a.txt,a.out\n");
  const std::string m = (dir / "m.csv").string();
  auto sbatch = [&](const std::string& n) { return run({m, "--sbatch", n, "--hgrvet", HGRVET_EXE}); };
  {
    const test::ScopedEnvironment path({{"PATH", (dir / "bin").string()}});
    const RunResult over = sbatch("1002");
    EXPECT_EQ(over.status, kUsage);
    EXPECT_EQ(over.err,
              "hgrvet-batch: --sbatch 1002: Slurm takes at most 1001 tasks in one array (its default MaxArraySize; "
              "scontrol show config did not say); give --sbatch 1001 or fewer (each task runs its share of the rows), "
              "and --sbatch N%M to run at most M tasks at once (see --help)\n");
    EXPECT_EQ(sbatch("1001").status, kOk);
    // The stand-in reads its command from standard input, as scontrol does.
    test::spit(dir / "bin" / "scontrol",
               "#!/bin/sh\nread cmd\n[ \"$cmd\" = \"show config\" ] || exit 1\n"
               "echo 'Configuration data as of today'\necho 'MaxArraySize            = 40'\n");
    fs::permissions(dir / "bin" / "scontrol", fs::perms::owner_all);
    const RunResult limited = sbatch("41");
    EXPECT_EQ(limited.status, kUsage);
    EXPECT_NE(limited.err.find("at most 40 tasks in one array (its MaxArraySize); give --sbatch 40 or fewer"),
              std::string::npos)
        << limited.err;
    const RunResult throttled = sbatch("40%5");
    EXPECT_EQ(throttled.status, kOk) << throttled.err;
    EXPECT_NE(throttled.out.find("\n#SBATCH --array=0-39%5\n"), std::string::npos) << throttled.out;
  }
#endif
}

// A manifest whose name would end a line of the job script is refused, and no
// state folder is made for it.
TEST(Sbatch, AManifestNameWithALineFeed) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names hold no line feed";
#else
  const fs::path dir = test::scratch() / "a\ntouch owned\n";
  fs::create_directories(dir);
  test::spit(dir / "m.csv", "station,input,output\n1,a.txt,a.out\n");
  const RunResult r = run({(dir / "m.csv").string(), "--sbatch", "2", "--hgrvet", HGRVET_EXE});
  EXPECT_EQ(r.status, kBadData);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("the manifest's name holds the byte 0x0A, which a Slurm job script cannot hold safely"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir / "m.csv.hgrvet-batch"));
#endif
}

}  // namespace
}  // namespace hgrvet::tools::batch

namespace hgrvet::tools::batch {
namespace {

namespace fs = std::filesystem;

// A task of the job script runs the slice cut when the script was printed:
// a manifest with rows added, removed or edited since, or an array that is not
// the script's, is refused before any row runs (status 1, nothing written),
// and the task as printed runs its slice.
TEST(Sbatch, SlicesFixedAtSubmission) {
  const fs::path dir = test::scratch();
  fs::copy_file(std::string(HGRVET_SOURCE_DIR) + "/examples/COEFHGRV.DAT", dir / "COEFHGRV.DAT");
  fs::copy_file(std::string(HGRVET_SOURCE_DIR) + "/examples/daily.txt", dir / "good.txt");
  const std::string rows = "station,input,output\n1,good.txt,o1.txt\n1,good.txt,o2.txt\n1,good.txt,o3.txt\n";
  test::spit(dir / "m.csv", rows);
  const std::string m = (dir / "m.csv").string();
  const std::string id = manifest_identity(3, rows);
  EXPECT_EQ(id.substr(0, 2), "3:");
  EXPECT_EQ(id.size(), 2u + 16u);
  auto task = [&](const std::string& index, const std::string& min, const std::string& max,
                  std::vector<std::string> more = {}) {
    const test::ScopedEnvironment env({{"SLURM_ARRAY_TASK_ID", index},
                                       {"SLURM_ARRAY_TASK_MIN", min},
                                       {"SLURM_ARRAY_TASK_MAX", max},
                                       {"SLURM_ARRAY_TASK_COUNT", std::nullopt},
                                       {"SLURM_ARRAY_TASK_STEP", std::nullopt}});
    std::vector<std::string> args = {m, "--rows", "auto", "--tasks", "0-1", "--hgrvet", HGRVET_EXE, "--only-missing"};
    if (more.empty()) more = {"--manifest-id", id};
    args.insert(args.end(), more.begin(), more.end());
    return run(args);
  };
  struct Case {
    const char* what;
    std::string manifest;
    std::string min, max;
    std::string error;  // empty: the task runs
  };
  const std::vector<Case> cases = {
      {"a row added", rows + "1,good.txt,o4.txt\n", "0", "1",
       m + ": not the manifest this job script was printed for (3 rows then, 4 now)"},
      {"a row removed", rows.substr(0, rows.rfind("1,good")), "0", "1", "(3 rows then, 2 now)"},
      {"a row edited", rows.substr(0, rows.rfind("o3")) + "o9.txt\n", "0", "1", "(its content has changed)"},
      {"the array cut down", rows, "0", "0",
       "the array the scheduler runs is 0-0 (SLURM_ARRAY_TASK_MIN/SLURM_ARRAY_TASK_MAX), the job script's 0-1"},
      {"as printed", rows, "0", "1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::spit(dir / "m.csv", c.manifest);
    const RunResult r = task("0", c.min, c.max);
    if (c.error.empty()) {
      EXPECT_EQ(r.status, kOk) << r.err;
      EXPECT_EQ(test::lines_of(r.out)[0], "Slurm task SLURM_ARRAY_TASK_ID=0 of 0-1: rows 1-2 of 3");
      EXPECT_TRUE(fs::exists(dir / "o1.txt") && fs::exists(dir / "o2.txt"));
      EXPECT_FALSE(fs::exists(dir / "o3.txt"));
    } else {
      EXPECT_EQ(r.status, kBadData);
      EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("no row was run. Print the job script again with --sbatch"), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
      for (const char* o : {"o1.txt", "o2.txt", "o3.txt", "o4.txt", "o9.txt"}) EXPECT_FALSE(fs::exists(dir / o)) << o;
    }
  }
  // The script's cut by work (--slices, each task's first row) is the one
  // every task runs; a cut that is not one of these rows among these tasks is
  // refused before any row runs.
  const std::vector<std::pair<std::string, std::string>> bad_cuts = {
      {"1,2,3", "--slices 1,2,3: not a cut of the manifest's 3 rows among the array's 2 tasks (3 slices given)"},
      {"1,5", "--slices 1,5: not a cut of the manifest's 3 rows among the array's 2 tasks (each task's first row, "
              "increasing from 1)"},
      {"2,3", "(each task's first row, increasing from 1)"},
  };
  for (const auto& [cut, error] : bad_cuts) {
    const RunResult r = task("1", "0", "1", {"--manifest-id", id, "--slices", cut});
    EXPECT_EQ(r.status, kBadData) << cut;
    EXPECT_NE(r.err.find(error), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no row was run"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "o3.txt")) << cut;
  }
  EXPECT_EQ(task("1", "0", "1", {"--slices", "1,2"}).status, kUsage);  // without --manifest-id
  // Task 1 of the cut 1,2 runs rows 2-3 (by count it would run row 3 alone).
  const RunResult cut = task("1", "0", "1", {"--manifest-id", id, "--slices", "1,2"});
  EXPECT_EQ(cut.status, kOk) << cut.err;
  EXPECT_EQ(test::lines_of(cut.out)[0], "Slurm task SLURM_ARRAY_TASK_ID=1 of 0-1: rows 2-3 of 3");
  EXPECT_TRUE(fs::exists(dir / "o3.txt"));
}

}  // namespace
}  // namespace hgrvet::tools::batch
