// hgrvet-batch --rows auto: the slices of the rows among the tasks of a job
// array, the task's place read from each scheduler's variables, and a batch
// run as one task of a Slurm array.
#include "tools/batch/slices.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tools/support.h"
#include "tools/batch/batch.h"

namespace hgrvet::tools::batch {
namespace {

namespace fs = std::filesystem;

// For every row count and task count: the slices, taken in task order, run
// through rows 1..rows, each row in exactly one slice, and no two slices differ
// in size by more than one.
TEST(Slices, EveryRowExactlyOnceForAnyNumberOfTasks) {
  std::vector<std::pair<int, int>> shapes;  // rows, tasks
  for (int rows = 0; rows <= 40; ++rows)
    for (int tasks = 1; tasks <= 45; ++tasks) shapes.emplace_back(rows, tasks);
  for (const auto& big : std::vector<std::pair<int, int>>{{300, 7}, {1000, 13}, {9999, 100}, {100000, 999}, {5, 1000}})
    shapes.push_back(big);
  for (const auto& [rows, tasks] : shapes) {
    std::vector<int> seen(static_cast<std::size_t>(rows) + 1, 0);
    int next = 1, smallest = rows + 1, largest = -1;
    for (int task = 0; task < tasks; ++task) {
      const Slice s = slice_of(rows, tasks, task);
      ASSERT_EQ(s.first, next) << rows << " rows, task " << task << " of " << tasks;
      for (int r = s.first; r <= s.last; ++r) {
        ASSERT_GE(r, 1);
        ASSERT_LE(r, rows);
        ++seen[static_cast<std::size_t>(r)];
      }
      next = s.first + s.size();
      smallest = std::min(smallest, s.size());
      largest = std::max(largest, s.size());
    }
    EXPECT_EQ(next, rows + 1) << rows << " rows, " << tasks << " tasks";
    for (int r = 1; r <= rows; ++r) EXPECT_EQ(seen[static_cast<std::size_t>(r)], 1) << "row " << r;
    EXPECT_LE(largest - smallest, 1) << rows << " rows, " << tasks << " tasks";
    // The sizes are the rows shared out: rows / tasks each, one more for the first rows % tasks.
    EXPECT_EQ(largest, rows / tasks + (rows % tasks ? 1 : 0));
  }
  // 300 rows in 7 tasks: 43 rows for the first six (6 * 43 = 258), 42 for the last.
  EXPECT_EQ(slice_of(300, 7, 0).last, 43);
  EXPECT_EQ(slice_of(300, 7, 5).first, 216);
  EXPECT_EQ(slice_of(300, 7, 6).first, 259);
  EXPECT_EQ(slice_of(300, 7, 6).last, 300);
}

// Slices by work: for every shape, the slices run through rows 1..rows in
// order, each row in one slice, every task holds a row while there are rows
// enough, and rows of one size are cut as by count.
TEST(Slices, ByWorkEveryRowExactlyOnce) {
  for (int rows = 0; rows <= 40; ++rows) {
    for (int tasks = 1; tasks <= 45; ++tasks) {
      const std::vector<std::uint64_t> even(static_cast<std::size_t>(rows), 400);
      std::vector<std::uint64_t> uneven;
      for (int r = 0; r < rows; ++r) uneven.push_back(r % 7 == 3 ? 12000 : static_cast<std::uint64_t>(100 + r % 3));
      const std::vector<int> cut = balanced_starts(even, tasks);
      ASSERT_EQ(cut.size(), static_cast<std::size_t>(tasks));
      for (int t = 0; t < tasks; ++t) EXPECT_EQ(cut[static_cast<std::size_t>(t)], slice_of(rows, tasks, t).first);
      const std::vector<int> starts = balanced_starts(uneven, tasks);
      ASSERT_EQ(starts.size(), static_cast<std::size_t>(tasks));
      int next = 1;
      for (int t = 0; t < tasks; ++t) {
        const Slice s = slice_at(starts, rows, t);
        ASSERT_EQ(s.first, next) << rows << " rows, task " << t << " of " << tasks;
        if (rows >= tasks) {
          EXPECT_GE(s.size(), 1) << rows << " rows, task " << t << " of " << tasks;
        }
        next = s.first + s.size();
      }
      EXPECT_EQ(next, rows + 1) << rows << " rows, " << tasks << " tasks";
      EXPECT_EQ(parse_starts(starts_text(starts), rows), starts);
    }
  }
}

// Cuts worked by hand: each slice takes the work still to share over the
// tasks left, a row taken while at least half of it lies inside that share.
TEST(Slices, ByWorkCutsAsWorkedByHand) {
  struct Case {
    const char* what;
    std::vector<std::uint64_t> work;
    int tasks;
    std::vector<int> starts;
  };
  const std::vector<Case> cases = {
      // 60 to share, 30 each: the long row alone, then the thirty short ones.
      {"one long row first", {30, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       2, {1, 2}},
      // 66, 33 each: 1+1+1+30 and the same again.
      {"two long rows", {1, 1, 1, 30, 1, 1, 1, 30}, 2, {1, 5}},
      // 120, 40 each: four rows of 10; then 80 over two, 40: 10+10 (the 60
      // lies mostly beyond it); the 60 alone.
      {"a heavy last row", {10, 10, 10, 10, 10, 10, 60}, 3, {1, 5, 7}},
      // Ten 30-year rows (30) and thirty of one year (1), four tasks: 330,
      // 82.5 each: 30+30, and the third (22.5 left, half of 30 inside) too;
      // 240 over 3, 80: three again; 150 over 2, 75: 60, then 2 * 15 = 30,
      // not below 30, so the third; the rest, 60. By count: 300, 10, 10, 10.
      {"rows of 30 and of 1 year",
       {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
        1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       4, {1, 4, 7, 10}},
      // Fewer rows than tasks: one row each, then empty slices.
      {"fewer rows than tasks", {5, 1}, 3, {1, 2, 3}},
      // A row mostly beyond the share is left to the next task: 11 over 2 is
      // 5.5; after the 5, 2 * 0.5 < 4, so 5 and 6 (taking it: 9 and 2).
      {"a row mostly beyond the share", {5, 4, 1, 1}, 2, {1, 2}},
      {"no rows", {}, 2, {1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(balanced_starts(c.work, c.tasks), c.starts) << c.what;
}

TEST(Slices, StartsAsTheScriptHoldsThem) {
  EXPECT_EQ(starts_text({1, 4, 7, 10}), "1,4,7,10");
  const std::vector<std::pair<std::string, std::optional<std::vector<int>>>> cases = {
      {"1,4,7,10", std::vector<int>{1, 4, 7, 10}},
      {"1", std::vector<int>{1}},
      {"1,41,41", std::vector<int>{1, 41, 41}},  // empty slices at the end
      {"2,4", std::nullopt},                     // not from the first row
      {"1,7,4", std::nullopt},                   // not increasing
      {"1,42", std::nullopt},                    // beyond the 40 rows
      {"1,,4", std::nullopt},
      {"1,4,", std::nullopt},
      {"", std::nullopt},
      {"1,x", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_starts(text, 40), want) << text;
}

struct PlaceCase {
  const char* name;
  std::map<std::string, std::string> env;
  const char* tasks;  // the --tasks option, or nullptr
  int index, count;   // the place, when no error
  const char* error;  // the usage error, or nullptr
};

TEST(Slices, TaskPlaceFromEachScheduler) {
  const std::vector<PlaceCase> cases = {
      {"slurm min/max", {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_MIN", "0"}, {"SLURM_ARRAY_TASK_MAX", "6"}},
       nullptr, 3, 7, nullptr},
      {"slurm from 1", {{"SLURM_ARRAY_TASK_ID", "1"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_MAX", "10"}},
       nullptr, 0, 10, nullptr},
      {"slurm count only with min",
       {{"SLURM_ARRAY_TASK_ID", "12"}, {"SLURM_ARRAY_TASK_MIN", "10"}, {"SLURM_ARRAY_TASK_COUNT", "5"}},
       nullptr, 2, 5, nullptr},
      {"slurm step",
       {{"SLURM_ARRAY_TASK_ID", "6"},
        {"SLURM_ARRAY_TASK_MIN", "0"},
        {"SLURM_ARRAY_TASK_MAX", "8"},
        {"SLURM_ARRAY_TASK_STEP", "2"},
        {"SLURM_ARRAY_TASK_COUNT", "5"}},
       nullptr, 3, 5, nullptr},
      {"slurm uneven list",
       {{"SLURM_ARRAY_TASK_ID", "5"},
        {"SLURM_ARRAY_TASK_MIN", "1"},
        {"SLURM_ARRAY_TASK_MAX", "7"},
        {"SLURM_ARRAY_TASK_COUNT", "3"}},
       nullptr, 0, 0,
       "--rows auto: the array's task ids are not evenly spaced (SLURM_ARRAY_TASK_COUNT=3 for ids 1-7); give the ids "
       "with --tasks FIRST-LAST"},
      {"slurm task again on its own",
       {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_MIN", "3"}, {"SLURM_ARRAY_TASK_MAX", "3"}}, "0-6", 3, 7,
       nullptr},
      {"slurm --tasks over a stepped resubmission",
       {{"SLURM_ARRAY_TASK_ID", "4"},
        {"SLURM_ARRAY_TASK_MIN", "0"},
        {"SLURM_ARRAY_TASK_MAX", "6"},
        {"SLURM_ARRAY_TASK_STEP", "2"}},
       "0-6", 4, 7, nullptr},
      {"slurm --tasks beside its range",
       {{"SLURM_ARRAY_TASK_ID", "4"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_MAX", "4"}}, "8", 3, 8, nullptr},
      {"slurm id outside --tasks", {{"SLURM_ARRAY_TASK_ID", "7"}}, "0-6", 0, 0,
       "--rows auto: task id SLURM_ARRAY_TASK_ID=7 is not one of the ids 0-6 (--tasks)"},
      {"slurm id alone", {{"SLURM_ARRAY_TASK_ID", "2"}}, nullptr, 0, 0,
       "--rows auto: SLURM_ARRAY_TASK_ID is set but not the number of tasks (SLURM_ARRAY_TASK_COUNT is not); give it "
       "with --tasks N or --tasks FIRST-LAST"},
      {"pbs with --tasks", {{"PBS_ARRAYID", "4"}}, "5", 4, 5, nullptr},
      {"pbs from 1", {{"PBS_ARRAYID", "1"}}, "1-5", 0, 5, nullptr},
      {"pbs without --tasks", {{"PBS_ARRAYID", "4"}}, nullptr, 0, 0,
       "--rows auto: PBS_ARRAYID is set but not the number of tasks; give it with --tasks N or --tasks FIRST-LAST"},
      {"pbs pro", {{"PBS_ARRAY_INDEX", "0"}}, "2", 0, 2, nullptr},
      {"sge first/last", {{"SGE_TASK_ID", "4"}, {"SGE_TASK_FIRST", "1"}, {"SGE_TASK_LAST", "4"}}, nullptr, 3, 4, nullptr},
      {"sge step",
       {{"SGE_TASK_ID", "21"}, {"SGE_TASK_FIRST", "1"}, {"SGE_TASK_LAST", "41"}, {"SGE_TASK_STEPSIZE", "10"}}, nullptr,
       2, 5, nullptr},
      {"sge --tasks counts from its first id", {{"SGE_TASK_ID", "3"}, {"SGE_TASK_FIRST", "1"}}, "3", 2, 3, nullptr},
      {"sge outside an array", {{"SGE_TASK_ID", "undefined"}}, nullptr, 0, 0,
       "--rows auto: no job array task id in the environment (looked for SLURM_ARRAY_TASK_ID, PBS_ARRAYID, "
       "PBS_ARRAY_INDEX, SGE_TASK_ID); give --rows A-B outside a job array"},
      {"no scheduler", {}, nullptr, 0, 0,
       "--rows auto: no job array task id in the environment (looked for SLURM_ARRAY_TASK_ID, PBS_ARRAYID, "
       "PBS_ARRAY_INDEX, SGE_TASK_ID); give --rows A-B outside a job array"},
      {"slurm first before pbs", {{"SLURM_ARRAY_TASK_ID", "1"}, {"SLURM_ARRAY_TASK_COUNT", "2"}, {"PBS_ARRAYID", "9"}},
       nullptr, 0, 0,
       "--rows auto: SLURM_ARRAY_TASK_ID is set but not the number of tasks (SLURM_ARRAY_TASK_COUNT is not); give it "
       "with --tasks N or --tasks FIRST-LAST"},
      {"not a number", {{"SLURM_ARRAY_TASK_ID", "x1"}}, "3", 0, 0,
       "--rows auto: SLURM_ARRAY_TASK_ID=x1 is not a task number"},
      {"bad --tasks", {{"PBS_ARRAYID", "1"}}, "0", 0, 0,
       "--tasks 0: give the number of tasks N or their ids FIRST-LAST"},
      {"reversed --tasks", {{"PBS_ARRAYID", "1"}}, "5-2", 0, 0, "--tasks 5-2: the last task id is before the first"},
  };
  for (const PlaceCase& c : cases) {
    const Environment env = [&](const char* name) -> std::optional<std::string> {
      const auto it = c.env.find(name);
      return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    try {
      const std::optional<TasksOption> tasks =
          c.tasks != nullptr ? std::optional<TasksOption>(parse_tasks(c.tasks)) : std::nullopt;
      const TaskPlace p = task_place(env, tasks);
      EXPECT_EQ(c.error, nullptr) << c.name << ": no error, place " << p.index << " of " << p.count;
      EXPECT_EQ(p.index, c.index) << c.name;
      EXPECT_EQ(p.count, c.count) << c.name;
    } catch (const Failure& f) {
      ASSERT_NE(c.error, nullptr) << c.name << ": " << f.what();
      EXPECT_EQ(f.status, kUsage) << c.name;
      EXPECT_EQ(std::string(f.what()), std::string(c.error) + " (see --help)") << c.name;
    }
  }
}

// The scheduler variables of every scheduler unset, and Slurm's set as given.
test::ScopedEnvironment slurm_task(const char* id, const char* min, const char* max) {
  std::map<std::string, std::optional<std::string>> vars;
  for (const char* name : {"SLURM_ARRAY_TASK_COUNT", "SLURM_ARRAY_TASK_STEP", "PBS_ARRAYID", "PBS_ARRAY_INDEX",
                           "SGE_TASK_ID", "SGE_TASK_FIRST", "SGE_TASK_LAST", "SGE_TASK_STEPSIZE"})
    vars[name] = std::nullopt;
  vars["SLURM_ARRAY_TASK_ID"] = id ? std::optional<std::string>(id) : std::nullopt;
  vars["SLURM_ARRAY_TASK_MIN"] = min ? std::optional<std::string>(min) : std::nullopt;
  vars["SLURM_ARRAY_TASK_MAX"] = max ? std::optional<std::string>(max) : std::nullopt;
  return test::ScopedEnvironment(vars);
}

TEST(Slices, BatchRunsItsTasksShare) {
  const fs::path dir = test::scratch();
  const std::string examples = std::string(HGRVET_SOURCE_DIR) + "/examples/";
  fs::copy_file(examples + "COEFHGRV.DAT", dir / "COEFHGRV.DAT");
  fs::copy_file(examples + "daily.txt", dir / "daily.txt");
  std::string m = "station,input,output\n";
  for (int r = 1; r <= 5; ++r) m += "1,daily.txt,out" + std::to_string(r) + ".txt\n";
  test::spit(dir / "m.csv", m);
  const std::vector<std::string> args = {(dir / "m.csv").string(), "--rows", "auto", "--hgrvet", HGRVET_EXE};
  {
    // Task 1 of 0-2: rows 3 and 4 (2, 2 and 1 rows).
    const auto env = slurm_task("1", "0", "2");
    const RunResult r = run(args);
    ASSERT_EQ(r.status, kOk) << r.err << r.out;
    const std::vector<std::string> lines = test::lines_of(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[0], "Slurm task SLURM_ARRAY_TASK_ID=1 of 0-2: rows 3-4 of 5");
    EXPECT_EQ(lines.back(), "2 rows of 5: 2 done, 0 failed");
  }
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(fs::exists(dir / ("out" + std::to_string(r) + ".txt")), r == 3 || r == 4);
  {
    // Seven tasks for five rows: the last two have none.
    const auto env = slurm_task("6", "0", "6");
    const RunResult r = run(args);
    EXPECT_EQ(r.status, kOk);
    EXPECT_EQ(test::lines_of(r.out).front(), "Slurm task SLURM_ARRAY_TASK_ID=6 of 0-6: no rows of 5");
    EXPECT_EQ(test::lines_of(r.out).back(), "0 rows of 5: 0 done, 0 failed");
  }
  {
    const auto env = slurm_task(nullptr, nullptr, nullptr);
    const RunResult r = run(args);
    EXPECT_EQ(r.status, kUsage);
    EXPECT_NE(r.err.find("looked for SLURM_ARRAY_TASK_ID, PBS_ARRAYID"), std::string::npos) << r.err;
    const RunResult t = run({(dir / "m.csv").string(), "--rows", "1-2", "--tasks", "3"});
    EXPECT_EQ(t.status, kUsage);
    EXPECT_EQ(t.err, "hgrvet-batch: --tasks 3 goes with --rows auto (see --help)\n");
  }
}

}  // namespace
}  // namespace hgrvet::tools::batch
