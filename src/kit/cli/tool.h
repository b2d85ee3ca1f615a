// The one command-line road of the companion programs: the outcome of a run
// (standard output, standard error, exit status), command-line options from a
// table, the place of a finding in a file, and the driver that maps a run onto
// the process.
//
// The command line is read whole before anything else: long options as
// --opt=value or --opt value, one-letter options as -j4 or -j 4, "--" ends the
// options (every later word is an operand, "--help" too), and "-" is an
// operand (standard input or output where a program takes a file). --help, -h
// and --version are answered only when the whole line reads: an unknown
// option, a missing value or an option given twice is a usage error (status 2)
// wherever it stands.
//
// A run ends 0 done, 1 bad data or a failed run, 2 a usage error. Every line a
// program writes to standard error starts with "PROGRAM: "; a place in a file
// is written FILE:LINE:COL (place()). The files a run writes are staged
// in its OutputSet and renamed into place only after standard output has been
// written and flushed: when standard output fails, no file is changed. The
// lines that say a file was written or replaced are written after the
// renames (RunResult::done_out, done_err), so that none says it before it is
// true; when they then cannot be written, the status is 1 and standard error
// names the files that were replaced.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hgrvet_version.h"
#include "kit/base/failure.h"
#include "kit/base/text_out.h"
#include "kit/output/output_file.h"

namespace hgrvet::kit {

// The version every companion program reports with --version: the release's,
// set once in CMake.
inline constexpr const char* kVersion = HGRVET_VERSION;
// A program and that version, as --version prints it and a report names its
// generator.
inline std::string version_text(std::string_view program) { return std::string(program) + " " + kVersion; }

struct RunResult {
  int status = kOk;
  std::string out;  // standard output
  std::string err;  // standard error
  // What the run says about its files ("Wrote daily.txt", "Block 15 of ...
  // replaced"): written to standard output and error after the renames, and
  // not at all when a rename fails.
  std::string done_out{}, done_err{};
  // A request to stop that came in during the renames, held off until they
  // were all done: the process ends by it once its lines are written.
  int stopped_by = 0;
  // Files the body has already put in place before the report (hgrvet-batch
  // moves each row's output as soon as the row is done): said instead of "no
  // file was changed" when standard output cannot be written.
  std::string written_before_report{};
};

// An option of a program's table: a long name, an optional one-letter name,
// whether it takes a value, and whether it may be given more than once (each
// value kept, in order). --help, -h and --version are known to every program.
struct OptionDef {
  const char* name;  // "coef" for --coef
  char letter;       // 'j' for -j, 0 for none
  bool takes_value;
  bool repeated = false;
};
struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;              // the value of each option given (the last one)
  std::map<std::string, std::vector<std::string>> lists;  // every value of each option given, in order
  bool help = false, version = false;
  bool has(const std::string& k) const { return values.count(k) != 0; }
  const std::string& get(const std::string& k) const { return values.at(k); }
  // Every value of a repeated option; none when it was not given.
  std::vector<std::string> all(const std::string& k) const;
};
// Throws a usage Failure for an unknown option, a value missing or given to
// an option that takes none, and an option given twice that is not repeated.
Args parse_args(const std::vector<std::string>& args, const std::vector<OptionDef>& options);

// The lines of `text` as messages on standard error, each "PROGRAM: line".
std::string message_lines(const char* program, const std::string& text);
// A run's report: on standard output, or, when one of its files goes to
// standard output (-), on standard error as the program's messages. `done`
// are its lines about the files written, which go the same way after the
// renames.
void put_report(RunResult* res, const char* program, const std::string& report, bool file_on_stdout,
                const std::string& done = {});

// A whole number in lo..hi for an option, else a usage error naming it and,
// when given, why the range ends where it does.
long option_integer(const Args& a, const std::string& key, long lo, long hi, const std::string& why = {});

// Where the text for standard output goes; false when it could not be written
// (an empty sink takes everything, as in-process runs do).
using StdoutSink = std::function<bool(const std::string&)>;

// A program: its name, --help text and option table.
struct Program {
  const char* name;  // "hgrvet-check"
  std::string help;
  std::vector<OptionDef> options;
};

// The body of a run: reads the parsed line, stages every file it writes in
// `outputs`, and returns its standard output, standard error and status; a
// fault is thrown as a Failure.
using RunBody = std::function<RunResult(const Args&, OutputSet& outputs)>;

// Runs a program: the line parsed, --help and --version answered, else the
// commits of earlier runs that were killed part way finished
// (finish_interrupted_commits, told on standard error) and the body run, its standard output
// delivered through `emit`, and only then the files the body staged renamed
// into place (a body that fails stages none, or throws), and then the lines
// about them delivered. A Failure (or running out of memory) becomes one
// "PROGRAM: message" line on standard error with its status, and no file is
// changed.
RunResult run_program(const Program& program, const std::vector<std::string>& args, const RunBody& body,
                      const StdoutSink& emit = {});

// The process side: runs `run` with standard output as the sink, writes
// standard error and returns the status.
using Runner = RunResult (*)(const std::vector<std::string>&, const StdoutSink&);
int tool_main(int argc, char** argv, Runner run);

}  // namespace hgrvet::kit
