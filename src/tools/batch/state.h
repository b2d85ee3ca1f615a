// The state of a manifest's runs, kept in a folder beside the manifest
// (MANIFEST.hgrvet-batch): what each row's last failed attempt said, a lock per
// row while a run of it is under way, and the console files of a Slurm array's
// tasks. Whether a row is done is read from its output file itself.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "kit/batch/batch_record.h"
#include "kit/batch/manifest.h"

namespace hgrvet::tools::batch {

using kit::ManifestRow;

// The state folder of a manifest (kit::state_folder_of: beside the file the
// manifest's name designates), made when it is not there; a Failure naming it
// when it cannot be.
using kit::state_folder_of;
std::string make_state_folder(const std::string& manifest);

// Whether a row's output is a complete hgrvet output for the row's input: the
// two header lines, then one daily line for each day of the input's study
// period, in order. `why` says what is missing when it is not.
struct OutputCheck {
  bool complete = false;
  int days = 0;  // daily lines found
  std::string why;
};
OutputCheck check_output(const ManifestRow& row);

// A lock file names its holder: process id, host and a mark of its own. A
// lock whose holder is not running on this host, or whose host is another and
// whose file is older than kForeignLockMinutes, is taken over; so is a lock
// left empty or unreadable for more than kUnreadableLockSeconds.
inline constexpr int kForeignLockMinutes = 15;
inline constexpr int kUnreadableLockSeconds = 10;

// What a lock's text says of its holder: who (process and host), whether it
// is alive (a running process of this host that started when the lock says;
// another host's lock while younger than kForeignLockMinutes; a lock being
// written for kUnreadableLockSeconds), and in words why it is taken for
// alive or lost ("lost since 2027-01-02 23:10 UTC: no such process").
struct LockLook {
  std::string who;
  bool alive = false;
  bool this_host = false;
  std::string why;
  long long pid = 0;
  std::string host;
};
LockLook look_at_lock(const std::string& text, std::int64_t modified, std::chrono::seconds age);

class StateFolder {
 public:
  explicit StateFolder(std::string folder);
  const std::string& folder() const { return folder_; }

  // For a table of many rows, looked at once: the names the folder holds now,
  // read in one listing, so that a row with no lock or no failed attempt is
  // told so without a look at the system for each row (what is there is
  // still read from its file). Not for a row about to run, whose lock and
  // failure are looked at as they are.
  void take_listing();

  // Takes row's lock; false, with `holder` saying who holds it, when a
  // running process does.
  bool lock(int row, std::string* holder);
  void unlock(int row);
  // Who holds row's lock, alive or lost, when there is one.
  std::optional<LockLook> holder(int row) const;
  // --unlock: removes row's lock unless a running process of this host holds
  // it; true when it was removed, `said` telling what was done.
  bool clear_lock(int row, std::string* said);

  // The last failed attempt of the row whose output is `output`.
  struct Failed {
    std::string status, diagnostic;
  };
  void record_failure(const ManifestRow& row, const std::string& status, const std::string& diagnostic);
  // What the row's output, just put in place, was made from.
  void record_made(int row, const kit::MadeFrom& made);
  void clear_failure(int row);
  std::optional<Failed> failure(const ManifestRow& row) const;
  std::filesystem::path failure_file(int row) const;

  // A run's working folder (in the system's temporary folder, so of one
  // host), named in the state folder while the run lasts: work-MARK.run with
  // the run's identity, as in its locks, and root=FOLDER. A run killed before
  // its end leaves it, and the next run on the manifest removes what it
  // names once its process is gone (lost_work). begin_work returns the file
  // ("" when none could be written: the run goes on without it).
  std::string begin_work(const std::string& root);
  void end_work(const std::string& run_file) const;
  struct LostWork {
    std::string run_file, root;
  };
  // The working folders of this host's runs whose process has gone (no such
  // process, or its id another process's now); another host's are left to it.
  std::vector<LostWork> lost_work() const;

 private:
  std::filesystem::path file(int row, const char* ending) const;
  // Whether the row's file of that ending may be there: false only when the
  // listing taken says it is not.
  bool may_hold(int row, const char* ending) const;
  std::string folder_;
  std::optional<std::unordered_set<std::string>> listing_;
  std::string identity_;  // what this process writes into its locks
};

// The accounting of one run of the batch: journal-K.csv in the state folder,
// K the first number no other run has taken, a CSV line a row written as soon
// as the row's run has ended (so a run killed later keeps the lines of the
// rows it finished): when it started, its wall and processor time, hgrvet's
// exit status or signal, the row's outcome, the host, process and task.
// A journal that cannot be made or written is given up quietly: the rows
// and their outputs do not depend on it.
inline constexpr const char* kJournalHeader =
    "row,line,station,output,start_utc,wall_s,cpu_s,exit_status,signal,outcome,host,pid,task\n";
class Journal {
 public:
  explicit Journal(std::string folder, std::string task);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  struct Entry {
    const ManifestRow* row = nullptr;
    std::int64_t start_ns = 0;  // system clock, ns since 1970
    double wall = 0, cpu = 0;
    int status = 0;  // hgrvet's exit status; 128 + n for signal n
    std::string outcome;
  };
  void add(const Entry& e);

 private:
  std::string folder_, task_, tail_;  // tail_: the host, process and task fields
  std::intptr_t handle_ = -1;
  bool given_up_ = false;
};
// Every journal's lines of the given rows (all rows when `rows` is empty),
// under one header: --status --log.
std::string journal_csv(const std::string& folder, const std::vector<ManifestRow>& rows);

// A row's state: locked (its lock held by a run that is alive), done (its
// output is what this row made, from its station, input and coefficient block
// as they are now, and no failed attempt since), stale (the output was made
// from something that has changed since, or its origin is not recorded),
// failed (the last attempt failed; its diagnostic kept), or not run.
struct RowState {
  enum Kind { kDone, kStale, kFailed, kNotRun, kRunning } kind = kNotRun;
  int days = 0;
  std::string text;  // the output, the last diagnostic, what is missing, or the lock's holder
};
// `holding`: the caller holds the row's lock, so the lock is not looked at.
// `shared`: what is known of the files many rows share, for a table of rows.
RowState row_state(const ManifestRow& row, const StateFolder& state, bool holding = false,
                   kit::SharedFiles* shared = nullptr);
const char* kind_name(RowState::Kind kind);

// --status: a line per row and the count of each state; all_done when every
// row is done, only_held when every row not done is locked by a live run.
std::string status_table(const std::vector<ManifestRow>& rows, int total, const StateFolder& state, bool* all_done,
                         bool* only_held);

}  // namespace hgrvet::tools::batch
