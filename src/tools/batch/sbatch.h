// hgrvet-batch --sbatch N: the job script of a Slurm job array of N tasks that
// runs a manifest, each task its own slice of the rows (--rows auto).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/batch/manifest.h"

namespace hgrvet::tools::batch {

struct ArrayJob {
  int tasks = 1;               // array tasks, ids 0..tasks-1
  int at_once = 0;             // at most this many tasks running at once (Slurm's %M); 0: no limit
  int cpus = 1;                // processors of each task (its hgrvet runs at a time)
  int rows = 0;                // data rows of the manifest
  int retries = 0;             // --retries of every task: runs again of a row killed by a signal
  std::string batch_program;   // hgrvet-batch, absolute
  std::string manifest;        // absolute
  std::string hgrvet;          // absolute
  std::string state_folder;    // where each task's console output and errors go
  std::string manifest_id;      // ROWS:HASH, the manifest as the script was printed (see manifest_identity)
  std::vector<std::string> more;  // further options of every task's run
  // Each row's work (its input's bytes), in the manifest's order; empty when
  // an input's size cannot be read, and the rows are then cut by count.
  std::vector<std::uint64_t> work;
};

// The first row of each task's slice: cut by work when the job has each
// row's, else by count (slice_of). The script names the cut (--slices) when it
// is not the one by count, so that every task runs the slice cut here.
std::vector<int> task_starts(const ArrayJob& job);
bool cut_by_count(const ArrayJob& job, const std::vector<int>& starts);

// Each row's input bytes, or nothing when one of the inputs is not a file
// whose size can be read (an input many rows share is asked once).
std::vector<std::uint64_t> input_bytes(const std::vector<kit::ManifestRow>& rows);

// The script, ready for `sbatch` on its standard input: #SBATCH lines for the
// array, the task's processors and its output and error files, commented ones
// for what a real cluster asks (partition, time, account, memory), then the
// one command of each task, which runs only the rows not done yet.
// A Failure when a name the script holds cannot be written into it safely:
// a control byte anywhere (a line feed would end a line of the script), or in
// the state folder (named in #SBATCH lines) a double quote, a backslash or a
// '%' (Slurm's pattern character in file names).
std::string sbatch_script(const ArrayJob& job);

// A manifest's identity for its job script: its data rows and the content
// hash of its bytes, "300:0123456789abcdef". Each task of the script refuses a
// manifest whose identity is another (--manifest-id), as its slice was cut
// from the rows as they were.
std::string manifest_identity(int rows, const std::string& manifest_text);

// The most tasks one array may have on this Slurm: MaxArraySize from the text
// of `scontrol show config`, or nothing when the text does not give it.
std::optional<long> max_array_size(const std::string& scontrol_config);
// Slurm's own default for MaxArraySize, taken when scontrol cannot tell.
inline constexpr long kDefaultMaxArraySize = 1001;

// A word for a POSIX shell: quoted unless it holds only characters that a
// shell takes as they are.
std::string shell_word(const std::string& text);

}  // namespace hgrvet::tools::batch
