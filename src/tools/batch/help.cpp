// hgrvet-batch's --help text and option table. The ranges and times the
// text names are the ones the manifest's reader, the row locks and the job
// script apply.
#include "kit/cli/help.h"
#include "kit/hgrvet/hgrvet_files.h"
#include "tools/batch/batch.h"
#include "tools/batch/sbatch.h"
#include "tools/batch/state.h"

namespace hgrvet::tools::batch {

namespace {

// Numbers that the code also uses as constants stand here as names in braces, such as
// {lock_minutes}, which occurs twice, and help_text() gives their values. A new name in braces
// therefore needs an entry there too. Other facts are plain text and have to be edited by hand
// when the code changes: exit status 3 is kHeld, and the script's EXIT trap in sbatch.cpp tests
// for the same 3; the ids 0 to N-1 and the slurm-JOB_TASK file names are built by sbatch_script().
// The raw string keeps line breaks and quotes as typed and ends only at the closing parenthesis
// followed by HELP and a quote.
constexpr const char* kHelp = R"HELP(Usage: hgrvet-batch MANIFEST.csv [-j N] [--rows A-B | --rows auto [--tasks N]] [--hgrvet PATH]
       hgrvet-batch MANIFEST.csv --status [--log] [--rows A-B | --rows auto]
       hgrvet-batch MANIFEST.csv --check [--rows A-B | --rows auto]
       hgrvet-batch MANIFEST.csv --unlock A-B
       hgrvet-batch MANIFEST.csv --only-missing [other options as above]
       hgrvet-batch MANIFEST.csv --retries N [other options as above]
       hgrvet-batch --sbatch N[%M] MANIFEST.csv [-j N] [--hgrvet PATH] [--retries N]

Runs the unchanged hgrvet once for each row of a manifest, N runs at a time.
The manifest is a CSV file with a header row naming its columns:
  station   the station number to answer ({station_range})
  input     the daily input file
  output    the output file to write
  coef      optional: the coefficient file (default COEFHGRV.DAT beside the manifest)
Relative file names are taken from the manifest's folder (so the manifest is
a file, never standard input).

Each run has a fresh working folder of its own holding the coefficient file as
COEFHGRV.DAT and the input file; hgrvet gets its three answers on standard
input. The output is moved to its place (through a temporary file renamed
into place) only when the run succeeded: exit status 0, no day-number
mismatch and at least one daily line; it is moved as soon as that row is
done, so a batch stopped part way keeps the rows it finished. A failed run
leaves the row's output file as it was. A table shows each row's status, the
days written and the first diagnostic line. A request to stop (interrupt,
terminate, hang-up) ends the runs under way and starts no more; those rows
show as stopped, are not recorded as failed, and their locks are given back.

The manifest's state folder, MANIFEST.hgrvet-batch beside the manifest file
(links followed, so every name of the manifest finds the same one), keeps
for each row done the record of what its output was made from (station,
input, coefficient file and the station's block of it, each by content, and
the version), the last failed attempt of each row, and a lock per row while
it runs, so that two runs never run one row at once (a row locked by another
run is not run: it shows as locked, counted apart from done and failed rows).
A lock names its process, its start and its host; the lock of a process that
is no longer running on this host (or whose id is another process's now) is
lost and taken over, and so is a lock of another host older than {lock_minutes} minutes.
A run that is killed leaves no output of the rows it was running, and their
locks are taken over by the next run. An output whose new bytes are the ones
it holds is left as it is (shown as unchanged).

Options:
  -j, --jobs N     runs at a time (default: the number of processor cores)
  --rows A-B       run only data rows A to B of the manifest (1 is the first
                   row after the header; A-, -B and A also work), so that the
                   tasks of a cluster job array can share one manifest; rows
                   the manifest does not have are refused
  --rows auto      run this job array task's share of the rows: the rows are
                   cut into as many contiguous slices as the array has tasks
                   (sizes differing by at most one, or as --slices gives),
                   and the task runs the slice of its place in the array.
                   The task id and the
                   array's ids come from the scheduler: SLURM_ARRAY_TASK_ID
                   with SLURM_ARRAY_TASK_MIN/MAX (or _COUNT, _STEP); PBS_ARRAYID
                   or PBS_ARRAY_INDEX; SGE_TASK_ID with SGE_TASK_FIRST/LAST
                   (and SGE_TASK_STEPSIZE)
  --tasks N        with --rows auto: the array has N tasks, its ids counting
                   from the scheduler's first id (else from 0); FIRST-LAST
                   names the ids. It overrides the scheduler's range, so that
                   one task of an array can be submitted again on its own
  --hgrvet PATH    hgrvet's executable (default: hgrvet beside this program)
  --manifest-id ROWS:HASH
                   refuse to run (no row run, exit status 1) unless the
                   manifest still has ROWS data rows and the content hash
                   HASH; with --rows auto and --tasks FIRST-LAST, refuse too
                   when the scheduler's array is not FIRST-LAST. The job
                   script of --sbatch gives both, so that each task runs the
                   slice cut when the script was printed
  --slices FIRST,FIRST,...
                   with --rows auto and --manifest-id: each task's first row,
                   in task order, instead of the cut by count; refused (no
                   row run) unless it cuts the manifest's rows among the
                   array's tasks. The job script of --sbatch gives it when the
                   inputs differ in size, cut so that each task has about the
                   same input bytes
  --status         run nothing; show each row's state: done (its output is
                   the one this manifest's batch made, from the station, input
                   and coefficient block the row names as they are now), stale
                   (with what changed since: the station, the input, the
                   block, the output itself, the version; or no record of how
                   the output was made), failed (the last attempt's
                   diagnostic, kept in the state folder), not run, or locked
                   (by a run that is alive; a lost lock is named after the
                   row's state). Exit status 0 only when every row is done, 3
                   when the only rows not done are locked
  --check          run nothing; judge each row's daily input file and its
                   coefficient block as hgrvet-check DAILY --coef COEF
                   --station N does, and warn when the block's description and
                   the daily file's station name share no word; each finding
                   is a line "row N: FILE:LINE:COL: text". Exit status 0 only
                   when no row has a finding
  --only-missing   run only the rows that are not done: missing, failed and
                   stale ones (with --rows or --rows auto, those of the
                   slice); a row that another run has done meanwhile shows as
                   "was done" and is not run again
  --retries N      run a row again, up to N times ({retries}; default 0),
                   when its hgrvet died by a signal (killed, out of memory);
                   a row that failed with an exit status of its own is not
                   run again. Each attempt is a line of the journal, its
                   outcome "status 137; retry 1 of N" when a retry follows.
                   With --sbatch, it is carried into every task's command
  --log            with --status: instead of the states, the journal of every
                   run of the rows (CSV: row, line, station, output, start in
                   UTC, wall and processor seconds, hgrvet's exit status, the
                   signal that ended it or 0, the outcome, host, process and
                   the scheduler's task), kept in the state folder as
                   journal-K.csv, one file a run
  --dry-run        run nothing, write nothing: list the rows the run would run
                   (with their state now); with --sbatch N, each task's slice
                   of the rows and how many of them are not done
  --unlock A-B     run nothing; remove the locks of rows A to B, unless a
                   running process of this host holds one (for a lock of a
                   lost node, which waits {lock_minutes} minutes otherwise)
  --sbatch N       print, and run nothing, the job script of a Slurm job array
                   of N tasks (ids 0 to N-1) that runs the manifest with
                   --rows auto --only-missing (a requeued or resubmitted task
                   does no finished row again), -j N processors per task
                   (default 1), each task's table and errors in
                   slurm-JOB_TASK.out and .err in the manifest's state folder
                   (MANIFEST.hgrvet-batch, made now), and commented #SBATCH
                   lines for a partition, time, account and memory;
                   `hgrvet-batch --sbatch 50 m.csv | sbatch` submits it. N is
                   at most Slurm's MaxArraySize (from scontrol show config,
                   else {max_array}); N%M runs at most M tasks at once. The rows
                   are cut among the tasks so that each has about the same
                   input bytes (--slices in the script), or by count when the
                   inputs are of one size or a size cannot be read; --retries
                   N is carried into every task's command
  --help           show this text
  --version        show the version

Before any row runs (and before a job script is printed) every row is
checked: its output's folder exists and may be written, no output lies in
the state folder, and no cell holds a control byte.

Exit status: 0 every row done; 1 a row failed or the manifest cannot be used;
2 a usage error; 3 every row done but for rows that another run holds.
)HELP";

}  // namespace

// The vector is built at the first call and lives until the program ends, so the reference stays
// valid and callers share one table. Being local to the function, it does not depend on the order
// in which source files set up their globals, and C++ lets only one thread build it. The table and
// kHelp are kept in step by hand: an option added to one has to be added to the other. Of the
// options the text lists, --help and --version are the two that have no entry here.
const std::vector<OptionDef>& options() {
  // An entry holds the long name without its dashes, the one-letter form or 0 where there is none,
  // and whether a value follows. Only jobs has a letter, so -j 8 and --jobs 8 are two spellings of
  // one option. The last field has to agree with the usage lines: rows is true because a range
  // such as 5-20 comes after it, while status is false because it stands alone, and in "--status
  // m.csv" the name is the manifest and not the option's value. Ranges, and rules such as --tasks
  // going with --rows auto, are not expressed in this table.
  static const std::vector<OptionDef> o = {
      {"jobs", 'j', true},    {"rows", 0, true},     {"tasks", 0, true},       {"hgrvet", 0, true},
      {"sbatch", 0, true},    {"status", 0, false},  {"unlock", 0, true},      {"manifest-id", 0, true},
      {"slices", 0, true},    {"dry-run", 0, false},  {"log", 0, false},     {"check", 0, false},      {"only-missing", 0, false},
      {"retries", 0, true}};
  // Callers get a const reference and not a copy, so nothing may be added to the table after the
  // first call; an option that depends on the system or on other arguments would need another way
  // in.
  return o;
}

// The text is put together at each call from kHelp and the constants, so a changed limit shows up
// in --help without an edit of the text. The values come from different headers: kMostRetries from
// batch.h, kDefaultMaxArraySize from sbatch.h, and the others from the headers included above. A
// constant that is renamed or moved has to be followed here, while one that only gets a new value
// needs nothing.
std::string help_text() {
  // The keys are the names in kHelp without their braces and have to match them letter for letter.
  // Stations count from 1, whereas retries start at 0, since no retry at all is the default;
  // kMostRetries makes the upper end 100. The value for max_array is the fallback of 1001 tasks,
  // used when scontrol does not tell, which with ids counted from 0 means ids 0 to 1000. The one
  // lock_minutes entry serves both places that name the waiting time, the paragraph on locks and
  // --unlock.
  return help_from(kHelp, {{"station_range", range_dots(1, kStations)},
                           {"lock_minutes", std::to_string(kForeignLockMinutes)},
                           {"max_array", std::to_string(kDefaultMaxArraySize)},
                           {"retries", range_words(0, kMostRetries)}});
}

}  // namespace hgrvet::tools::batch
