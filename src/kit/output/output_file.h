// Output files written whole or not at all: the text goes to a new temporary
// file beside the target, which is renamed over the target only when every
// output of the run has been written. A failed run leaves each target as it
// was; a run stopped by an interrupt, terminate or hang-up signal removes its
// temporary files on the way out.
//
// A target is a regular file or a name not yet taken. It is refused when it is
// a device, FIFO, socket or folder (usage error), when it is read-only, or when
// it has more than one hard link (the rename would give this name a new file
// and leave the other names on the old text). A symbolic link is followed: the
// file it leads to is replaced and the link stays. A replaced file keeps its
// permissions.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/cli/failure.h"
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

class FilesInUse {
 public:
  // A file the run reads; `role` names it in a message ("the weather file"),
  // with `shown` as its name (default `name`).
  void input(const std::string& name, const std::string& role, const std::string& shown = {});
  // A file the run writes ("-", standard output, is none); throws a Failure
  // naming both when it is a file already in use, with `status`. A later
  // clash names it by `later_role` (default `role`).
  void output(const std::string& name, const std::string& role, int status = kUsage, const std::string& shown = {},
              const std::string& later_role = {});

 private:
  struct Use {
    std::string file, name, role;
    bool output;
    platform::FileIdentity id;
  };
  void add(Use use);
  std::vector<Use> uses_;
  // The first use of each full name and of each identity, so that a run of
  // many files (a batch of 100,000 rows) looks each output up once; where the
  // system folds case in names the uses are compared one by one instead.
  std::unordered_map<std::string, std::size_t> by_name_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> by_id_;
};

class OutputSet {
 public:
  OutputSet() = default;
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;
  ~OutputSet();  // removes temporary files not committed

  // Write `text` to a temporary file beside `target`, after check_target. An
  // existing target's permissions are always kept (`keep_mode` remains for
  // callers that name it). Throws Failure naming the target.
  void stage(const std::string& target, const std::string& text, bool keep_mode = false);
  // Rename every staged file into place, in the order staged. Throws Failure
  // naming the target, and the targets already replaced when a later rename
  // fails.
  void commit();
  // The targets staged so far, as given.
  std::vector<std::string> targets() const;
  // Gives up every staged file (a run stopped before its end changes none).
  void discard();

 private:
  struct Staged {
    std::string target, file, temp;  // as given, the file written (links followed), the temporary file
  };
  std::vector<Staged> staged_;
};

}  // namespace hgrvet::kit
