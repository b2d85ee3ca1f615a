// hgrvet-batch --sbatch N: the job script of a Slurm job array of N tasks that
// runs a manifest, each task its own slice of the rows (--rows auto).
#pragma once
#include <string>
#include <vector>

namespace hgrvet::tools::batch {

struct ArrayJob {
  int tasks = 1;               // array tasks, ids 0..tasks-1
  int cpus = 1;                // processors of each task (its hgrvet runs at a time)
  int rows = 0;                // data rows of the manifest
  std::string batch_program;   // hgrvet-batch, absolute
  std::string manifest;        // absolute
  std::string hgrvet;          // absolute
  std::string state_folder;    // where each task's console output and errors go
  std::vector<std::string> more;  // further options of every task's run
};

// The script, ready for `sbatch` on its standard input: #SBATCH lines for the
// array, the task's processors and its output and error files, then the one
// command of each task.
std::string sbatch_script(const ArrayJob& job);

// A word for a POSIX shell: quoted unless it holds only characters that a
// shell takes as they are.
std::string shell_word(const std::string& text);

}  // namespace hgrvet::tools::batch
