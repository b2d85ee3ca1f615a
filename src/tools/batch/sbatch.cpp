#include "tools/batch/sbatch.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "kit/base/failure.h"
#include "kit/base/text_out.h"
#include "kit/batch/batch_record.h"
#include "kit/output/file_names.h"
#include "runtime/platform.h"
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

std::vector<int> task_starts(const ArrayJob& job) {
  if (job.work.size() == static_cast<std::size_t>(job.rows)) return balanced_starts(job.work, job.tasks);
  std::vector<int> starts;
  for (int t = 0; t < job.tasks; ++t) starts.push_back(slice_of(job.rows, job.tasks, t).first);
  return starts;
}

bool cut_by_count(const ArrayJob& job, const std::vector<int>& starts) {
  for (int t = 0; t < job.tasks; ++t)
    if (starts[static_cast<std::size_t>(t)] != slice_of(job.rows, job.tasks, t).first) return false;
  return true;
}

std::vector<std::uint64_t> input_bytes(const std::vector<kit::ManifestRow>& rows) {
  std::vector<std::uint64_t> work;
  work.reserve(rows.size());
  std::unordered_map<std::string, std::uint64_t> known;
  for (const kit::ManifestRow& r : rows) {
    const std::string name = kit::name_of(r.input);
    auto it = known.find(name);
    if (it == known.end()) {
      platform::FileInfo info;
      platform::SysError e;
      if (!platform::file_ops().info(name.c_str(), &info, &e) || info.kind != platform::FileKind::Regular) return {};
      it = known.emplace(name, info.size).first;
    }
    work.push_back(it->second);
  }
  return work;
}

std::string manifest_identity(int rows, const std::string& manifest_text) {
  return std::to_string(rows) + ":" +
         kit::fmt("%016llx", static_cast<unsigned long long>(kit::content_hash(manifest_text)));
}

std::optional<long> max_array_size(const std::string& config) {
  std::size_t pos = 0;
  while (pos < config.size()) {
    std::size_t end = config.find('\n', pos);
    if (end == std::string::npos) end = config.size();
    const std::string_view line(config.data() + pos, end - pos);
    pos = end + 1;
    constexpr std::string_view key = "MaxArraySize";
    if (line.substr(0, key.size()) != key) continue;
    std::size_t k = key.size();
    while (k < line.size() && line[k] == ' ') ++k;
    if (k >= line.size() || line[k] != '=') continue;
    ++k;
    while (k < line.size() && line[k] == ' ') ++k;
    long v = 0;
    std::size_t digits = 0;
    for (; k < line.size() && line[k] >= '0' && line[k] <= '9' && digits < 10; ++k, ++digits) v = v * 10 + (line[k] - '0');
    while (k < line.size() && (line[k] == ' ' || line[k] == '\r')) ++k;
    if (digits == 0 || k != line.size()) continue;
    return v;
  }
  return std::nullopt;
}

namespace {
// A name the script holds, refused when a byte of it would change the script.
void check_script_name(const std::string& name, const char* what, std::string_view also_refused) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f && also_refused.find(c) == std::string_view::npos) continue;
    const std::string shown = byte < 0x20 || byte == 0x7f ? kit::fmt("0x%02X", byte) : kit::fmt("'%c'", c);
    throw kit::Failure(std::string(what) + " " + (byte < 0x20 || byte == 0x7f ? std::string() : name + " ") +
                       "holds the byte " + shown +
                       ", which a Slurm job script cannot hold safely there; rename it (or move the manifest) "
                       "and print the script again");
  }
}
}  // namespace

namespace {
// The task's command line: this program on the manifest, the task's share
// of the rows as cut at submission, and only the rows not done.
std::string task_command(const ArrayJob& job, const std::vector<int>& starts, bool by_count,
                         const std::string& last_id) {
  // The task's processors as Slurm gives them, else as asked for.
  std::string jobs = "\"${SLURM_CPUS_PER_TASK:-";
  jobs += std::to_string(job.cpus);
  jobs += "}\"";
  std::vector<std::string> words{shell_word(job.batch_program),
                                 shell_word(job.manifest),
                                 "--rows",
                                 "auto",
                                 "--tasks",
                                 "0-" + last_id,
                                 "-j",
                                 jobs,
                                 "--hgrvet",
                                 shell_word(job.hgrvet)};
  if (!by_count) {
    words.push_back("--slices");
    words.push_back(starts_text(starts));
  }
  if (!job.manifest_id.empty()) {
    words.push_back("--manifest-id");
    words.push_back(shell_word(job.manifest_id));
  }
  words.push_back("--only-missing");
  if (job.retries > 0) {
    words.push_back("--retries");
    words.push_back(std::to_string(job.retries));
  }
  for (const std::string& m : job.more) words.push_back(shell_word(m));
  std::string s;
  for (std::size_t i = 0; i < words.size(); ++i) {
    s += words[i];
    s += i + 1 < words.size() ? ' ' : '\n';
  }
  return s;
}
}  // namespace

std::string sbatch_script(const ArrayJob& job) {
  check_script_name(job.manifest, "the manifest's name", "");
  check_script_name(job.batch_program, "hgrvet-batch's name", "");
  check_script_name(job.hgrvet, "hgrvet's name", "");
  // On POSIX, where Slurm runs, a backslash in an #SBATCH file name is an
  // escape; a Windows name is written as it is (its separator).
#ifdef _WIN32
  check_script_name(job.state_folder, "the state folder's name", "\"%");
#else
  check_script_name(job.state_folder, "the state folder's name", "\"\\%");
#endif
  const std::vector<int> starts = task_starts(job);
  const bool by_count = cut_by_count(job, starts);
  int widest = 0, narrowest = job.rows;
  for (int t = 0; t < job.tasks; ++t) {
    const int n = slice_at(starts, job.rows, t).size();
    widest = std::max(widest, n);
    narrowest = std::min(narrowest, n);
  }
  const std::string per_task =
      widest == narrowest ? std::to_string(widest)
      : by_count          ? std::to_string(widest) + " or " + std::to_string(narrowest)
                          : std::to_string(narrowest) + " to " + std::to_string(widest);
  const std::string last_id = std::to_string(job.tasks - 1);
  // The script is for Slurm, on POSIX systems: a slash, whatever this system's separator.
  const std::string logs = job.state_folder + "/slurm-%A_%a";
  std::string name = kit::name_of(kit::as_path(job.manifest).stem());
  for (char& c : name)
    if (c == ' ' || c == '"' || c == '\\' || c == '%') c = '_';
  std::string s;
  s += "#!/bin/sh\n";
  s += "# hgrvet-batch, a Slurm job array: " + kit::counted(job.rows, "row") +
       " of " + job.manifest + " in " + kit::counted(job.tasks, "task") + " of " +
       per_task + (widest == 1 ? " row each" : " rows each") + (by_count ? "" : ", cut so that each has about the same input bytes") + ".\n";
  s += "# Submit it with: hgrvet-batch --sbatch " + std::to_string(job.tasks) + " MANIFEST | sbatch\n";
  s += "# Each task's table and errors: slurm-JOB_TASK.out and .err in " + job.state_folder + "\n";
  s += "# Each task runs the rows of its slice that are not done yet (--only-missing), so a task\n"
       "# that Slurm requeues, or the script submitted again, does no finished row twice.\n";
  s += "# Each task refuses to run when the manifest is no longer the one of " + std::to_string(job.rows) +
       " rows this script was\n# printed for (--manifest-id), or its array is not the script's " + "0-" + last_id +
       " (--tasks): print the script\n# again after changing either.\n";
  if (!by_count)
    s += "# The slices are the ones cut when the script was printed (--slices: each task's first row).\n";
  if (job.retries > 0)
    s += "# A row whose hgrvet dies by a signal (killed, out of memory) is run again, up to " +
         kit::counted(job.retries, "time") + " (--retries).\n";
  std::string array = "0-";
  array += last_id;
  if (job.at_once > 0) {
    array += '%';
    array += std::to_string(job.at_once);
  }
  const std::pair<const char*, std::string> options[] = {
      {"job-name", sbatch_value("hgrvet-" + name)},       {"array", array},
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
  s += "# What a real cluster asks for: remove one # from each line it needs and give its value.\n"
       "##SBATCH --partition=PARTITION\n"
       "##SBATCH --time=HOURS:MINUTES:00\n"
       "##SBATCH --account=ACCOUNT\n"
       "##SBATCH --mem-per-cpu=MEGABYTES\n";
  // The shell waits for the batch rather than becoming it: a task whose only
  // rows not done are held by another run (exit status 3) has done its part,
  // and Slurm would show it FAILED. Slurm's request to stop reaches the batch
  // itself, which stops in order; the shell only waits for it.
  s += "# Exit status 3 (every row done but for rows another run holds, which that run answers for) ends\n"
       "# the task as done; a request to stop goes to hgrvet-batch, which the shell waits for.\n"
       "trap : TERM INT HUP\n"
       "trap '[ $? -ne 3 ] || exit 0' EXIT\n";
  s += task_command(job, starts, by_count, last_id);
  return s;
}

}  // namespace hgrvet::tools::batch
