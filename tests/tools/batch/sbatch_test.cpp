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

TEST(Sbatch, ScriptOfAnArray) {
  ArrayJob job;
  job.tasks = 7;
  job.cpus = 4;
  job.rows = 300;
  job.batch_program = "/opt/hgrvet/bin/hgrvet-batch";
  job.manifest = "/data/stations.csv";
  job.hgrvet = "/opt/hgrvet/bin/hgrvet";
  job.state_folder = "/data/stations.csv.hgrvet-batch";
  EXPECT_EQ(sbatch_script(job),
            "#!/bin/sh\n"
            "# hgrvet-batch, a Slurm job array: 300 rows of /data/stations.csv in 7 tasks of 43 or 42 rows each.\n"
            "# Submit it with: hgrvet-batch --sbatch 7 MANIFEST | sbatch\n"
            "# Each task's table and errors: slurm-JOB_TASK.out and .err in /data/stations.csv.hgrvet-batch\n"
            "#SBATCH --job-name=hgrvet-stations\n"
            "#SBATCH --array=0-6\n"
            "#SBATCH --ntasks=1\n"
            "#SBATCH --cpus-per-task=4\n"
            "#SBATCH --output=/data/stations.csv.hgrvet-batch/slurm-%A_%a.out\n"
            "#SBATCH --error=/data/stations.csv.hgrvet-batch/slurm-%A_%a.err\n"
            "exec /opt/hgrvet/bin/hgrvet-batch /data/stations.csv --rows auto --tasks 0-6 -j "
            "\"${SLURM_CPUS_PER_TASK:-4}\" --hgrvet /opt/hgrvet/bin/hgrvet\n");
  // A folder with a blank: quoted for sbatch and for the shell; even slices.
  job.tasks = 3;
  job.rows = 6;
  job.manifest = "/my data/m.csv";
  job.state_folder = "/my data/m.csv.hgrvet-batch";
  job.more = {"--only-missing"};
  const std::vector<std::string> lines = test::lines_of(sbatch_script(job));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[1], "# hgrvet-batch, a Slurm job array: 6 rows of /my data/m.csv in 3 tasks of 2 rows each.");
  EXPECT_EQ(lines[5], "#SBATCH --array=0-2");
  EXPECT_EQ(lines[8], "#SBATCH --output=\"/my data/m.csv.hgrvet-batch/slurm-%A_%a.out\"");
  EXPECT_EQ(lines[10],
            "exec /opt/hgrvet/bin/hgrvet-batch '/my data/m.csv' --rows auto --tasks 0-2 -j \"${SLURM_CPUS_PER_TASK:-4}\" "
            "--hgrvet /opt/hgrvet/bin/hgrvet --only-missing");
}

TEST(Sbatch, FromTheCommandLine) {
  const fs::path dir = test::scratch();
  test::spit(dir / "m.csv", "station,input,output\n1,a.txt,a.out\n2,b.txt,b.out\n3,c.txt,c.out\n");
  const std::string m = (dir / "m.csv").string();
  const RunResult r = run({m, "--sbatch", "2", "--hgrvet", HGRVET_EXE});
  ASSERT_EQ(r.status, kOk) << r.err;
  const std::vector<std::string> lines = test::lines_of(r.out);
  ASSERT_EQ(lines.size(), 11u) << r.out;
  EXPECT_EQ(lines[1], "# hgrvet-batch, a Slurm job array: 3 rows of " + m + " in 2 tasks of 2 or 1 rows each.");
  EXPECT_EQ(lines[7], "#SBATCH --cpus-per-task=1");
  // The command names this program's folder, the manifest and hgrvet by absolute names.
  const std::string batch_program =
      (fs::path(platform::own_folder()) / (std::string("hgrvet-batch") + (platform::hgrvet_file_name() + 6))).string();
  EXPECT_EQ(lines[10], "exec " + shell_word(batch_program) + " " + shell_word(m) +
                           " --rows auto --tasks 0-1 -j \"${SLURM_CPUS_PER_TASK:-1}\" --hgrvet " +
                           shell_word(fs::absolute(HGRVET_EXE).string()));
  // Slurm writes the tasks' files into the state folder, which must be there at submission.
  EXPECT_TRUE(fs::is_directory(dir / "m.csv.hgrvet-batch"));
  const std::vector<std::pair<std::vector<std::string>, std::string>> usage = {
      {{"--sbatch", "0"}, "--sbatch 0: give a whole number 1..1000000"},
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
