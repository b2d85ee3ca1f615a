#include "tools/batch/batch.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string_view>
#include <thread>

#include "calibrate/csv.h"
#include "calibrate/output_file.h"
#include "calibrate/units.h"
#include "runtime/platform_process.h"
#include "tools/batch/sbatch.h"
#include "tools/batch/slices.h"
#include "tools/batch/state.h"
#include "tools/common/manifest.h"

namespace hgrvet::tools::batch {

namespace fs = std::filesystem;
using platform::ChildId;
using platform::ChildRun;
using platform::hgrvet_file_name;
using platform::own_folder;
using platform::start_child;
using platform::wait_child;

std::string help_text() {
  return R"HELP(Usage: hgrvet-batch MANIFEST.csv [-j N] [--rows A-B | --rows auto [--tasks N]] [--hgrvet PATH]
       hgrvet-batch MANIFEST.csv --status [--rows A-B | --rows auto]
       hgrvet-batch MANIFEST.csv --only-missing [other options as above]
       hgrvet-batch --sbatch N MANIFEST.csv [-j N] [--only-missing] [--hgrvet PATH]

Runs the unchanged hgrvet once for each row of a manifest, N runs at a time.
The manifest is a CSV file with a header row naming its columns:
  station   the station number to answer (1..15)
  input     the daily input file
  output    the output file to write
  coef      optional: the coefficient file (default COEFHGRV.DAT beside the manifest)
Relative file names are taken from the manifest's folder.

Each run has a fresh working folder of its own holding the coefficient file as
COEFHGRV.DAT and the input file; hgrvet gets its three answers on standard
input. The output is moved to its place (through a temporary file renamed
into place) only when the run succeeded: exit status 0, no day-number
mismatch and at least one daily line. A failed run leaves the row's output
file as it was. A table shows each row's status, the days written and the
first diagnostic line.

The manifest's state folder, MANIFEST.hgrvet-batch beside it, keeps the last
failed attempt of each row, and a lock per row while it runs, so that two
runs never run one row at once (a row locked by another run is not run: it
shows as locked). A lock names its process and host; the lock of a process
that is no longer running on this host is taken over, and so is a lock of
another host older than 15 minutes. A run that is killed leaves no output of
the rows it was running, and their locks are taken over by the next run.

Options:
  -j, --jobs N     runs at a time (default: the number of processor cores)
  --rows A-B       run only data rows A to B of the manifest (1 is the first
                   row after the header; A-, -B and A also work), so that the
                   tasks of a cluster job array can share one manifest
  --rows auto      run this job array task's share of the rows: the rows are
                   cut into as many contiguous slices as the array has tasks
                   (sizes differing by at most one), and the task runs the
                   slice of its place in the array. The task id and the
                   array's ids come from the scheduler: SLURM_ARRAY_TASK_ID
                   with SLURM_ARRAY_TASK_MIN/MAX (or _COUNT, _STEP); PBS_ARRAYID
                   or PBS_ARRAY_INDEX; SGE_TASK_ID with SGE_TASK_FIRST/LAST
                   (and SGE_TASK_STEPSIZE)
  --tasks N        with --rows auto: the array has N tasks, its ids counting
                   from the scheduler's first id (else from 0); FIRST-LAST
                   names the ids. It overrides the scheduler's range, so that
                   one task of an array can be submitted again on its own
  --hgrvet PATH    hgrvet's executable (default: hgrvet beside this program)
  --status         run nothing; show each row's state: done (its output is a
                   complete hgrvet output for its input: the two header lines
                   and a daily line for each day of the input's study period),
                   failed (the last attempt's diagnostic, kept in the state
                   folder), not run, or running (its lock is held). Exit
                   status 0 only when every row is done
  --only-missing   run only the rows that are not done (with --rows or
                   --rows auto, those of the slice); a row that another run
                   has done meanwhile shows as "was done" and is not run again
  --sbatch N       print, and run nothing, the job script of a Slurm job array
                   of N tasks (ids 0 to N-1) that runs the manifest with
                   --rows auto, -j N processors per task (default 1), each
                   task's table and errors in slurm-JOB_TASK.out and .err in
                   the manifest's state folder (MANIFEST.hgrvet-batch, made
                   now); `hgrvet-batch --sbatch 50 m.csv | sbatch` submits it
  --help           show this text
  --version        show the version

Exit status: 0 every row done; 1 a row failed or the manifest cannot be used;
2 a usage error.
)HELP";
}

namespace {

std::string g_argv0;

using Row = ManifestRow;

struct Outcome {
  bool ok = false;
  std::string status;
  int days = 0;
  std::string diagnostic;
};

// --rows A-B, A-, -B or A: the first and last data row (last 0: to the end).
void parse_rows(const std::string& text, int* first, int* last) {
  const std::size_t dash = text.find('-');
  const std::string a = dash == std::string::npos ? text : text.substr(0, dash);
  const std::string b = dash == std::string::npos ? text : text.substr(dash + 1);
  auto bound = [&](const std::string& s, int fallback) {
    if (s.empty()) return fallback;
    const auto v = calibrate::parse_integer(s);
    if (!v || *v < 1 || *v > 100000000) usage("--rows " + text + ": give row numbers A-B, counting from 1");
    return static_cast<int>(*v);
  };
  *first = bound(a, 1);
  *last = bound(b, 0);
  if (dash != std::string::npos && a.empty() && b.empty()) usage("--rows " + text + ": give row numbers A-B");
  if (*last != 0 && *last < *first) usage("--rows " + text + ": the last row is before the first");
}

// A fresh folder for the runs of this batch, in the system's temporary folder.
fs::path make_work_root() {
  std::random_device rd;
  for (int attempt = 0; attempt < 20; ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, "hgrvet-batch-%08x", static_cast<unsigned>(rd()));
    const fs::path p = fs::temp_directory_path() / name;
    std::error_code ec;
    if (fs::create_directory(p, ec)) return p;
  }
  throw Failure("cannot make a working folder in " + fs::temp_directory_path().string());
}

// Removes the runs' working folder. A process's files can stay open for a
// moment after the system has reported its end (under wine, and where a virus
// scanner looks at new files), so a removal that fails is tried again, 10 ms
// apart, for up to two seconds before the folder is left where it is.
void remove_work_root(const fs::path& root) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::error_code ec;
    fs::remove_all(root, ec);
    if (!ec && !fs::exists(root, ec)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string slurp(const fs::path& p) {
  std::error_code ec;
  if (!fs::exists(p, ec)) return {};
  return calibrate::read_file_bytes(p.string());
}

// The lines of a text without their line ends.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    pos = end + 1;
  }
  return out;
}

// What a finished run left in its folder.
Outcome judge(int status, const fs::path& dir) {
  Outcome o;
  const std::string out = slurp(dir / "out.txt");
  const std::vector<std::string> out_lines = lines_of(out);
  o.days = out_lines.size() > 2 ? static_cast<int>(out_lines.size()) - 2 : 0;
  for (const std::string& line : lines_of(slurp(dir / "stderr.txt"))) {
    if (line.empty() || line == "Program Completed" || line == "Press Enter to Continue.") continue;
    o.diagnostic = line;
    break;
  }
  const std::vector<std::string> console = lines_of(slurp(dir / "stdout.txt"));
  for (std::size_t i = 0; i < console.size(); ++i) {
    if (console[i].find("JULIAN DATES DO NOT MATCH") == std::string::npos) continue;
    std::string text = console[i];
    if (i + 1 < console.size()) text += " " + console[i + 1];
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    if (o.diagnostic.empty()) o.diagnostic = text;
    o.status = "mismatch";
    return o;
  }
  if (status != 0) {
    o.status = "status " + std::to_string(status);
    // hgrvet ends by a signal n with 128 + n, after its own message when it
    // could write one; a signal it cannot catch leaves none.
    if (o.diagnostic.empty() && status > 128)
      o.diagnostic = "stopped by signal " + std::to_string(status - 128) + " before it wrote a diagnostic";
    return o;
  }
  if (o.days == 0) {
    o.status = "no days";
    if (o.diagnostic.empty()) o.diagnostic = "no daily line written (is the study period empty?)";
    return o;
  }
  o.ok = true;
  o.status = "done";
  return o;
}

Outcome refuse(const std::string& why) {
  Outcome o;
  o.status = "not run";
  o.diagnostic = why;
  return o;
}

// --sbatch N: the job script of an array of N tasks running this manifest.
std::string array_job_script(const Args& a, const fs::path& program, int rows) {
  ArrayJob job;
  job.tasks = static_cast<int>(option_integer(a, "sbatch", 1, 1000000));
  job.cpus = a.has("jobs") ? static_cast<int>(option_integer(a, "jobs", 1, 1024)) : 1;
  job.rows = rows;
  std::error_code ec;
  job.manifest = fs::absolute(a.positional[0], ec).lexically_normal().string();
  job.hgrvet = program.string();
  const std::string folder = own_folder(g_argv0);
  if (folder.empty()) usage("cannot tell where this program is, for the job script's command");
  // This program beside hgrvet, with the system's ending of hgrvet's file name ("", ".exe").
  const char* ending = hgrvet_file_name() + std::string_view("hgrvet").size();
  job.batch_program = (fs::path(folder) / (std::string("hgrvet-batch") + ending)).string();
  job.state_folder = make_state_folder(job.manifest);
  if (a.has("only-missing")) job.more.push_back("--only-missing");
  return sbatch_script(job);
}

// hgrvet's answers for a row: the station number, the input and output names.
std::string answers(const Row& r) { return r.station + "\nin.txt\nout.txt\n"; }

std::string run_batch(const std::vector<std::string>& argv, std::string* table) {
  const Args a =
      parse_args(argv, {{"jobs", 'j', true}, {"rows", 0, true}, {"tasks", 0, true}, {"hgrvet", 0, true},
                        {"sbatch", 0, true}, {"status", 0, false}, {"only-missing", 0, false}});
  if (a.positional.empty()) usage("no manifest named");
  if (a.positional.size() > 1) usage("one manifest at a time: " + a.positional[0] + " and " + a.positional[1]);
  for (const char* k : {"rows", "tasks"})
    if (a.has("sbatch") && a.has(k))
      usage(std::string("--") + k + " is not for --sbatch: the job script's tasks run --rows auto");
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int jobs = a.has("jobs") ? static_cast<int>(option_integer(a, "jobs", 1, 1024)) : static_cast<int>(cores);
  int first = 1, last = 0;
  const bool auto_rows = a.has("rows") && a.get("rows") == "auto";
  if (a.has("tasks") && !auto_rows) usage("--tasks " + a.get("tasks") + " goes with --rows auto");
  std::optional<TaskPlace> place;
  if (auto_rows)
    place = task_place(process_environment(),
                       a.has("tasks") ? std::optional<TasksOption>(parse_tasks(a.get("tasks"))) : std::nullopt);
  else if (a.has("rows"))
    parse_rows(a.get("rows"), &first, &last);
  for (const char* k : {"sbatch", "only-missing"})
    if (a.has("status") && a.has(k)) usage(std::string("--status runs nothing: give it without --") + k);
  const std::string& manifest = a.positional[0];
  std::error_code ec;
  auto program_path = [&] {
    fs::path program;
    if (a.has("hgrvet")) {
      program = a.get("hgrvet");
    } else {
      const std::string folder = own_folder(g_argv0);
      if (folder.empty()) usage("cannot tell where this program is; name hgrvet with --hgrvet PATH");
      program = fs::path(folder) / hgrvet_file_name();
    }
    if (!fs::is_regular_file(program, ec))
      throw Failure(program.string() + ": hgrvet's executable is not there (name it with --hgrvet PATH)");
    return fs::absolute(program, ec);
  };
  const fs::path program = a.has("status") ? fs::path() : program_path();

  std::vector<Row> rows = read_manifest(manifest);
  if (a.has("sbatch")) {
    *table = array_job_script(a, program, static_cast<int>(rows.size()));
    return "";
  }
  const int total = static_cast<int>(rows.size());
  if (place) {
    const Slice slice = slice_of(total, place->count, place->index);
    first = slice.size() > 0 ? slice.first : total + 1;
    last = slice.size() > 0 ? slice.last : 0;
    *table += place->from + ": " +
              (slice.size() > 0 ? "rows " + std::to_string(slice.first) + "-" + std::to_string(slice.last)
                                : std::string("no rows")) +
              " of " + std::to_string(total) + "\n";
  }
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](const Row& r) { return r.number < first || (last != 0 && r.number > last); }),
             rows.end());
  if (a.has("status")) {
    bool all_done = false;
    *table += status_table(rows, total, StateFolder(state_folder_of(manifest)), &all_done);
    return all_done ? "" : "not done";
  }
  const std::size_t sliced = rows.size();
  if (a.has("only-missing")) {
    const StateFolder state(state_folder_of(manifest));
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const Row& r) { return row_state(r, state).kind == RowState::kDone; }),
               rows.end());
  }
  const std::size_t already_done = sliced - rows.size();

  std::vector<Outcome> outcomes(rows.size());
  if (!rows.empty()) {
    StateFolder state(make_state_folder(manifest));
    // A row's last attempt kept in the state folder, and its lock given back.
    auto settle = [&](std::size_t i) {
      const Row& r = rows[i];
      try {
        if (outcomes[i].ok)
          state.clear_failure(r.number);
        else
          state.record_failure(r, outcomes[i].status, outcomes[i].diagnostic);
      } catch (const Failure& f) {
        outcomes[i].diagnostic += std::string(" (") + f.what() + ")";
      }
      state.unlock(r.number);
    };
    const fs::path root = make_work_root();
    std::map<ChildId, std::size_t> running;
    std::size_t next = 0;
    auto finish = [&](std::size_t i, int status) {
      const fs::path dir = root / ("row-" + std::to_string(rows[i].number));
      outcomes[i] = judge(status, dir);
      if (outcomes[i].ok) {
        try {
          calibrate::OutputSet out;
          out.stage(rows[i].output.string(), slurp(dir / "out.txt"));
          out.commit();
        } catch (const Failure& f) {
          outcomes[i].ok = false;
          outcomes[i].status = "not moved";
          outcomes[i].diagnostic = f.what();
        }
      }
      settle(i);
      fs::remove_all(dir, ec);  // what is still open goes with the working root at the end
    };
    // Prepares row i's working folder and starts its hgrvet; false, with its
    // outcome, when it cannot.
    auto prepare_and_start = [&](std::size_t i) {
      const Row& r = rows[i];
      if (!fs::is_regular_file(r.input, ec)) {
        outcomes[i] = refuse(r.input.string() + ": no such input file");
        return false;
      }
      if (!fs::is_regular_file(r.coef, ec)) {
        outcomes[i] = refuse(r.coef.string() + ": no such coefficient file");
        return false;
      }
      const fs::path dir = root / ("row-" + std::to_string(r.number));
      fs::create_directory(dir, ec);
      fs::copy_file(r.coef, dir / "COEFHGRV.DAT", fs::copy_options::overwrite_existing, ec);
      if (!ec) fs::copy_file(r.input, dir / "in.txt", fs::copy_options::overwrite_existing, ec);
      if (ec) {
        outcomes[i] = refuse("cannot prepare the working folder: " + ec.message());
        return false;
      }
      {
        std::FILE* f = std::fopen((dir / "answers.txt").string().c_str(), "wb");
        const std::string text = answers(r);
        const bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        if (f != nullptr) std::fclose(f);
        if (!ok) {
          outcomes[i] = refuse("cannot write the answers in the working folder");
          return false;
        }
      }
      const ChildRun child{program.string(), dir.string(), (dir / "answers.txt").string(),
                           (dir / "stdout.txt").string(), (dir / "stderr.txt").string()};
      ChildId id = 0;
      std::string error;
      if (!start_child(child, &id, &error)) {
        outcomes[i] = refuse(error);
        return false;
      }
      running[id] = i;
      return true;
    };
    while (next < rows.size() || !running.empty()) {
      while (next < rows.size() && static_cast<int>(running.size()) < jobs) {
        const std::size_t i = next++;
        const Row& r = rows[i];
        std::string holder;
        if (!state.lock(r.number, &holder)) {
          outcomes[i] = refuse("running in " + holder);
          outcomes[i].status = "locked";
          continue;
        }
        // Another run may have done the row since the rows were chosen.
        const RowState now = a.has("only-missing") ? row_state(r, state, true) : RowState{};
        if (now.kind == RowState::kDone) {
          outcomes[i].ok = true;
          outcomes[i].status = "was done";  // by another run, meanwhile: not run again
          outcomes[i].days = now.days;
          state.unlock(r.number);
          continue;
        }
        if (!prepare_and_start(i)) settle(i);
      }
      if (running.empty()) continue;
      ChildId id = 0;
      int status = 0;
      if (!wait_child(&id, &status)) throw Failure("lost track of the running hgrvet processes");
      const auto it = running.find(id);
      if (it == running.end()) continue;
      const std::size_t i = it->second;
      running.erase(it);
      finish(i, status);
    }
    remove_work_root(root);
  }

  std::string& o = *table;
  char buf[160];
  std::snprintf(buf, sizeof buf, "%4s %5s %8s  %-9s %5s  %s\n", "Row", "Line", "Station", "Status", "Days",
                "Output / first diagnostic line");
  o += buf;
  int done = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const Outcome& x = outcomes[i];
    done += x.ok;
    std::snprintf(buf, sizeof buf, "%4d %5d %8s  %-9s %5d  ", r.number, r.line, r.station.c_str(), x.status.c_str(),
                  x.days);
    o += buf;
    o += x.ok ? r.output.string() : x.diagnostic;
    o += "\n";
  }
  const int failed = static_cast<int>(rows.size()) - done;
  o += std::to_string(rows.size()) + (rows.size() == 1 ? " row" : " rows");
  if (rows.size() != static_cast<std::size_t>(total)) o += " of " + std::to_string(total);
  if (a.has("only-missing")) o += ", " + std::to_string(already_done) + " already done";
  o += ": " + std::to_string(done) + " done, " + std::to_string(failed) + " failed\n";
  return failed == 0 ? "" : "failed";
}

}  // namespace

void set_argv0(const std::string& argv0) { g_argv0 = argv0; }

RunResult run(const std::vector<std::string>& args) {
  return run_tool("hgrvet-batch", args, help_text(), [](const std::vector<std::string>& argv) {
    RunResult res;
    if (!run_batch(argv, &res.out).empty()) res.status = kBadData;
    return res;
  });
}

}  // namespace hgrvet::tools::batch
