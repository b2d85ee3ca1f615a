#include "tools/batch/batch.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "kit/base/text_out.h"
#include "kit/batch/batch_record.h"
#include "kit/check/check.h"
#include "kit/batch/manifest.h"
#include "kit/output/file_names.h"
#include "kit/output/input_file.h"
#include "kit/output/output_file.h"
#include "kit/base/units.h"
#include "runtime/platform_process.h"
#include "tools/batch/row_table.h"
#include "tools/batch/sbatch.h"
#include "tools/batch/slices.h"
#include "tools/batch/state.h"

namespace hgrvet::tools::batch {

namespace fs = std::filesystem;
using platform::ChildId;
using platform::ChildRun;
using platform::hgrvet_file_name;
using platform::own_folder;
using platform::start_child;
using platform::wait_child;


namespace {

using Row = kit::ManifestRow;

// What became of a row in this run, each with the word the table and the
// journal print for it (kExit with hgrvet's exit status after it).
enum class RowStatus : std::uint8_t {
  kDone,       // run, and its output moved into place
  kUnchanged,  // run, and its output already held those bytes
  kWasDone,    // done by another run since the rows were chosen
  kMismatch,   // hgrvet said the day numbers do not match
  kNoDays,     // hgrvet wrote no daily line
  kExit,       // hgrvet ended with an exit status other than 0
  kNotMoved,   // run, but its output could not be put in place
  kNotRun,     // its files could not be prepared, or hgrvet not started
  kLocked,     // another run holds it
  kStopped,    // a request to stop came before it ended
};
struct StatusWord {
  RowStatus status;
  const char* word;
};
constexpr StatusWord kStatusWords[] = {
    {RowStatus::kDone, "done"},         {RowStatus::kUnchanged, "unchanged"}, {RowStatus::kWasDone, "was done"},
    {RowStatus::kMismatch, "mismatch"}, {RowStatus::kNoDays, "no days"},      {RowStatus::kExit, "status"},
    {RowStatus::kNotMoved, "not moved"}, {RowStatus::kNotRun, "not run"},    {RowStatus::kLocked, "locked"},
    {RowStatus::kStopped, "stopped"},
};

const char* status_word(RowStatus status) {
  for (const StatusWord& w : kStatusWords)
    if (w.status == status) return w.word;
  return "?";
}

struct Outcome {
  RowStatus status = RowStatus::kStopped;
  int exit_status = 0;  // hgrvet's, for kExit
  int days = 0;
  std::string diagnostic;
  // The row is done: its output is in place.
  bool ok() const { return status == RowStatus::kDone || status == RowStatus::kUnchanged || status == RowStatus::kWasDone; }
  // "done", "status 12".
  std::string text() const {
    return status == RowStatus::kExit ? std::string(status_word(status)) + " " + std::to_string(exit_status)
                                      : status_word(status);
  }
};

// --rows A-B, A-, -B or A: the first and last data row (last 0: to the end).
void parse_rows(const std::string& text, int* first, int* last) {
  const std::size_t dash = text.find('-');
  const std::string a = dash == std::string::npos ? text : text.substr(0, dash);
  const std::string b = dash == std::string::npos ? text : text.substr(dash + 1);
  auto bound = [&](const std::string& s, int fallback) {
    if (s.empty()) return fallback;
    const auto v = kit::parse_integer(s);
    if (!v || *v < 1 || *v > 100000000) usage("--rows " + text + ": give row numbers A-B, counting from 1");
    return static_cast<int>(*v);
  };
  *first = bound(a, 1);
  *last = bound(b, 0);
  if (dash != std::string::npos && a.empty() && b.empty()) usage("--rows " + text + ": give row numbers A-B");
  if (*last != 0 && *last < *first) usage("--rows " + text + ": the last row is before the first");
}

// --check: every row's daily input file and coefficient block judged as
// hgrvet-check judges them, the block's description against the daily file's
// station by the kit's one comparison of names; each finding is a line
// "row N: FILE:LINE:COL: text". True when no row has a finding.
bool check_rows(const std::vector<Row>& rows, int total, std::string* table) {
  std::map<std::string, std::string> coef_texts;  // each coefficient file read once
  int with_findings = 0;
  for (const Row& r : rows) {
    std::vector<kit::Finding> found;
    const int station = static_cast<int>(kit::parse_integer(r.station).value_or(0));  // 1..15, as read
    try {
      const std::string coef = kit::name_of(r.coef), input = kit::name_of(r.input);
      auto known = coef_texts.find(coef);
      if (known == coef_texts.end())
        known = coef_texts.emplace(coef, kit::read_existing_bytes(coef, "coefficient file")).first;
      found = kit::check_coefficients(coef, known->second, station);
      kit::DailyExtent extent;
      // Judged as hgrvet reads them: their bytes as stored.
      const std::vector<kit::Finding> d = kit::check_daily(input, kit::read_existing_bytes(input, "daily input file"), &extent);
      const std::vector<kit::Finding> n = kit::check_station_block(coef, known->second, station, extent.name, "set the row's station to");
      found.insert(found.end(), n.begin(), n.end());
      found.insert(found.end(), d.begin(), d.end());
    } catch (const Failure& f) {
      *table += "row " + std::to_string(r.number) + ": " + f.what() + "\n";
      ++with_findings;
      continue;
    }
    for (const kit::Finding& f : found) *table += "row " + std::to_string(r.number) + ": " + kit::finding_line(f) + "\n";
    with_findings += !found.empty();
  }
  *table += kit::counted(rows.size(), "row") +
            (static_cast<int>(rows.size()) == total ? std::string() : " of " + std::to_string(total)) + " checked: " +
            (with_findings == 0 ? std::string("no problems found")
                                : std::to_string(with_findings) + " with problems or warnings (hgrvet-check on the "
                                                                  "row's files gives the same lines)") +
            "\n";
  return with_findings == 0;
}

// No output may be a file the batch reads (the manifest, any row's input or
// coefficient file) or another row's output: every row is checked before the
// first one runs.
void check_files_in_use(const std::string& manifest, const kit::Manifest& m) {
  const std::vector<Row>& rows = m.rows;
  FilesInUse in_use;
  in_use.input(manifest, "the manifest");
  // An input many rows share is registered once, by its first row (the one a
  // clash would name anyway).
  std::unordered_set<std::string> inputs;
  for (const Row& row : rows) {
    const std::string line = std::to_string(row.line);
    if (const std::string input = kit::name_of(row.input); inputs.insert(input).second)
      in_use.input(input, "the input of line " + line + ",", row.input_cell);
    if (const std::string coef = kit::name_of(row.coef); inputs.insert(coef).second)
      in_use.input(coef, "the coefficient file of line " + line + ",", row.coef_cell);
  }
  for (const Row& row : rows) {
    try {
      in_use.output(kit::name_of(row.output), "output", kBadData, row.output_cell,
                    "the output of line " + std::to_string(row.line) + ",");
    } catch (const Failure& f) {
      throw Failure(place(manifest, row.line, m.output_column) + ": " + f.what());
    }
  }
}

// Every output's folder exists and this user may write in it, and no output
// lies in the manifest's state folder (where the locks and records of the rows
// are): checked for every row before the first one runs (or a job array is
// submitted), so that no row's work is done only to find its output cannot be
// moved. Each folder is looked at once, however many outputs it holds.
void check_output_folders(const std::string& manifest, const kit::Manifest& m) {
  const std::string state = kit::resolved_name(state_folder_of(manifest));
  const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
  struct Folder {
    const Row* first = nullptr;
    int rows = 0;
    std::string fault;  // empty when the folder is fit
  };
  std::unordered_map<std::string, Folder> folders;
  std::vector<std::string> order;  // the folders in the order of their first row
  std::unordered_map<std::string, std::string> full_name;  // of each folder as the rows name it
  for (const Row& row : m.rows) {
    const std::string named = kit::name_of(row.output.parent_path());
    auto [known_name, fresh_name] = full_name.try_emplace(named);
    if (fresh_name)
      known_name->second =
          named.empty() ? kit::name_of(kit::as_path(kit::resolved_name(kit::name_of(row.output))).parent_path())
                        : kit::resolved_name(named);
    const std::string& folder = known_name->second;
    auto [it, fresh] = folders.try_emplace(folder);
    ++it->second.rows;
    if (!fresh) continue;
    it->second.first = &row;
    order.push_back(folder);
    const bool in_state = platform::same_file_name(folder, state) ||
                          (folder.size() > state.size() &&
                           platform::same_file_name(folder.substr(0, state.size() + 1), state + sep));
    platform::FileInfo info;
    platform::SysError e;
    const bool known = platform::file_ops().info(folder.c_str(), &info, &e);
    if (in_state)
      it->second.fault = "lies in the manifest's state folder " + state +
                         ", which holds the rows' locks and records; name an output outside it";
    else if (!known)
      it->second.fault = "its folder " + folder + " cannot be looked at: " + e.text;
    else if (info.kind == platform::FileKind::Missing)
      it->second.fault = "its folder " + folder + " does not exist; make it before the run (mkdir -p)";
    else if (info.kind != platform::FileKind::Directory)
      it->second.fault = "its folder " + folder + " is not a folder; name an output in a folder";
    else if (!info.writable)
      it->second.fault = "its folder " + folder + " is not writable by this user; give it write permission or name "
                         "another folder";
  }
  std::string first;
  int bad_rows = 0, bad_folders = 0;
  for (const std::string& folder : order) {
    const Folder& f = folders[folder];
    if (f.fault.empty()) continue;
    if (first.empty())
      first = place(manifest, f.first->line, m.output_column) + ": output " + f.first->output_cell + ": " + f.fault;
    bad_rows += f.rows;
    ++bad_folders;
  }
  if (first.empty()) return;
  if (bad_rows > 1)
    first += " (" + std::to_string(bad_rows) + " rows' outputs in " + kit::counted(bad_folders, "folder") +
             " cannot be written)";
  throw Failure(first + "; no row was run");
}

// The files of one row's working folder: what the batch puts there and what
// hgrvet writes (its answers name out.txt).
constexpr const char* kRowFiles[] = {"COEFHGRV.DAT", "in.txt",  "answers.txt", "stdout.txt",
                                     "stderr.txt",   "out.txt", "room.txt"};

bool is_file(const fs::path& p) {
  platform::FileInfo info;
  platform::SysError e;
  return platform::file_ops().info(kit::name_of(p).c_str(), &info, &e) && info.kind == platform::FileKind::Regular;
}

// A fresh folder for the runs of this batch, in the system's temporary folder.
fs::path make_work_root() {
  std::string temp;
  platform::SysError e;
  if (!platform::folder_ops().temp_folder(&temp, &e)) throw Failure("cannot find the temporary folder: " + e.text);
  std::random_device rd;
  for (int attempt = 0; attempt < 20; ++attempt) {
    const fs::path p = kit::as_path(temp) / kit::fmt("hgrvet-batch-%08x", static_cast<unsigned>(rd()));
    if (platform::folder_ops().make(kit::name_of(p).c_str(), &e)) return p;
  }
  throw Failure("cannot make a working folder in " + temp + ": " + e.text);
}

// Removes a row's working folder; false when something of it is still there.
bool remove_row_folder(const fs::path& dir) {
  for (const char* f : kRowFiles) platform::file_ops().remove(kit::name_of(dir / f).c_str(), nullptr);
  platform::SysError e;
  if (platform::folder_ops().remove_empty(kit::name_of(dir).c_str(), &e)) return true;
  platform::FileInfo info;
  return platform::file_ops().info(kit::name_of(dir).c_str(), &info, &e) && info.kind == platform::FileKind::Missing;
}

// Removes the runs' working folder with the row folders still in it. A
// process's files can stay open for a moment after the system has reported
// its end (under wine, and where a virus scanner looks at new files), so a
// removal that fails is tried again, 10 ms apart, for up to two seconds before
// the folder is left where it is.
void remove_work_root(const fs::path& root, std::vector<fs::path> rows_left) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    rows_left.erase(std::remove_if(rows_left.begin(), rows_left.end(), remove_row_folder), rows_left.end());
    platform::SysError e;
    if (rows_left.empty() && platform::folder_ops().remove_empty(kit::name_of(root).c_str(), &e)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string slurp(const fs::path& p) {
  if (!is_file(p)) return {};
  return kit::read_file_bytes(kit::name_of(p), "file of an hgrvet run");
}

// What runs of this manifest killed before their end left (the state folder
// names their working folders while they run): each working folder with its
// row folders, and beside the outputs they were putting in place the
// temporary files (.hgrvet-*.tmp) that hold a row's output. A temporary file
// is the lost run's only when its bytes are the bytes, or the first part of
// them (killed while writing it), of that run's own copy of the row's output
// (row-N/out.txt of its working folder): no other run's file is touched.
void remove_lost_work(const StateFolder& state, const std::vector<kit::ManifestRow>& rows) {
  std::map<int, const kit::ManifestRow*> by_number;
  for (const kit::ManifestRow& r : rows) by_number.emplace(r.number, &r);
  for (const StateFolder::LostWork& w : state.lost_work()) {
    const fs::path root = kit::as_path(w.root);
    std::vector<std::string> names;
    platform::SysError e;
    if (platform::folder_ops().list(w.root.c_str(), &names, &e)) {
      std::vector<fs::path> row_folders;
      for (const std::string& n : names) {
        if (n.rfind("row-", 0) != 0) continue;
        const fs::path dir = root / n;
        row_folders.push_back(dir);
        const std::optional<std::int64_t> number = kit::parse_integer(n.substr(4));
        const auto row = number ? by_number.find(static_cast<int>(*number)) : by_number.end();
        if (row == by_number.end()) continue;
        std::string out;
        try {
          out = slurp(dir / "out.txt");
        } catch (const Failure&) {
          continue;
        }
        std::string target;
        if (out.empty() || !platform::file_ops().resolve(kit::name_of(row->second->output).c_str(), &target, &e))
          continue;
        const std::string folder = kit::name_of(kit::as_path(target).parent_path());
        std::vector<std::string> beside;
        if (!platform::folder_ops().list(folder.c_str(), &beside, &e)) continue;
        for (const std::string& t : beside) {
          if (t.size() <= 12 || t.rfind(".hgrvet-", 0) != 0 || t.compare(t.size() - 4, 4, ".tmp") != 0) continue;
          const fs::path temp = kit::as_path(folder) / t;
          std::string bytes;
          try {
            bytes = slurp(temp);
          } catch (const Failure&) {
            continue;
          }
          if (!bytes.empty() && out.compare(0, bytes.size(), bytes) == 0)
            platform::file_ops().remove(kit::name_of(temp).c_str(), nullptr);
        }
      }
      remove_work_root(root, row_folders);
    }
    state.end_work(w.run_file);
  }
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

// The lines of a text, a last one without its line end counted too.
std::size_t line_count(const std::string& text) {
  const auto ends = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  return ends + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// The conditions of the system that end a run of hgrvet whatever its data,
// told by the system's words in the diagnostic, and what mends them: the
// temporary folder, where each row's files are, full; the open-file limit
// below the files hgrvet holds at once (its three consoles, the coefficient
// file, the input and the output).
struct SystemCause {
  const char* words;
  bool room;  // the temporary folder's room, else the open-file limit
};
constexpr SystemCause kSystemCauses[] = {
    {"No space left on device", true},
    {"Disk quota exceeded", true},
    {"There is not enough space on the disk", true},
    {"Too many open files", false},
};

// The diagnostic with the mend of the system's condition that it names, if
// any; `temp` the temporary folder the rows' working folders are in.
std::string with_system_mend(const std::string& diagnostic, const std::string& temp) {
  for (const SystemCause& c : kSystemCauses) {
    if (diagnostic.find(c.words) == std::string::npos) continue;
    return diagnostic +
           (c.room ? "; the temporary folder " + temp +
                         " holds each row's files: free space in it, or set TMPDIR to a folder with room"
                   : std::string("; hgrvet holds six files at once: raise the open-file limit (ulimit -n 64)"));
  }
  return diagnostic;
}

// Why a run that failed wrote no diagnostic, when its working folder is the
// cause: a standard error that could not be written because the folder takes
// no more bytes (told by writing 64 KiB there). Empty when it takes them.
std::string unwritten_why(const fs::path& dir) {
  const fs::path room = dir / "room.txt";
  std::string why;
  try {
    kit::write_new_file(kit::name_of(room), std::string(65536, ' '));
  } catch (const Failure& f) {
    why = std::string("no diagnostic written, and the working folder takes no more: ") + f.what();
  }
  platform::file_ops().remove(kit::name_of(room).c_str(), nullptr);
  return why;
}

// What a finished run left in its folder; `out` its output's bytes. The
// output is not split into lines: its days are its lines after the two of
// the header (whether they are whole is for --status and summary to read).
Outcome judge(int status, const fs::path& dir, const std::string& out) {
  Outcome o;
  const std::size_t out_lines = line_count(out);
  o.days = out_lines > 2 ? static_cast<int>(out_lines) - 2 : 0;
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
    o.status = RowStatus::kMismatch;
    return o;
  }
  if (status != 0) {
    o.status = RowStatus::kExit;
    o.exit_status = status;
    // hgrvet ends by a signal n with 128 + n, after its own message when it
    // could write one; a signal it cannot catch leaves none.
    if (o.diagnostic.empty() && status > 128) {
      o.diagnostic = "stopped by signal " + std::to_string(status - 128) + " before it wrote a diagnostic";
      return o;
    }
    if (o.diagnostic.empty()) o.diagnostic = unwritten_why(dir);
    o.diagnostic = with_system_mend(o.diagnostic, kit::name_of(dir.parent_path().parent_path()));
    return o;
  }
  if (o.days == 0) {
    o.status = RowStatus::kNoDays;
    if (o.diagnostic.empty()) o.diagnostic = "no daily line written (is the study period empty?)";
    return o;
  }
  o.status = RowStatus::kDone;
  return o;
}

Outcome refuse(const std::string& why, RowStatus status = RowStatus::kNotRun) {
  Outcome o;
  o.status = status;
  o.diagnostic = why;
  return o;
}

// hgrvet's answers for a row: the station number, the input and output names.
std::string answers(const Row& r) { return r.station + "\nin.txt\nout.txt\n"; }

// The content hash of a station's block of a coefficient file's text.
using BlockHash = std::function<std::uint64_t(const std::string& coef, int station)>;

// Prepares a row's working folder: the coefficient file as COEFHGRV.DAT, the
// input, and hgrvet's answers. A Failure says what could not be made. Gives
// what the run is made from: each file stamped before it is read, so that a
// change while it is read shows as a change afterwards.
kit::MadeFrom prepare_row(const Row& r, const fs::path& dir, const BlockHash& block_hash) {
  kit::MadeFrom made;
  made.station = r.station;
  made.version = kVersion;
  made.input = kit::resolved_name(kit::name_of(r.input));
  made.coef = kit::resolved_name(kit::name_of(r.coef));
  made.output = kit::resolved_name(kit::name_of(r.output));
  made.input_file = kit::stamp_of(made.input);
  made.coef_file = kit::stamp_of(made.coef);
  platform::SysError e;
  if (!platform::folder_ops().make(kit::name_of(dir).c_str(), &e))
    throw Failure("cannot prepare the working folder: " + kit::name_of(dir) + ": " + e.text);
  const std::string coef = kit::read_file_bytes(kit::name_of(r.coef), "coefficient file");
  const auto station = kit::parse_integer(r.station);
  made.coef_block = block_hash(coef, station ? static_cast<int>(*station) : 0);
  made.coef_file.hash = kit::content_hash(coef);
  kit::write_new_file(kit::name_of(dir / "COEFHGRV.DAT"), coef);
  const std::string input = kit::read_file_bytes(kit::name_of(r.input), "daily input file");
  made.input_file.hash = kit::content_hash(input);
  kit::write_new_file(kit::name_of(dir / "in.txt"), input);
  kit::write_new_file(kit::name_of(dir / "answers.txt"), answers(r));
  return made;
}

// The output's bytes now, when it is a file that can be read.
std::optional<std::string> existing_bytes(const fs::path& p) {
  if (!is_file(p)) return std::nullopt;
  try {
    return kit::read_file_bytes(kit::name_of(p), "output file");
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// The scheduler's name of this task, for the journal: Slurm's JOB_TASK (or
// its job), PBS's or SGE's array index; empty outside a scheduler.
std::string task_name() {
  const Environment env = process_environment();
  if (const auto job = env("SLURM_ARRAY_JOB_ID"), task = env("SLURM_ARRAY_TASK_ID"); job && task)
    return *job + "_" + *task;
  for (const char* name : {"SLURM_JOB_ID", "PBS_ARRAYID", "PBS_ARRAY_INDEX", "SGE_TASK_ID"})
    if (const auto v = env(name)) return *v;
  return {};
}

// Runs the rows, `jobs` hgrvet runs at a time, each in a working folder of
// its own and under its lock in the manifest's state folder. Each row is a run
// of its own: its output is moved into place (through the kit's OutputSet) as
// soon as it is done, so a batch stopped or killed part way keeps the rows it
// finished; a failed row's diagnostic is kept in the state folder. A request
// to stop ends the running rows (they and the rows not started are "stopped",
// which is no failure of the row). `only_missing`: a row another run has done
// since the rows were chosen is not run again ("was done").
//
// A row's own file work (its lock, its working folder, reading what hgrvet
// left, putting the output in place, its records) is done by a worker thread
// of the row, so that the rows' file work goes on side by side and beside the
// runs of hgrvet: a few more workers than `jobs` take the next rows, prepare
// them and wait for a run slot, and the slots are given in the rows' order
// (a row run again after a signal first), so that -j 1 runs the rows one after
// another in their order with the next row already prepared. The main thread
// only watches for a request to stop.
class RowRuns {
 public:
  RowRuns(const std::vector<Row>& rows, const fs::path& program, int jobs, bool only_missing, int retries,
          StateFolder& state)
      : rows_(rows),
        program_(program),
        jobs_(jobs),
        only_missing_(only_missing),
        retries_(retries),
        state_(state),
        journal_(state.folder(), task_name()),
        outcomes_(rows.size()),
        made_(rows.size()),
        retried_(rows.size(), 0),
        passed_(rows.size(), 0) {}

  std::vector<Outcome> run() {
    root_ = make_work_root();
    const std::string run_file = state_.begin_work(kit::name_of(root_));
    // Beside the `jobs` rows whose hgrvet runs, as many rows again (up to 8)
    // being prepared or put in place.
    const std::size_t workers = std::min(rows_.size(), static_cast<std::size_t>(jobs_) +
                                                           static_cast<std::size_t>(std::clamp(jobs_, 2, 8)));
    std::vector<std::thread> threads;
    std::string no_thread;
    for (std::size_t w = 0; w < workers; ++w) {
      {
        const std::lock_guard<std::mutex> hold(mutex_);
        ++workers_left_;
      }
      try {
        threads.push_back(platform::worker_thread([this] { work(); }));
      } catch (const std::system_error& e) {
        // The system gives no more threads (a process limit): the workers
        // made do the rows.
        const std::lock_guard<std::mutex> hold(mutex_);
        --workers_left_;
        no_thread = e.what();
        break;
      }
    }
    if (threads.empty()) {
      remove_work_root(root_, {});
      state_.end_work(run_file);
      throw Failure("cannot start a thread for the rows' work: " + no_thread +
                    "; raise the limit of processes and threads (ulimit -u)");
    }
    watch_for_stop();
    for (std::thread& t : threads) t.join();
    remove_work_root(root_, folders_left_);
    state_.end_work(run_file);
    return outcomes_;
  }

 private:
  struct Ended {
    int status = 0;
    double cpu = 0;
    std::int64_t start_ns = 0;  // system clock, ns since 1970
    std::chrono::steady_clock::time_point started, ended;
  };

  static bool stop_requested() { return platform::stop_request() != 0; }
  fs::path folder_of(std::size_t i) const { return root_ / ("row-" + std::to_string(rows_[i].number)); }

  // The main thread: until the workers are done, a request to stop ends the
  // running hgrvet processes and wakes the rows waiting for a slot.
  void watch_for_stop() {
    std::unique_lock<std::mutex> lk(mutex_);
    bool stopped = false;
    while (workers_left_ > 0) {
      done_cv_.wait_for(lk, std::chrono::milliseconds(20));
      if (stopped || !stop_requested()) continue;
      stopped = true;
      platform::stop_children();
      slot_cv_.notify_all();
    }
  }

  void work() {
    for (;;) {
      std::size_t i = 0;
      {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (next_ >= rows_.size() || stop_requested()) break;
        i = next_++;
      }
      // Whatever a row's work throws ends that row, never the run: an
      // exception leaving a worker thread would end the whole process.
      try {
        run_row(i);
      } catch (const std::exception& f) {
        outcomes_[i] = refuse(f.what());
        try {
          settle(i);
          drop_folder(i);
        } catch (const std::exception&) {
          // The row stays failed; its folder goes with the work root.
        }
      }
      const std::lock_guard<std::mutex> hold(mutex_);
      pass_turn(i);
    }
    const std::lock_guard<std::mutex> hold(mutex_);
    --workers_left_;
    slot_cv_.notify_all();
    done_cv_.notify_all();
  }

  // One row, step by step: its working folder made while earlier rows run;
  // its run slot, in the rows' order; its lock, taken only then, so that a
  // run holds the locks of the rows it runs and of no row waiting; hgrvet's
  // run (again when it died by a signal and --retries allows); its output put
  // in place; its records; its folder removed.
  void run_row(std::size_t i) {
    const bool prepared = prepare(i);
    if (!take_slot(i, false)) {
      outcomes_[i] = Outcome{};  // stopped before its turn
      drop_folder(i);
      return;
    }
    if (!take(i)) {
      give_slot();
      drop_folder(i);
      return;
    }
    if (!prepared) {
      give_slot();
      settle(i);
      drop_folder(i);
      return;
    }
    for (;;) {
      Ended e;
      if (!run_hgrvet(i, &e)) {
        settle(i);
        drop_folder(i);
        return;
      }
      const std::string bytes = slurp(folder_of(i) / "out.txt");
      outcomes_[i] = judge(e.status, folder_of(i), bytes);
      if (stop_requested()) {
        outcomes_[i] = Outcome{};  // ended by the request to stop, not by its data
      } else if (run_again(i, e.status)) {
        // The attempt's line says that the row runs again, and which retry.
        account(i, e, outcomes_[i].text() + "; retry " + std::to_string(retried_[i]) + " of " + std::to_string(retries_));
        const bool again = prepare(i);
        if (!take_slot(i, true)) outcomes_[i] = Outcome{};
        else if (!again) give_slot();
        else continue;
        settle(i);
        drop_folder(i);
        return;
      } else if (outcomes_[i].ok()) {
        put_in_place(i, bytes);
      }
      settle(i);
      account(i, e, outcomes_[i].text());
      drop_folder(i);
      return;
    }
  }

  // The row's lock; false, with the row's outcome, when another run holds it,
  // it cannot be taken, or (--only-missing) another run has done the row
  // since the rows were chosen.
  bool take(std::size_t i) {
    const Row& r = rows_[i];
    std::string holder;
    try {
      if (!state_.lock(r.number, &holder)) {
        outcomes_[i] = refuse("locked by " + holder + ", which is running it", RowStatus::kLocked);
        return false;
      }
    } catch (const Failure& f) {
      outcomes_[i] = refuse(f.what());
      return false;
    }
    RowState now;
    if (only_missing_) {
      const std::lock_guard<std::mutex> hold(reader_mutex_);
      now = row_state(r, state_, true);
    }
    if (now.kind == RowState::kDone) {
      outcomes_[i].status = RowStatus::kWasDone;  // by another run, meanwhile: not run again
      outcomes_[i].days = now.days;
      state_.unlock(r.number);
      return false;
    }
    return true;
  }

  // A station's block of a coefficient file, hashed once for each file's
  // content and station: the rows of a manifest mostly share one file.
  std::uint64_t block_hash(const std::string& coef, int station) {
    const std::pair<std::uint64_t, int> key{kit::content_hash(coef), station};
    const std::lock_guard<std::mutex> hold(reader_mutex_);
    const auto [it, fresh] = block_hashes_.try_emplace(key, 0);
    if (fresh) it->second = kit::coefficient_block_hash(coef, station);
    return it->second;
  }

  // The row's working folder; false, with its outcome, when it cannot be made.
  bool prepare(std::size_t i) {
    const Row& r = rows_[i];
    if (!is_file(r.input)) {
      outcomes_[i] = refuse(kit::name_of(r.input) + ": no such input file: correct the row's input cell");
      return false;
    }
    if (!is_file(r.coef)) {
      outcomes_[i] = refuse(kit::name_of(r.coef) + ": no such coefficient file: correct the row's coef cell");
      return false;
    }
    try {
      made_[i] = prepare_row(r, folder_of(i), [this](const std::string& coef, int station) {
        return block_hash(coef, station);
      });
    } catch (const Failure& f) {
      outcomes_[i] = refuse(f.what());
      return false;
    }
    return true;
  }

  // hgrvet run in the row's folder, in the run slot the row holds, which is
  // given back as soon as hgrvet has ended; false, with the row's outcome, when
  // it could not be started or waited for.
  bool run_hgrvet(std::size_t i, Ended* e) {
    const fs::path dir = folder_of(i);
    const ChildRun child{kit::name_of(program_), kit::name_of(dir), kit::name_of(dir / "answers.txt"),
                         kit::name_of(dir / "stdout.txt"), kit::name_of(dir / "stderr.txt")};
    ChildId id = 0;
    std::string error;
    const bool started = start_child(child, &id, &error);
    e->started = std::chrono::steady_clock::now();
    e->start_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    // A request to stop that came as it started: the main thread may have
    // ended the running children before this one was among them.
    if (started && stop_requested()) platform::stop_children();
    const bool waited = started && platform::wait_for_child(id, &e->status, &e->cpu);
    e->ended = std::chrono::steady_clock::now();
    give_slot();
    if (!started) outcomes_[i] = refuse(error);
    if (started && !waited) outcomes_[i] = refuse("lost track of the row's hgrvet process");
    return waited;
  }

  // --retries: a row whose hgrvet died by a signal (a node's memory killer, a
  // lost process) is run again, under the lock it still holds, before the
  // next row; a row that failed with a status of its own is not.
  bool run_again(std::size_t i, int status) {
    if (outcomes_[i].ok() || status <= 128 || retried_[i] >= retries_ || !remove_row_folder(folder_of(i)))
      return false;
    ++retried_[i];
    return true;
  }

  // The row's output moved into place, and the record of what it was made
  // from written. An output whose bytes are the ones it has already is left as
  // it is (its file, its modification time): only its record is new.
  void put_in_place(std::size_t i, const std::string& bytes) {
    const Row& r = rows_[i];
    try {
      if (existing_bytes(r.output) != bytes) {
        OutputSet row_output;
        row_output.stage(kit::name_of(r.output), bytes);
        row_output.commit();
      } else {
        outcomes_[i].status = RowStatus::kUnchanged;
      }
      made_[i].output_file = kit::stamp_of(made_[i].output);
      made_[i].output_file.hash = kit::content_hash(bytes);
      made_[i].days = outcomes_[i].days;
    } catch (const Failure& f) {
      outcomes_[i] = refuse(f.what(), RowStatus::kNotMoved);
      return;
    }
    // The output is in place; without its record it shows as stale.
    try {
      state_.record_made(r.number, made_[i]);
    } catch (const Failure& f) {
      outcomes_[i].diagnostic = std::string("its record was not written: ") + f.what();
    }
  }

  // The row's last attempt kept in the state folder, and its lock given back;
  // a row stopped by a request to stop leaves what an earlier attempt said.
  void settle(std::size_t i) {
    const Row& r = rows_[i];
    try {
      if (outcomes_[i].ok()) {
        state_.clear_failure(r.number);
      } else if (outcomes_[i].status != RowStatus::kStopped) {
        state_.record_failure(r, outcomes_[i].text(), outcomes_[i].diagnostic);
      }
    } catch (const Failure& f) {
      outcomes_[i].diagnostic += std::string(" (") + f.what() + ")";
    }
    state_.unlock(r.number);
  }

  // Each run of a row in the run's journal, as soon as it has ended.
  void account(std::size_t i, const Ended& e, const std::string& outcome) {
    Journal::Entry j;
    j.row = &rows_[i];
    j.start_ns = e.start_ns;
    j.wall = std::chrono::duration<double>(e.ended - e.started).count();
    j.cpu = e.cpu;
    j.status = e.status;
    j.outcome = outcome;
    const std::lock_guard<std::mutex> hold(mutex_);
    journal_.add(j);
  }

  // The row's working folder removed; what is still open goes with the
  // working root at the end.
  void drop_folder(std::size_t i) {
    if (remove_row_folder(folder_of(i))) return;
    const std::lock_guard<std::mutex> hold(mutex_);
    folders_left_.push_back(folder_of(i));
  }

  // A run slot for row i: in the rows' order, a row run again first; false
  // when a request to stop came while it waited.
  bool take_slot(std::size_t i, bool again) {
    std::unique_lock<std::mutex> lk(mutex_);
    if (again) ++waiting_again_;
    slot_cv_.wait(lk, [&] {
      return stop_requested() || (running_ < jobs_ && (again || (turn_ == i && waiting_again_ == 0)));
    });
    if (again) --waiting_again_;
    slot_cv_.notify_all();
    if (stop_requested()) return false;
    ++running_;
    if (!again) pass_turn(i);
    return true;
  }

  void give_slot() {
    const std::lock_guard<std::mutex> hold(mutex_);
    --running_;
    slot_cv_.notify_all();
  }

  // Row i needs no first slot any more: the next row's turn comes once every
  // row before it has had its own. Called with mutex_ held.
  void pass_turn(std::size_t i) {
    if (passed_[i]) return;
    passed_[i] = 1;
    while (turn_ < passed_.size() && passed_[turn_]) ++turn_;
    slot_cv_.notify_all();
  }

  const std::vector<Row>& rows_;
  const fs::path program_;
  const int jobs_;
  const bool only_missing_;
  const int retries_;
  StateFolder& state_;
  Journal journal_;                   // under mutex_
  std::vector<Outcome> outcomes_;     // each row's by its worker alone
  std::vector<kit::MadeFrom> made_;   // the same
  std::vector<int> retried_;          // the same
  fs::path root_;
  // hgrvet's own readers (a coefficient file's blocks, a daily file's header)
  // keep the state of their units in one place: one reading at a time.
  std::mutex reader_mutex_;
  std::map<std::pair<std::uint64_t, int>, std::uint64_t> block_hashes_;  // under reader_mutex_
  std::mutex mutex_;  // what follows, and the journal
  std::condition_variable slot_cv_, done_cv_;
  std::size_t next_ = 0;          // the next row a worker takes
  std::size_t turn_ = 0;          // the first row whose first slot is still to come
  std::vector<char> passed_;      // rows whose first slot has come or is not needed
  int running_ = 0;               // hgrvet processes running
  int waiting_again_ = 0;         // rows to run again, waiting for a slot
  std::size_t workers_left_ = 0;
  std::vector<fs::path> folders_left_;
};

std::vector<Outcome> run_rows(const std::vector<Row>& rows, const fs::path& program, int jobs, bool only_missing,
                              int retries, StateFolder& state) {
  if (rows.empty()) return {};
  return RowRuns(rows, program, jobs, only_missing, retries, state).run();
}

// The table of the rows: status, days written, the output or the first
// diagnostic line; the last line counts them.
std::string table_text(const std::vector<Row>& rows, const std::vector<Outcome>& outcomes, int total,
                       const std::optional<std::size_t>& already_done) {
  const RowTable table("Status", true, "Output / first diagnostic line");
  std::string o = table.head();
  int done = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const Outcome& x = outcomes[i];
    done += x.ok();
    o += table.line(r, x.text(), x.days, x.ok() ? kit::name_of(r.output) : x.diagnostic);
  }
  // Rows another run holds and rows a request to stop left are neither done
  // nor failed: each has its own count, shown when there are any.
  int locked = 0, stopped = 0;
  for (const Outcome& x : outcomes) {
    locked += x.status == RowStatus::kLocked;
    stopped += x.status == RowStatus::kStopped;
  }
  const int failed = static_cast<int>(rows.size()) - done - locked - stopped;
  o += kit::counted(rows.size(), "row");
  if (rows.size() != static_cast<std::size_t>(total)) o += " of " + std::to_string(total);
  if (already_done) o += ", " + std::to_string(*already_done) + " already done";
  o += ": " + std::to_string(done) + " done, " + std::to_string(failed) + " failed";
  if (locked > 0) o += ", " + std::to_string(locked) + " locked by another run";
  if (stopped > 0) o += ", " + std::to_string(stopped) + " stopped";
  o += "\n";
  return o;
}

// hgrvet's executable: --hgrvet, else hgrvet beside this program.
fs::path hgrvet_program(const Args& a) {
  fs::path program;
  if (a.has("hgrvet")) {
    program = kit::as_path(a.get("hgrvet"));
  } else {
    const std::string folder = own_folder();
    if (folder.empty()) usage("cannot tell where this program is; name hgrvet with --hgrvet PATH");
    program = kit::as_path(folder) / hgrvet_file_name();
  }
  if (!is_file(program))
    throw Failure(kit::name_of(program) + ": hgrvet's executable is not there (name it with --hgrvet PATH)");
  return kit::as_path(kit::resolved_name(kit::name_of(program)));
}

// A program on the PATH, or nothing.
std::optional<fs::path> on_path(const char* program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
#ifdef _WIN32
  const char separator = ';';
#else
  const char separator = ':';
#endif
  const std::string all = path;
  std::size_t pos = 0;
  while (pos <= all.size()) {
    std::size_t end = all.find(separator, pos);
    if (end == std::string::npos) end = all.size();
    if (end > pos) {
      const fs::path p = kit::as_path(all.substr(pos, end - pos)) / program;
      if (is_file(p)) return p;
    }
    pos = end + 1;
  }
  return std::nullopt;
}

// What a program on the PATH writes on standard output, given `input` on its
// standard input (the platform's process calls pass no arguments; scontrol
// reads its commands from standard input), in a working folder of its own.
// Nothing when it is not there, cannot be run or fails.
std::optional<std::string> output_of(const char* program, const std::string& input) {
  const std::optional<fs::path> exe = on_path(program);
  if (!exe) return std::nullopt;
  const fs::path root = make_work_root();
  std::optional<std::string> out;
  try {
    kit::write_new_file(kit::name_of(root / "answers.txt"), input);
    const ChildRun child{kit::name_of(*exe), kit::name_of(root), kit::name_of(root / "answers.txt"),
                         kit::name_of(root / "stdout.txt"), kit::name_of(root / "stderr.txt")};
    ChildId id = 0;
    int status = -1;
    std::string error;
    if (start_child(child, &id, &error) && wait_child(&id, &status) && status == 0) out = slurp(root / "stdout.txt");
  } catch (const Failure&) {
    out.reset();
  }
  remove_row_folder(root);
  return out;
}

// --sbatch N or N%M: the array's tasks, and at most how many of them run at
// once (0: no limit). Refused beyond the most tasks this Slurm takes in one
// array (MaxArraySize, else Slurm's default).
void array_tasks(const Args& a, ArrayJob* job) {
  const std::string& array_text = a.get("sbatch");
  const std::size_t pct = array_text.find('%');
  auto whole = [&](const std::string& text) {
    const auto v = kit::parse_integer(text);
    if (!v || *v < 1 || *v > 100000000)
      usage("--sbatch " + array_text + ": give the number of tasks N (1 or more), or N%M to run at most M of them at once");
    return static_cast<int>(*v);
  };
  job->tasks = whole(array_text.substr(0, pct));
  if (pct != std::string::npos) job->at_once = whole(array_text.substr(pct + 1));
  std::optional<long> limit;
  if (job->tasks > 1) {
    if (const std::optional<std::string> config = output_of("scontrol", "show config\n")) limit = max_array_size(*config);
  }
  const long most = limit.value_or(kDefaultMaxArraySize);
  if (job->tasks > most)
    usage("--sbatch " + array_text + ": Slurm takes at most " + std::to_string(most) + " tasks in one array (" +
          (limit ? std::string("its MaxArraySize") : std::string("its default MaxArraySize; scontrol show config did not say")) +
          "); give --sbatch " + std::to_string(most) + " or fewer (each task runs its share of the rows), and --sbatch N%M "
          "to run at most M tasks at once");
}

// --sbatch N: the job script of an array of N tasks running this manifest.
std::string array_job_script(const Args& a, const fs::path& program, const std::vector<Row>& rows_of,
                             const std::string& manifest_text) {
  const int rows = static_cast<int>(rows_of.size());
  ArrayJob job;
  array_tasks(a, &job);
  job.work = input_bytes(rows_of);
  job.manifest_id = manifest_identity(rows, manifest_text);
  job.cpus = a.has("jobs") ? static_cast<int>(option_integer(a, "jobs", 1, 1024)) : 1;
  job.rows = rows;
  job.retries = a.has("retries") ? static_cast<int>(option_integer(a, "retries", 0, 100)) : 0;
  job.manifest = kit::resolved_name(a.positional[0]);
  job.hgrvet = kit::name_of(program);
  const std::string folder = own_folder();
  if (folder.empty()) usage("cannot tell where this program is, for the job script's command");
  // This program beside hgrvet, with the system's ending of hgrvet's file name ("", ".exe").
  const char* ending = hgrvet_file_name() + std::string_view("hgrvet").size();
  job.batch_program = kit::name_of(kit::as_path(folder) / (std::string("hgrvet-batch") + ending));
  job.state_folder = state_folder_of(job.manifest);
  std::string script = sbatch_script(job);  // refuses a name it cannot hold before the folder is made
  make_state_folder(job.manifest);
  return script;
}

// --dry-run: the rows a run would run, with their state now; nothing is run,
// nothing written.
std::string dry_run_table(const std::vector<Row>& rows, const std::vector<RowState>& states, int total,
                          const std::optional<std::size_t>& already_done) {
  const RowTable table("State", false, "Output");
  std::string o = table.head();
  for (std::size_t k = 0; k < rows.size(); ++k) o += table.line(rows[k], kind_name(states[k].kind), 0, kit::name_of(rows[k].output));
  o += kit::counted(rows.size(), "row");
  if (rows.size() != static_cast<std::size_t>(total)) o += " of " + std::to_string(total);
  o += " would run";
  if (already_done) o += ", " + std::to_string(*already_done) + " already done";
  o += "\n";
  return o;
}

// --sbatch N --dry-run: each task's slice of the rows, and how many of them
// are not done (what the task would run); no script, no state folder.
std::string array_dry_run(const Args& a, const std::vector<Row>& rows, const std::string& manifest) {
  ArrayJob job;
  array_tasks(a, &job);
  StateFolder state(state_folder_of(manifest));
  state.take_listing();
  kit::SharedFiles shared;
  const int total = static_cast<int>(rows.size());
  job.rows = total;
  job.work = input_bytes(rows);
  const std::vector<int> starts = task_starts(job);
  std::string o = "Task   Rows            Count  Not done  Input bytes\n";
  int to_run = 0;
  for (int t = 0; t < job.tasks; ++t) {
    const Slice slice = slice_at(starts, total, t);
    int not_done = 0;
    unsigned long long bytes = 0;
    for (int r = slice.first; r <= slice.last; ++r) {
      not_done += row_state(rows[static_cast<std::size_t>(r - 1)], state, false, &shared).kind != RowState::kDone;
      if (!job.work.empty()) bytes += job.work[static_cast<std::size_t>(r - 1)];
    }
    to_run += not_done;
    const std::string range =
        slice.size() > 0 ? std::to_string(slice.first) + "-" + std::to_string(slice.last) : std::string("none");
    o += kit::fmt("%4d   %-14s %6d  %8d  %11s\n", t, range.c_str(), slice.size(), not_done,
                  job.work.empty() ? "?" : std::to_string(bytes).c_str());
  }
  o += kit::counted(job.tasks, "task") + ", " + kit::counted(total, "row") + ": " + std::to_string(to_run) +
       " would run\n";
  return o;
}

// The name the manifest is read by: as given, unless it is a symbolic link
// into another folder; then the file it designates, so that the relative
// names of its rows are taken from the folder the manifest is in, and every
// name of one manifest means the same rows (its state folder is found by the
// file, whatever its name: kit::state_folder_of).
std::string manifest_name(const std::string& given) {
  if (given == "-") return given;
  const std::string file = kit::resolved_name(given);
  std::string folder = kit::name_of(kit::as_path(given).parent_path());
  if (folder.empty()) folder = ".";
  const std::string real_folder = kit::name_of(kit::as_path(file).parent_path());
  // The folder's own full name: a name is resolved in its folder, so "." of it.
  const std::string given_folder = kit::name_of(kit::as_path(kit::resolved_name(folder + "/.")).parent_path());
  return platform::same_file_name(real_folder, given_folder) ? given : file;
}

// --unlock A-B: the locks of those rows removed, but for those a running
// process of this host holds; a line per row that had one.
std::string unlock_rows(const std::vector<Row>& rows, const std::string& manifest) {
  StateFolder state(state_folder_of(manifest));
  std::string o;
  int cleared = 0;
  for (const Row& r : rows) {
    if (!state.holder(r.number)) continue;
    std::string said;
    cleared += state.clear_lock(r.number, &said);
    o += "Row " + std::to_string(r.number) + ": " + said + "\n";
  }
  o += kit::counted(cleared, "lock") + " cleared\n";
  return o;
}

// Options that do not go together: the ones that run nothing (--status,
// --check, --unlock, --dry-run) with the ones that run or submit rows.
void refuse_option_mixes(const Args& a) {
  for (const char* k : {"sbatch", "only-missing", "retries"})
    if (a.has("status") && a.has(k)) usage(std::string("--status runs nothing: give it without --") + k);
  for (const char* k : {"status", "sbatch", "only-missing", "retries"})
    if (a.has("check") && a.has(k)) usage(std::string("--check runs nothing: give it without --") + k);
  for (const char* k : {"sbatch", "only-missing", "status", "rows", "retries"})
    if (a.has("unlock") && a.has(k)) usage(std::string("--unlock runs nothing: give it without --") + k);
  if (a.has("log") && !a.has("status")) usage("--log goes with --status: --status --log shows the journal");
  for (const char* k : {"status", "unlock"})
    if (a.has("dry-run") && a.has(k)) usage(std::string("--dry-run is not for --") + k + ", which runs nothing");
}

// A task of a job script runs the slice that was cut at submission: from
// the manifest as it was, among the tasks of the script's array.
void check_submitted_manifest(const Args& a, const std::string& manifest, const kit::Manifest& m,
                              const std::string& manifest_text, const std::optional<TaskPlace>& place) {
  const std::string now = manifest_identity(static_cast<int>(m.rows.size()), manifest_text);
  const std::string& then = a.get("manifest-id");
  if (now != then) {
    const std::string rows_then = then.substr(0, then.find(':'));
    throw Failure(manifest + ": not the manifest this job script was printed for (" +
                  (rows_then != std::to_string(m.rows.size())
                       ? rows_then + " rows then, " + std::to_string(m.rows.size()) + " now"
                       : std::string("its content has changed")) +
                  "), so this task's slice of the rows is not the one submitted; no row was run. Print the job "
                  "script again with --sbatch and submit it (rows done are not run again)");
  }
  if (place && place->scheduler_ids && a.has("tasks")) {
    const TasksOption t = parse_tasks(a.get("tasks"));
    if (t.ids && (t.ids->first != place->scheduler_ids->first || t.ids->last != place->scheduler_ids->last))
      throw Failure("the array the scheduler runs is " + std::to_string(place->scheduler_ids->first) + "-" +
                    std::to_string(place->scheduler_ids->last) + " (" + place->scheduler_ids_from +
                    "), the job script's " + a.get("tasks") +
                    " (--tasks): a slice cut for one would leave rows of the other unrun; no row was run. Print "
                    "the job script again with --sbatch and submit it as printed (rows done are not run again)");
  }
}

// This task's rows, FIRST to LAST: its slice of the manifest, cut by count
// or as --slices gives, named at the head of the table.
void cut_to_slice(const Args& a, const TaskPlace& place, int total, int* first, int* last, std::string* table) {
  Slice slice = slice_of(total, place.count, place.index);
  // The slices cut by work at submission, the same for every task of the array.
  if (a.has("slices")) {
    const std::optional<std::vector<int>> starts = parse_starts(a.get("slices"), total);
    if (!starts || static_cast<int>(starts->size()) != place.count)
      throw Failure("--slices " + (a.get("slices").size() > 40 ? a.get("slices").substr(0, 40) + "..." : a.get("slices")) +
                    ": not a cut of the manifest's " + kit::counted(total, "row") + " among the array's " +
                    kit::counted(place.count, "task") + " (" +
                    (starts ? kit::counted(starts->size(), "slice") + " given"
                            : std::string("each task's first row, increasing from 1")) +
                    "); no row was run. Print the job script again with --sbatch and submit it as printed (rows "
                    "done are not run again)");
    slice = slice_at(*starts, total, place.index);
  }
  *first = slice.size() > 0 ? slice.first : total + 1;
  *last = slice.size() > 0 ? slice.last : 0;
  *table += place.from + ": " +
            (slice.size() > 0 ? "rows " + std::to_string(slice.first) + "-" + std::to_string(slice.last)
                              : std::string("no rows")) +
            " of " + std::to_string(total) + "\n";
}

// Runs (or, with --status, looks at; with --sbatch, prints the job script
// for; with --unlock, clears the lost locks of) the rows of the manifest and
// writes the table; gives the exit status: kOk when every row is done, kHeld
// when the only rows not done are held by another run, else kBadData.
// `moved`: the outputs moved into place by this run.
// The rows' states, for --only-missing and --dry-run, taken on a worker
// while the checks of every row run (`checks`: the files in use and the
// output folders): the two look at different files, and only the worker
// reads with hgrvet's readers meanwhile.
std::vector<RowState> states_beside_checks(const std::string& manifest, const kit::Manifest& m,
                                           const std::vector<Row>& rows, bool wants_states, bool checks) {
  StateFolder listed(state_folder_of(manifest));
  std::vector<RowState> states;
  std::exception_ptr states_failed;
  std::thread early;
  if (wants_states) {
    listed.take_listing();
    early = platform::worker_thread([&] {
      try {
        kit::SharedFiles shared;
        states.reserve(rows.size());
        for (const Row& r : rows) states.push_back(row_state(r, listed, false, &shared));
      } catch (...) {
        states_failed = std::current_exception();
      }
    });
  }
  struct Joined {
    std::thread& t;
    ~Joined() {
      if (t.joinable()) t.join();
    }
  } joined{early};
  if (checks) {
    check_files_in_use(manifest, m);
    check_output_folders(manifest, m);
  }
  if (early.joinable()) early.join();
  if (states_failed) std::rethrow_exception(states_failed);
  return states;
}

// --only-missing: the rows not done and their states kept; gives how many
// of the slice's rows were done already.
std::size_t keep_not_done(std::vector<Row>* rows, std::vector<RowState>* states) {
  std::vector<Row> missing;
  std::vector<RowState> missing_states;
  for (std::size_t k = 0; k < rows->size(); ++k) {
    if ((*states)[k].kind == RowState::kDone) continue;
    missing.push_back((*rows)[k]);
    missing_states.push_back((*states)[k]);
  }
  const std::size_t done = rows->size() - missing.size();
  *rows = std::move(missing);
  *states = std::move(missing_states);
  return done;
}

int run_batch(const Args& a, std::string* table, int* moved) {
  if (a.positional.empty()) usage("no manifest named: hgrvet-batch MANIFEST.csv");
  if (a.positional.size() > 1) usage("one manifest at a time: " + a.positional[0] + " and " + a.positional[1] + ": hgrvet-batch MANIFEST.csv");
  for (const char* k : {"rows", "tasks", "slices"})
    if (a.has("sbatch") && a.has(k))
      usage(std::string("--") + k + " is not for --sbatch: the job script's tasks run --rows auto");
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int retries = a.has("retries") ? static_cast<int>(option_integer(a, "retries", 0, kMostRetries)) : 0;
  const int jobs = a.has("jobs") ? static_cast<int>(option_integer(a, "jobs", 1, 1024)) : static_cast<int>(cores);
  int first = 1, last = 0;
  const bool auto_rows = a.has("rows") && a.get("rows") == "auto";
  if (a.has("tasks") && !auto_rows) usage("--tasks " + a.get("tasks") + " goes with --rows auto");
  if (a.has("slices") && (!auto_rows || !a.has("manifest-id")))
    usage("--slices goes with --rows auto and --manifest-id: the job script of --sbatch gives all three");
  std::optional<TaskPlace> place;
  if (auto_rows)
    place = task_place(process_environment(),
                       a.has("tasks") ? std::optional<TasksOption>(parse_tasks(a.get("tasks"))) : std::nullopt);
  else if (a.has("rows"))
    parse_rows(a.get("rows"), &first, &last);
  refuse_option_mixes(a);
  if (a.has("unlock")) parse_rows(a.get("unlock"), &first, &last);
  const std::string manifest = manifest_name(a.positional[0]);
  if (manifest == "-")
    usage("the manifest is read from a file, not standard input (-): its relative names and its state folder "
          "are taken from its folder");
  const bool looks_only = a.has("status") || a.has("unlock") || a.has("check");
  const fs::path program = looks_only ? fs::path() : hgrvet_program(a);

  const std::string manifest_text = kit::read_existing_file(manifest, "manifest");
  const kit::Manifest m = kit::read_manifest_text(manifest_text, manifest);
  if (a.has("manifest-id")) check_submitted_manifest(a, manifest, m, manifest_text, place);
  std::vector<Row> rows = m.rows;
  const int total = static_cast<int>(rows.size());
  if (place) cut_to_slice(a, *place, total, &first, &last, table);
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](const Row& r) { return r.number < first || (last != 0 && r.number > last); }),
             rows.end());
  const bool wants_states = !looks_only && !a.has("sbatch") && (a.has("only-missing") || a.has("dry-run"));
  std::vector<RowState> states = states_beside_checks(manifest, m, rows, wants_states, !looks_only);
  if (a.has("sbatch")) {
    *table = a.has("dry-run") ? array_dry_run(a, m.rows, manifest)
                              : array_job_script(a, program, m.rows, manifest_text);
    return kOk;
  }
  const char* range = a.has("unlock") ? "unlock" : "rows";
  if (a.has(range) && !auto_rows && (first > total || last > total))
    usage("--" + std::string(range) + " " + a.get(range) + ": the manifest has " + kit::counted(total, "row") +
          (total > 0 ? "; give rows within 1-" + std::to_string(total) : std::string()));
  if (a.has("unlock")) {
    *table += unlock_rows(rows, manifest);
    return kOk;
  }
  if (a.has("log")) {
    *table += journal_csv(state_folder_of(manifest), rows);
    return kOk;
  }
  if (a.has("check")) return check_rows(rows, total, table) ? kOk : kBadData;
  if (a.has("status")) {
    bool all_done = false, only_held = false;
    StateFolder state(state_folder_of(manifest));
    state.take_listing();
    *table += status_table(rows, total, state, &all_done, &only_held);
    return all_done ? kOk : only_held ? kHeld : kBadData;
  }
  std::optional<std::size_t> already_done;
  if (a.has("only-missing")) already_done = keep_not_done(&rows, &states);
  if (a.has("dry-run")) {
    *table += dry_run_table(rows, states, total, already_done);
    return kOk;
  }
  std::vector<Outcome> outcomes(rows.size());
  {
    StateFolder state(rows.empty() ? state_folder_of(manifest) : make_state_folder(manifest));
    remove_lost_work(state, m.rows);
    if (!rows.empty()) outcomes = run_rows(rows, program, jobs, a.has("only-missing"), retries, state);
  }
  *table += table_text(rows, outcomes, total, already_done);
  bool failed = false, held = false;
  for (const Outcome& x : outcomes) {
    if (x.status == RowStatus::kLocked)
      held = true;
    else if (!x.ok())
      failed = true;
    if (x.status == RowStatus::kDone) ++*moved;
  }
  return failed ? kBadData : held ? kHeld : kOk;
}

}  // namespace

RunResult run(const std::vector<std::string>& args, const StdoutSink& emit) {
  static const Program program{"hgrvet-batch", help_text(), options()};
  return run_program(
      program, args,
      [](const Args& a, OutputSet& outputs) {
        // A request to stop ends the running rows, removes the working folder
        // and prints the table of the rows so far; the rows done before it
        // keep their outputs, and no other output is moved.
        platform::poll_stop_requests();
        RunResult res;
        int moved = 0;
        res.status = run_batch(a, &res.out, &moved);
        // Each row's output is moved as soon as the row is done, so by the
        // time the table is written those files are already in place.
        if (moved > 0)
          res.written_before_report = "the outputs of the " + kit::counted(moved, "row") +
                                      " done had already been moved into place (--status lists them)";
        if (const int stop = platform::stop_request(); stop != 0) {
          outputs.discard();
          res.status = kBadData;
          res.err = "hgrvet-batch: stopped by a request to stop (signal " + std::to_string(stop) +
                    ") before every row was run; " +
                    (moved == 0 ? std::string("no output was moved")
                                : "only the outputs of the " + kit::counted(moved, "row") +
                                      " done before it were moved") +
                    "\n";
        }
        return res;
      },
      emit);
}

}  // namespace hgrvet::tools::batch
