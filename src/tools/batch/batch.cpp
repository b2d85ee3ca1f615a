#include "tools/batch/batch.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "kit/output/input_file.h"
#include "kit/output/output_file.h"
#include "kit/weather/csv.h"
#include "kit/weather/units.h"
#include "runtime/platform_process.h"

namespace hgrvet::tools::batch {

namespace fs = std::filesystem;
using platform::ChildId;
using platform::ChildRun;
using platform::hgrvet_file_name;
using platform::own_folder;
using platform::start_child;
using platform::wait_child;

std::string help_text() {
  return R"HELP(Usage: hgrvet-batch MANIFEST.csv [-j N] [--rows A-B] [--hgrvet PATH]

Runs the unchanged hgrvet once for each row of a manifest, N runs at a time.
The manifest is a CSV file with a header row naming its columns:
  station   the station number to answer (1..15)
  input     the daily input file
  output    the output file to write
  coef      optional: the coefficient file (default COEFHGRV.DAT beside the manifest)
Relative file names are taken from the manifest's folder.

Each run has a fresh working folder of its own holding the coefficient file as
COEFHGRV.DAT and the input file; hgrvet gets its three answers on standard
input. The output is moved to its place (through a temporary file renamed
into place) only when the run succeeded: exit status 0, no day-number
mismatch and at least one daily line. A failed run leaves the row's output
file as it was. A table shows each row's status, the days written and the
first diagnostic line.

Options:
  -j, --jobs N     runs at a time (default: the number of processor cores)
  --rows A-B       run only data rows A to B of the manifest (1 is the first
                   row after the header; A-, -B and A also work), so that the
                   tasks of a cluster job array can share one manifest
  --hgrvet PATH    hgrvet's executable (default: hgrvet beside this program)
  --help           show this text
  --version        show the version

Exit status: 0 every row done; 1 a row failed or the manifest cannot be used;
2 a usage error.
)HELP";
}

namespace {

struct Row {
  int number = 0;  // data row, 1-based
  int line = 0;    // line of the manifest
  std::string station;
  fs::path input, output, coef;
  std::string input_cell, output_cell, coef_cell;  // as the manifest names them
};

struct Outcome {
  bool ok = false;
  std::string status;
  int days = 0;
  std::string diagnostic;
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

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

std::vector<Row> read_manifest(const std::string& manifest) {
  const kit::CsvTable t = kit::parse_csv(read_existing_file(manifest, "manifest"), manifest);
  std::map<std::string, int> col;
  for (std::size_t i = 0; i < t.header.size(); ++i) {
    const std::string name = lower(t.header[i]);
    if (name != "station" && name != "input" && name != "output" && name != "coef") continue;
    if (col.count(name))
      throw Failure(at(manifest, t.header_line, static_cast<int>(i) + 1) + ": column " + name + " named twice");
    col[name] = static_cast<int>(i);
  }
  for (const char* need : {"station", "input", "output"})
    if (!col.count(need))
      throw Failure(at(manifest, t.header_line, 1) + ": missing column " + need +
                    " (the header names station, input, output and optionally coef)");
  const fs::path base = fs::path(manifest).parent_path();
  auto path_of = [&](const std::string& cell) { return fs::path(cell).is_absolute() ? fs::path(cell) : base / cell; };
  std::vector<Row> rows;
  int number = 0;
  for (const kit::CsvRow& r : t.rows) {
    Row row;
    row.number = ++number;
    row.line = r.line;
    auto cell = [&](const char* name) -> const std::string& { return r.cells[static_cast<std::size_t>(col[name])]; };
    for (const char* need : {"station", "input", "output"})
      if (cell(need).empty()) throw Failure(at(manifest, r.line, col[need] + 1) + ": empty " + need + " cell");
    row.station = cell("station");
    const auto st = kit::parse_integer(row.station);
    if (!st || *st < 1 || *st > 15)
      throw Failure(at(manifest, r.line, col["station"] + 1) + ": station \"" + row.station +
                    "\" is not a station number 1..15");
    row.input = path_of(cell("input"));
    row.output = path_of(cell("output"));
    const std::string coef = col.count("coef") ? cell("coef") : std::string();
    row.coef = coef.empty() ? base / "COEFHGRV.DAT" : path_of(coef);
    row.input_cell = cell("input");
    row.output_cell = cell("output");
    row.coef_cell = coef.empty() ? std::string("COEFHGRV.DAT") : coef;
    rows.push_back(row);
  }
  // No output may be a file the batch reads (the manifest, any row's input or
  // coefficient file) or another row's output: every row is checked before
  // the first one runs.
  FilesInUse in_use;
  in_use.input(manifest, "the manifest");
  for (const Row& row : rows) {
    const std::string line = std::to_string(row.line);
    in_use.input(row.input.string(), "the input of line " + line + ",", row.input_cell);
    in_use.input(row.coef.string(), "the coefficient file of line " + line + ",", row.coef_cell);
  }
  for (const Row& row : rows) {
    try {
      in_use.output(row.output.string(), "output", kBadData, row.output_cell,
                    "the output of line " + std::to_string(row.line) + ",");
    } catch (const Failure& f) {
      throw Failure(at(manifest, row.line, col["output"] + 1) + ": " + f.what());
    }
  }
  return rows;
}

// The files of one row's working folder: what the batch puts there and what
// hgrvet writes (its answers name out.txt).
constexpr const char* kRowFiles[] = {"COEFHGRV.DAT", "in.txt", "answers.txt", "stdout.txt", "stderr.txt", "out.txt"};

bool is_file(const fs::path& p) {
  platform::FileInfo info;
  platform::SysError e;
  return platform::file_ops().info(p.string().c_str(), &info, &e) && info.kind == platform::FileKind::Regular;
}

// A fresh folder for the runs of this batch, in the system's temporary folder.
fs::path make_work_root() {
  std::string temp;
  platform::SysError e;
  if (!platform::folder_ops().temp_folder(&temp, &e)) throw Failure("cannot find the temporary folder: " + e.text);
  std::random_device rd;
  for (int attempt = 0; attempt < 20; ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, "hgrvet-batch-%08x", static_cast<unsigned>(rd()));
    const fs::path p = fs::path(temp) / name;
    if (platform::folder_ops().make(p.string().c_str(), &e)) return p;
  }
  throw Failure("cannot make a working folder in " + temp + ": " + e.text);
}

// Removes a row's working folder; false when something of it is still there.
bool remove_row_folder(const fs::path& dir) {
  for (const char* f : kRowFiles) platform::file_ops().remove((dir / f).string().c_str(), nullptr);
  platform::SysError e;
  if (platform::folder_ops().remove_empty(dir.string().c_str(), &e)) return true;
  platform::FileInfo info;
  return platform::file_ops().info(dir.string().c_str(), &info, &e) && info.kind == platform::FileKind::Missing;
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
    if (rows_left.empty() && platform::folder_ops().remove_empty(root.string().c_str(), &e)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string slurp(const fs::path& p) {
  if (!is_file(p)) return {};
  return kit::read_file_bytes(p.string(), "file of an hgrvet run");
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

// What a finished run left in its folder.
Outcome judge(int status, const fs::path& dir) {
  Outcome o;
  const std::string out = slurp(dir / "out.txt");
  const std::vector<std::string> out_lines = lines_of(out);
  o.days = out_lines.size() > 2 ? static_cast<int>(out_lines.size()) - 2 : 0;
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
    o.status = "mismatch";
    return o;
  }
  if (status != 0) {
    o.status = "status " + std::to_string(status);
    return o;
  }
  if (o.days == 0) {
    o.status = "no days";
    if (o.diagnostic.empty()) o.diagnostic = "no daily line written (is the study period empty?)";
    return o;
  }
  o.ok = true;
  o.status = "done";
  return o;
}

Outcome refuse(const std::string& why) {
  Outcome o;
  o.status = "not run";
  o.diagnostic = why;
  return o;
}

// hgrvet's answers for a row: the station number, the input and output names.
std::string answers(const Row& r) { return r.station + "\nin.txt\nout.txt\n"; }

// Prepares a row's working folder: the coefficient file as COEFHGRV.DAT, the
// input, and hgrvet's answers. A Failure says what could not be made.
void prepare_row(const Row& r, const fs::path& dir) {
  platform::SysError e;
  if (!platform::folder_ops().make(dir.string().c_str(), &e))
    throw Failure("cannot prepare the working folder: " + dir.string() + ": " + e.text);
  kit::write_new_file((dir / "COEFHGRV.DAT").string(), kit::read_file_bytes(r.coef.string(), "coefficient file"));
  kit::write_new_file((dir / "in.txt").string(), kit::read_file_bytes(r.input.string(), "daily input file"));
  kit::write_new_file((dir / "answers.txt").string(), answers(r));
}

// Runs the rows, `jobs` at a time, each in a working folder of its own, and
// stages the output of each row that is done in `outputs`. A request to stop
// ends the running rows (they and the rows not started are "stopped").
std::vector<Outcome> run_rows(const std::vector<Row>& rows, const fs::path& program, int jobs, OutputSet& outputs) {
  std::vector<Outcome> outcomes(rows.size());
  if (rows.empty()) return outcomes;
  for (Outcome& o : outcomes) o.status = "stopped";
  const fs::path root = make_work_root();
  std::vector<fs::path> folders_left;
  std::map<ChildId, std::size_t> running;
  std::size_t next = 0;
  auto folder_of_row = [&](std::size_t i) { return root / ("row-" + std::to_string(rows[i].number)); };
  auto finish = [&](std::size_t i, int status) {
    const fs::path dir = folder_of_row(i);
    outcomes[i] = judge(status, dir);
    if (outcomes[i].ok) {
      try {
        outputs.stage(rows[i].output.string(), slurp(dir / "out.txt"));
      } catch (const Failure& f) {
        outcomes[i].ok = false;
        outcomes[i].status = "not moved";
        outcomes[i].diagnostic = f.what();
      }
    }
    // What is still open goes with the working root at the end.
    if (!remove_row_folder(dir)) folders_left.push_back(dir);
  };
  while ((next < rows.size() || !running.empty()) && platform::stop_request() == 0) {
    while (next < rows.size() && static_cast<int>(running.size()) < jobs) {
      const std::size_t i = next++;
      const Row& r = rows[i];
      if (!is_file(r.input)) {
        outcomes[i] = refuse(r.input.string() + ": no such input file");
        continue;
      }
      if (!is_file(r.coef)) {
        outcomes[i] = refuse(r.coef.string() + ": no such coefficient file");
        continue;
      }
      const fs::path dir = folder_of_row(i);
      try {
        prepare_row(r, dir);
      } catch (const Failure& f) {
        outcomes[i] = refuse(f.what());
        if (!remove_row_folder(dir)) folders_left.push_back(dir);
        continue;
      }
      const ChildRun child{program.string(), dir.string(), (dir / "answers.txt").string(),
                           (dir / "stdout.txt").string(), (dir / "stderr.txt").string()};
      ChildId id = 0;
      std::string error;
      if (!start_child(child, &id, &error)) {
        outcomes[i] = refuse(error);
        if (!remove_row_folder(dir)) folders_left.push_back(dir);
        continue;
      }
      running[id] = i;
    }
    if (running.empty()) continue;
    ChildId id = 0;
    int status = 0;
    if (!wait_child(&id, &status)) {
      if (platform::stop_request() != 0) break;
      throw Failure("lost track of the running hgrvet processes");
    }
    const auto it = running.find(id);
    if (it == running.end()) continue;
    const std::size_t i = it->second;
    running.erase(it);
    finish(i, status);
  }
  if (!running.empty()) {
    // Stopped: the rows still running are ended and their folders removed.
    platform::stop_children();
    ChildId id = 0;
    int status = 0;
    while (!running.empty() && wait_child(&id, &status)) running.erase(id);
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (outcomes[i].status == "stopped") folders_left.push_back(folder_of_row(i));
  }
  remove_work_root(root, folders_left);
  return outcomes;
}

// The table of the rows: status, days written, the output or the first
// diagnostic line; the last line counts them.
std::string table_text(const std::vector<Row>& rows, const std::vector<Outcome>& outcomes, int total) {
  std::string o;
  char buf[160];
  std::snprintf(buf, sizeof buf, "%4s %5s %8s  %-9s %5s  %s\n", "Row", "Line", "Station", "Status", "Days",
                "Output / first diagnostic line");
  o += buf;
  int done = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const Outcome& x = outcomes[i];
    done += x.ok;
    std::snprintf(buf, sizeof buf, "%4d %5d %8s  %-9s %5d  ", r.number, r.line, r.station.c_str(), x.status.c_str(),
                  x.days);
    o += buf;
    o += x.ok ? r.output.string() : x.diagnostic;
    o += "\n";
  }
  const int failed = static_cast<int>(rows.size()) - done;
  o += std::to_string(rows.size()) + (rows.size() == 1 ? " row" : " rows");
  if (rows.size() != static_cast<std::size_t>(total)) o += " of " + std::to_string(total);
  o += ": " + std::to_string(done) + " done, " + std::to_string(failed) + " failed\n";
  return o;
}

// Runs the rows of the manifest, stages each output of a row that is done in
// `outputs` and writes the table; true when every row is done.
bool run_batch(const Args& a, OutputSet& outputs, std::string* table) {
  if (a.positional.empty()) usage("no manifest named");
  if (a.positional.size() > 1) usage("one manifest at a time: " + a.positional[0] + " and " + a.positional[1]);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int jobs = a.has("jobs") ? static_cast<int>(option_integer(a, "jobs", 1, 1024)) : static_cast<int>(cores);
  int first = 1, last = 0;
  if (a.has("rows")) parse_rows(a.get("rows"), &first, &last);
  fs::path program;
  if (a.has("hgrvet")) {
    program = a.get("hgrvet");
  } else {
    const std::string folder = own_folder();
    if (folder.empty()) usage("cannot tell where this program is; name hgrvet with --hgrvet PATH");
    program = fs::path(folder) / hgrvet_file_name();
  }
  if (!is_file(program))
    throw Failure(program.string() + ": hgrvet's executable is not there (name it with --hgrvet PATH)");
  program = kit::resolved_name(program.string());

  std::vector<Row> rows = read_manifest(a.positional[0]);
  const int total = static_cast<int>(rows.size());
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](const Row& r) { return r.number < first || (last != 0 && r.number > last); }),
             rows.end());
  const std::vector<Outcome> outcomes = run_rows(rows, program, jobs, outputs);
  *table = table_text(rows, outcomes, total);
  for (const Outcome& x : outcomes)
    if (!x.ok) return false;
  return true;
}

}  // namespace

RunResult run(const std::vector<std::string>& args, const StdoutSink& emit) {
  static const Program program{
      "hgrvet-batch", help_text(), {{"jobs", 'j', true}, {"rows", 0, true}, {"hgrvet", 0, true}}};
  return run_program(
      program, args,
      [](const Args& a, OutputSet& outputs) {
        // A request to stop ends the running rows, removes the working folder
        // and prints the table of the rows so far; no output is moved.
        platform::poll_stop_requests();
        RunResult res;
        if (!run_batch(a, outputs, &res.out)) res.status = kBadData;
        if (const int stop = platform::stop_request(); stop != 0) {
          outputs.discard();
          res.err = "hgrvet-batch: stopped by a request to stop (signal " + std::to_string(stop) +
                    ") before every row was run; no output was moved\n";
        }
        return res;
      },
      emit);
}

}  // namespace hgrvet::tools::batch
