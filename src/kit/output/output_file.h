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
#include <string>
#include <vector>

namespace hgrvet::kit {

// The absolute name a target designates once its symbolic links are followed
// (to tell two options naming one file). The name itself when it cannot be
// resolved.
std::string resolved_name(const std::string& path);

// Check that `target` may be replaced or created. Throws Failure naming it
// (status 2 for a device, FIFO, socket or folder, else 1). Returns the name of the file that will
// be written (the symbolic links followed).
std::string check_target(const std::string& target);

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

 private:
  struct Staged {
    std::string target, file, temp;  // as given, the file written (links followed), the temporary file
  };
  std::vector<Staged> staged_;
};

}  // namespace hgrvet::kit
