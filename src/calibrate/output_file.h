// Output files written whole or not at all: the text goes to a new temporary
// file in the target's folder, which is renamed over the target only when
// every output of the run has been written. An interrupted or failed run leaves
// each target as it was (at worst a stray temporary file beside it).
#pragma once
#include <string>
#include <vector>

namespace hgrvet::calibrate {

class OutputSet {
 public:
  OutputSet() = default;
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;
  ~OutputSet();  // removes temporary files not committed

  // Write `text` to a temporary file beside `target`. With `keep_mode_of`, the
  // new file gets that file's permissions. Throws Failure naming the target.
  void stage(const std::string& target, const std::string& text, bool keep_mode = false);
  // Rename every staged file into place. Throws Failure naming the target.
  void commit();

 private:
  struct Staged {
    std::string target, temp;
  };
  std::vector<Staged> staged_;
};

}  // namespace hgrvet::calibrate
