// The rows of a manifest shared among the tasks of a job array: contiguous
// slices that differ in size by at most one, or that hold about the same work
// (input bytes), and the task's place in its array taken from the scheduler's
// environment (Slurm, PBS/Torque, SGE).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hgrvet::tools::batch {

// Data rows first..last (1-based); empty when last < first.
struct Slice {
  int first = 1;
  int last = 0;
  int size() const { return last < first ? 0 : last - first + 1; }
};

// Slice `index` (0-based) of rows 1..rows shared by `tasks` tasks: the first
// rows % tasks slices hold one row more than the others, so every row belongs
// to exactly one slice. Needs tasks >= 1, 0 <= index < tasks, rows >= 0.
Slice slice_of(int rows, int tasks, int index);

// Slices by work: the first row of each of `tasks` slices of rows
// 1..work.size(), work[i] being row i+1's (its input's bytes). Each slice in
// turn takes the work still to share divided by the tasks left: rows are added
// while the next one lies at least half inside that share, every slice holds
// a row while there are rows for every task left, and the last slice takes
// what remains. Rows of equal work are cut as slice_of cuts them.
std::vector<int> balanced_starts(const std::vector<std::uint64_t>& work, int tasks);
// Slice `index` of rows 1..rows whose first rows are `starts` (one a task).
Slice slice_at(const std::vector<int>& starts, int rows, int index);
// The first rows of a cut of rows 1..rows as the job script holds them,
// "1,44,87"; nothing when the text is not such a cut (not increasing from 1,
// or beyond the rows).
std::string starts_text(const std::vector<int>& starts);
std::optional<std::vector<int>> parse_starts(const std::string& text, int rows);

// The task ids of a job array, first..last, every one a task.
struct TaskIds {
  long first = 0;
  long last = -1;
  long count() const { return last - first + 1; }
};
// --tasks N (ids 0..N-1, or from the first id the environment gives) or
// --tasks FIRST-LAST. Usage error naming --tasks when it is neither.
struct TasksOption {
  std::optional<long> count;
  std::optional<TaskIds> ids;
};
TasksOption parse_tasks(const std::string& text);

// Where this task stands in its array: its 0-based place among the tasks, the
// number of tasks, and the words that say where that came from
// ("SLURM_ARRAY_TASK_ID 3 of 0-6").
struct TaskPlace {
  int index = 0;
  int count = 1;
  std::string from;
  // The array's ids as the scheduler gives them (when it does), and the
  // variables that gave them, whatever --tasks says.
  std::optional<TaskIds> scheduler_ids;
  std::string scheduler_ids_from;
};

// A variable of the environment, or nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;
Environment process_environment();

// The task's place from the first scheduler whose task id is set (Slurm, then
// PBS/Torque, then SGE), with `tasks` giving or overriding the array's ids.
// Usage errors name --rows auto and the variables looked for, or --tasks.
TaskPlace task_place(const Environment& env, const std::optional<TasksOption>& tasks);

}  // namespace hgrvet::tools::batch
