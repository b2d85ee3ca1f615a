#include "tools/batch/slices.h"

#include <cstdlib>

#include "kit/base/failure.h"
#include "kit/base/units.h"
#include "runtime/platform.h"

namespace hgrvet::tools::batch {

using kit::usage;

Slice slice_of(int rows, int tasks, int index) {
  const int base = rows / tasks;
  const int extra = rows % tasks;
  Slice s;
  s.first = index * base + (index < extra ? index : extra) + 1;
  s.last = s.first + base + (index < extra ? 1 : 0) - 1;
  return s;
}

std::vector<int> balanced_starts(const std::vector<std::uint64_t>& work, int tasks) {
  const int rows = static_cast<int>(work.size());
  std::vector<int> starts;
  starts.reserve(static_cast<std::size_t>(tasks));
  bool even = true;
  for (const std::uint64_t w : work) even = even && w == work.front();
  if (even) {
    for (int t = 0; t < tasks; ++t) starts.push_back(slice_of(rows, tasks, t).first);
    return starts;
  }
  // Work in double: exact for any sum of file sizes below 2^53 bytes, and
  // only a choice of cut, not an output.
  double left = 0;
  for (const std::uint64_t w : work) left += static_cast<double>(w);
  int next = 0;  // 0-based: the first row not yet in a slice
  for (int t = 0; t < tasks; ++t) {
    starts.push_back(next + 1);
    const int tasks_left = tasks - t;
    if (tasks_left == 1) break;
    const double share = left / tasks_left;
    double taken = 0;
    while (next < rows) {
      const double w = static_cast<double>(work[static_cast<std::size_t>(next)]);
      // Each slice holds one row at least; it stops where no more than one
      // row is left for each task still to come, or where the next row lies
      // mostly beyond its share.
      if (taken > 0 && (rows - next <= tasks_left - 1 || 2 * (share - taken) < w)) break;
      taken += w;
      ++next;
    }
    left -= taken;
  }
  return starts;
}

Slice slice_at(const std::vector<int>& starts, int rows, int index) {
  Slice s;
  s.first = starts[static_cast<std::size_t>(index)];
  s.last = static_cast<std::size_t>(index) + 1 < starts.size() ? starts[static_cast<std::size_t>(index) + 1] - 1 : rows;
  return s;
}

std::string starts_text(const std::vector<int>& starts) {
  std::string o;
  for (const int s : starts) {
    if (!o.empty()) o += ',';
    o += std::to_string(s);
  }
  return o;
}

std::optional<std::vector<int>> parse_starts(const std::string& text, int rows) {
  std::vector<int> starts;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find(',', pos);
    if (end == std::string::npos) end = text.size();
    const auto v = kit::parse_integer(text.substr(pos, end - pos));
    if (!v || *v < 1 || *v > static_cast<std::int64_t>(rows) + 1) return std::nullopt;
    if (starts.empty() ? *v != 1 : *v < starts.back()) return std::nullopt;
    starts.push_back(static_cast<int>(*v));
    pos = end + 1;
  }
  return starts;
}

namespace {

constexpr long kMostTasks = 10000000;

std::optional<long> whole(const std::string& text, long lo) {
  const auto v = kit::parse_integer(text);
  if (!v || *v < lo || *v > kMostTasks) return std::nullopt;
  return static_cast<long>(*v);
}

// One scheduler's variables: the task id, and where the array's ids or count
// are found when the scheduler sets them.
struct Scheduler {
  const char* name;
  const char* id;
  const char* first;  // nullptr: not set by this scheduler
  const char* last;
  const char* step;
  const char* count;
};
constexpr Scheduler kSchedulers[] = {
    {"Slurm", "SLURM_ARRAY_TASK_ID", "SLURM_ARRAY_TASK_MIN", "SLURM_ARRAY_TASK_MAX", "SLURM_ARRAY_TASK_STEP",
     "SLURM_ARRAY_TASK_COUNT"},
    {"PBS/Torque", "PBS_ARRAYID", nullptr, nullptr, nullptr, nullptr},
    {"PBS Pro", "PBS_ARRAY_INDEX", nullptr, nullptr, nullptr, nullptr},
    {"SGE", "SGE_TASK_ID", "SGE_TASK_FIRST", "SGE_TASK_LAST", "SGE_TASK_STEPSIZE", nullptr},
};

// A variable as a whole number; a variable set to something else (SGE sets
// "undefined" outside an array job) is a usage error naming it.
std::optional<long> number_var(const Environment& env, const char* name, long lo) {
  if (name == nullptr) return std::nullopt;
  const std::optional<std::string> text = env(name);
  if (!text) return std::nullopt;
  const std::optional<long> v = whole(*text, lo);
  if (!v) usage("--rows auto: " + std::string(name) + "=" + *text + " is not a task number");
  return v;
}

std::string ids_text(const TaskIds& ids) { return std::to_string(ids.first) + "-" + std::to_string(ids.last); }

}  // namespace

TasksOption parse_tasks(const std::string& text) {
  TasksOption t;
  const std::size_t dash = text.find('-', 1);
  const std::string bad = "--tasks " + text + ": give the number of tasks N or their ids FIRST-LAST";
  if (dash == std::string::npos) {
    t.count = whole(text, 1);
    if (!t.count) usage(bad);
    return t;
  }
  const std::optional<long> a = whole(text.substr(0, dash), 0), b = whole(text.substr(dash + 1), 0);
  if (!a || !b) usage(bad);
  if (*b < *a) usage("--tasks " + text + ": the last task id is before the first");
  t.ids = TaskIds{*a, *b};
  return t;
}

Environment process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* v = platform::ops().get_env(name);
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::string(v);
  };
}

TaskPlace task_place(const Environment& env, const std::optional<TasksOption>& tasks) {
  const Scheduler* sched = nullptr;
  std::optional<std::string> id_text;
  for (const Scheduler& s : kSchedulers) {
    id_text = env(s.id);
    if (id_text && *id_text == "undefined") id_text.reset();  // SGE outside an array job
    if (id_text) {
      sched = &s;
      break;
    }
  }
  if (sched == nullptr) {
    std::string names;
    for (const Scheduler& s : kSchedulers) names += (names.empty() ? "" : ", ") + std::string(s.id);
    usage("--rows auto: no job array task id in the environment (looked for " + names +
          "); give --rows A-B outside a job array");
  }
  const std::optional<long> id = number_var(env, sched->id, 0);
  // --tasks names every id of the array, one apart; else the scheduler's step holds.
  const std::optional<long> step_var = number_var(env, sched->step, 1);
  const long step = step_var && !tasks ? *step_var : 1;
  TaskIds ids;
  std::string ids_from;
  if (tasks && tasks->ids) {
    ids = *tasks->ids;
    ids_from = "--tasks";
  } else {
    const std::optional<long> first = number_var(env, sched->first, 0);
    const std::optional<long> last = number_var(env, sched->last, 0);
    const std::optional<long> count = number_var(env, sched->count, 1);
    if (tasks && tasks->count) {
      ids.first = first ? *first : 0;
      ids.last = ids.first + (*tasks->count - 1) * step;
      ids_from = "--tasks";
    } else if (first && last) {
      ids = TaskIds{*first, *last};
      ids_from = std::string(sched->first) + "/" + sched->last;
    } else if (first && count) {
      ids = TaskIds{*first, *first + (*count - 1) * step};
      ids_from = std::string(sched->first) + "/" + sched->count;
    } else {
      std::string have = sched->count != nullptr ? std::string(sched->count)
                         : sched->last != nullptr ? std::string(sched->first) + " and " + sched->last
                                                  : std::string();
      usage("--rows auto: " + std::string(sched->id) + " is set but not the number of tasks" +
            (have.empty() ? std::string() : " (" + have + " is not)") +
            "; give it with --tasks N or --tasks FIRST-LAST");
    }
    if (first && last && count && (*last - *first) / step + 1 != *count)
      usage("--rows auto: the array's task ids are not evenly spaced (" + std::string(sched->count) + "=" +
            std::to_string(*count) + " for ids " + std::to_string(*first) + "-" + std::to_string(*last) +
            "); give the ids with --tasks FIRST-LAST");
  }
  if (ids.last < ids.first || *id < ids.first || *id > ids.last || (*id - ids.first) % step != 0)
    usage("--rows auto: task id " + std::string(sched->id) + "=" + std::to_string(*id) + " is not one of the ids " +
          ids_text(ids) + (step > 1 ? " by " + std::to_string(step) : std::string()) + " (" + ids_from + ")");
  TaskPlace p;
  {
    const std::optional<long> first = number_var(env, sched->first, 0);
    const std::optional<long> last = number_var(env, sched->last, 0);
    const std::optional<long> count = number_var(env, sched->count, 1);
    const long by = step_var ? *step_var : 1;
    if (first && last) {
      p.scheduler_ids = TaskIds{*first, *last};
      p.scheduler_ids_from = std::string(sched->first) + "/" + sched->last;
    } else if (first && count) {
      p.scheduler_ids = TaskIds{*first, *first + (*count - 1) * by};
      p.scheduler_ids_from = std::string(sched->first) + "/" + sched->count;
    }
  }
  p.index = static_cast<int>((*id - ids.first) / step);
  p.count = static_cast<int>((ids.last - ids.first) / step + 1);
  p.from = std::string(sched->name) + " task " + sched->id + "=" + std::to_string(*id) + " of " + ids_text(ids);
  return p;
}

}  // namespace hgrvet::tools::batch
