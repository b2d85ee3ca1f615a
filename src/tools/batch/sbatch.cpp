#include "tools/batch/sbatch.h"

#include <filesystem>
#include <string_view>
#include <utility>

#include "kit/output/file_names.h"
#include "tools/batch/slices.h"

namespace hgrvet::tools::batch {

std::string shell_word(const std::string& text) {
  bool plain = !text.empty();
  for (const char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
          std::string_view("/._-+,:=@%").find(c) != std::string_view::npos))
      plain = false;
  if (plain) return text;
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

namespace {
// The value of an #SBATCH option: sbatch splits these lines at blanks and
// takes double quotes around a value that holds one.
std::string sbatch_value(const std::string& text) {
  return text.find_first_of(" \t") == std::string::npos ? text : "\"" + text + "\"";
}
}  // namespace

std::string sbatch_script(const ArrayJob& job) {
  const Slice widest = slice_of(job.rows, job.tasks, 0);
  const Slice narrowest = slice_of(job.rows, job.tasks, job.tasks - 1);
  const std::string per_task = widest.size() == narrowest.size()
                                   ? std::to_string(widest.size())
                                   : std::to_string(widest.size()) + " or " + std::to_string(narrowest.size());
  const std::string last_id = std::to_string(job.tasks - 1);
  // The script is for Slurm, on POSIX systems: a slash, whatever this system's separator.
  const std::string logs = job.state_folder + "/slurm-%A_%a";
  std::string name = kit::name_of(kit::as_path(job.manifest).stem());
  for (char& c : name)
    if (c == ' ' || c == '\t' || c == '"') c = '_';
  std::string s;
  s += "#!/bin/sh\n";
  s += "# hgrvet-batch, a Slurm job array: " + std::to_string(job.rows) + (job.rows == 1 ? " row" : " rows") +
       " of " + job.manifest + " in " + std::to_string(job.tasks) + (job.tasks == 1 ? " task" : " tasks") + " of " +
       per_task + " rows each.\n";
  s += "# Submit it with: hgrvet-batch --sbatch " + std::to_string(job.tasks) + " MANIFEST | sbatch\n";
  s += "# Each task's table and errors: slurm-JOB_TASK.out and .err in " + job.state_folder + "\n";
  const std::pair<const char*, std::string> options[] = {
      {"job-name", sbatch_value("hgrvet-" + name)},       {"array", "0-" + last_id},
      {"ntasks", "1"},                                    {"cpus-per-task", std::to_string(job.cpus)},
      {"output", sbatch_value(logs + ".out")},            {"error", sbatch_value(logs + ".err")},
  };
  for (const auto& [option, value] : options) {
    s += "#SBATCH --";
    s += option;
    s += '=';
    s += value;
    s += '\n';
  }
  // The task's processors as Slurm gives them, else as asked for.
  std::string jobs = "\"${SLURM_CPUS_PER_TASK:-";
  jobs += std::to_string(job.cpus);
  jobs += "}\"";
  std::vector<std::string> words = {"exec",        shell_word(job.batch_program), shell_word(job.manifest),
                                    "--rows",      "auto",
                                    "--tasks",     "0-" + last_id,
                                    "-j",          jobs,
                                    "--hgrvet",    shell_word(job.hgrvet)};
  for (const std::string& m : job.more) words.push_back(shell_word(m));
  for (std::size_t i = 0; i < words.size(); ++i) {
    s += words[i];
    s += i + 1 < words.size() ? ' ' : '\n';
  }
  return s;
}

}  // namespace hgrvet::tools::batch
