// Output files written whole or not at all: the text goes to a new temporary
// file beside the target, which is renamed over the target only when every
// output of the run has been written. A failed run leaves each target as it
// was; a run stopped by an interrupt, terminate or hang-up signal removes its
// temporary files on the way out. Sets may be staged and committed from
// several threads at once: a request to stop waits until no thread is in the
// middle of its renames, and the temporary files of every thread go with it.
//
// A target is a regular file or a name not yet taken. It is refused when it is
// a device, FIFO, socket or folder (usage error), when it is read-only, or when
// it has more than one hard link (the rename would give this name a new file
// and leave the other names on the old text). A symbolic link is followed: the
// file it leads to is replaced and the link stays. A replaced file keeps its
// permissions.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/base/failure.h"
#include "kit/base/text_out.h"
#include "runtime/platform_process.h"

namespace hgrvet::kit {

// The absolute name a target designates once its symbolic links are followed
// (to tell two options naming one file). The name itself when it cannot be
// resolved.
std::string resolved_name(const std::string& path);

// Check that `target` may be replaced or created. Throws Failure naming it
// (status 2 for a device, FIFO, socket or folder, else 1). Returns the name of the file that will
// be written (the symbolic links followed).
std::string check_target(const std::string& target);

// The files one run reads and writes, each known by its identity (device and
// file number, links followed: a hard link, another spelling or the case of a
// name on Windows are the same file) and by the name it designates once every
// symbolic link is followed (a dangling link too, to the file it would create,
// which has no identity yet), so that "r.txt", "./r.txt", "$PWD/r.txt",
// "sub/../r.txt" and a link to it are one file. An output that is a file the
// run reads, or another output of the run, is refused before anything is read
// or written.
// A new file written whole, for the working files in a program's own folder:
// fails (a Failure naming it) when the name is taken or the write fails.
void write_new_file(const std::string& path, const std::string& text);
// The same in one step that two processes cannot both win (for a lock file):
// false when the name is taken, a Failure naming it when the write fails.
bool write_new_file_unless_taken(const std::string& path, const std::string& text);

// Standard input is a file like any other: "-" as an input is the file
// standard input is connected to, when that is a file on disk, and an output
// naming that file under any name is refused. An output is also refused when
// it is the file standard output or standard error is connected to
// (`/dev/stdout`, `/dev/fd/1`, the `log.txt` of `>> log.txt`): replacing it
// would cut what the stream had written; "-" writes on the stream itself, an
// append where the stream was opened for one. "-" as an output is the file
// standard output is connected to, compared with the inputs, and an input
// that is that file is refused (the run's report would be added to it).
class FilesInUse {
 public:
  // A file the run reads; `role` names it in a message ("the weather file"),
  // with `shown` as its name (default `name`).
  void input(const std::string& name, const std::string& role, const std::string& shown = {});
  // A file the run writes; throws a Failure naming both when it is a file
  // already in use, with `status`. A later clash names it by `later_role`
  // (default `role`).
  void output(const std::string& name, const std::string& role, int status = kUsage, const std::string& shown = {},
              const std::string& later_role = {});

 private:
  struct Use {
    std::string file, name, role;
    bool output;
    platform::FileIdentity id;
    // The folder the file is (or will be) in, by identity, and whether the
    // folder's name is found under its other-case spelling (its file system
    // folds case): two names not made yet in one folder under two names (a
    // bind mount) are one file when their last parts are.
    platform::FileIdentity folder;
    bool folds_case;
  };
  void add(Use use);
  // The first earlier use that is the same file as `u` would be, or nothing.
  std::optional<std::size_t> same_as(const Use& u) const;
  std::vector<Use> uses_;
  // The first use of each full name, identity, and (for outputs) folder and
  // last part, so that a run of many files (a batch of 100,000 rows) looks
  // each output up at once; where the system folds case in names the uses are
  // compared one by one instead.
  using Key = std::pair<std::pair<std::uint64_t, std::uint64_t>, std::string>;
  std::unordered_map<std::string, std::size_t> by_name_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> by_id_;
  std::map<Key, std::size_t> by_folder_name_, by_folder_lower_, by_folder_lower_folding_;
};

// Where a staged file's rename stands among the run's: the file that matters
// most (the coefficient file of --into) is renamed Last, after every other, so
// that a run ended part way never has it new beside old companions.
enum class Rename : std::uint8_t { InOrder, Last };

// How long a run waits for another run's lock on a file it changes in place:
// a calibration's read, fit and rename take well under a second, so a minute
// covers a dozen runs queued on one file and still ends a wait on a run that
// hangs.
constexpr int kLockWaitMs = 60000;

class OutputSet {
 public:
  // `program` prefixes the message of a run waiting for a lock ("" for none).
  explicit OutputSet(std::string program = {}) : program_(std::move(program)) {}
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;
  ~OutputSet();  // removes temporary files not committed, gives back the locks

  // Takes the exclusive lock of `target`, a file the run reads, changes and
  // writes back (--into), before it is read: the lock file beside it,
  // `.NAME.lock`, which every run changing the file takes through the
  // platform, holds the lock until the set is done with. The lock is on a file
  // of its own because the rename gives the target a new file, on which a lock
  // taken on the old one would not be. A run that finds the lock held says so
  // on standard error, with the holder, and waits up to `wait_ms`; then a
  // Failure names the holder. Throws Failure when the lock file cannot be
  // made.
  void lock(const std::string& target, int wait_ms = kLockWaitMs);
  // Write `text` to a temporary file beside `target`, after check_target, and
  // compare the file just made, its folder and the target with every other
  // output's: two outputs that are one file under names that cannot be told
  // apart before the files exist (a folder under two names by a bind mount,
  // names that differ in letter case on a file system that folds case) are a
  // usage Failure naming both. An existing target's permissions are kept.
  // Throws Failure naming the target.
  void stage(const std::string& target, const std::string& text, Rename order = Rename::InOrder);
  // The same for a text made by `make` into the sink it is given, whose
  // pieces go to the temporary file as they are made: a long table or daily
  // file is never held whole. A Failure thrown by `make` leaves the target as
  // it was, as a failed write does.
  void stage_made(const std::string& target, const std::function<void(TextSink&)>& make,
                  Rename order = Rename::InOrder);
  // Rename every staged file into place: in the order staged, the Last ones
  // after every other. The requests to stop are held from the first rename to
  // the last, and a journal in the system's temporary folder lists the renames
  // while they happen, so that a run killed part way is finished by the next
  // run of any companion program (finish_interrupted_commits). Returns the
  // request to stop that arrived meanwhile (its signal number, 0 for none),
  // for the caller to honour once it has said what was done. Throws Failure
  // naming the target, and the targets already replaced when a later rename
  // fails.
  int commit();
  // The targets staged so far, as given.
  std::vector<std::string> targets() const;
  // Gives up every staged file (a run stopped before its end changes none).
  void discard();

 private:
  struct Staged {
    std::string target, file, temp;  // as given, the file written (links followed), the temporary file
    int slot;                        // the temporary file's place in the process's table, -1 for none
    Rename order;
    platform::FileIdentity folder, temp_id, target_id;  // the target's folder; the files once made
    bool folds_case;                                    // the folder's file system folds letter case
  };
  struct Lock {
    std::string name, file;  // the lock file; the file it guards (links followed)
    platform::Handle handle;
    int slot;  // the lock file's place in the process's table of files to remove, -1 for none
  };
  // The temporary file of `target` made and staged, open for writing; the
  // target's name once its links are followed, and whether it replaces a file.
  platform::Handle open_staged(const std::string& target, Rename order, std::string* file, bool* replaces);
  // The checks once the staged file is written and closed.
  void staged_written(const std::string& target, bool replaces);
  std::string program_;
  std::vector<Staged> staged_;
  std::vector<Lock> locks_;
};

// Finishes the commits of runs that were killed between their first rename
// and their last: each journal in the system's temporary folder whose process
// no longer runs on this machine is claimed, the renames it lists that had
// not happened are done where the target is still the file the journal found
// (a target changed since is left as it is and its new text removed), and a
// journal cut short (the run died while writing it, before any rename) has
// its temporary files removed. Returns one line per journal, what was done,
// for standard error; "" when there was none.
std::string finish_interrupted_commits();

}  // namespace hgrvet::kit
