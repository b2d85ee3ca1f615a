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

std::string g_argv0;

using Row = ManifestRow;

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

}  // namespace

std::vector<ManifestRow> read_manifest(std::string_view text, const std::string& manifest) {
  const kit::CsvTable t = kit::parse_csv(text, manifest);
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
  std::map<std::string, int> outputs;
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
    std::error_code ec;
    const fs::path key = fs::weakly_canonical(row.output, ec);
    const std::string k = ec ? row.output.string() : key.string();
    if (outputs.count(k))
      throw Failure(at(manifest, r.line, col["output"] + 1) + ": output " + cell("output") +
                    " is also the output of line " + std::to_string(outputs[k]));
    outputs[k] = r.line;
    rows.push_back(row);
  }
  return rows;
}

namespace {

// A fresh folder for the runs of this batch, in the system's temporary folder.
fs::path make_work_root() {
  std::random_device rd;
  for (int attempt = 0; attempt < 20; ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, "hgrvet-batch-%08x", static_cast<unsigned>(rd()));
    const fs::path p = fs::temp_directory_path() / name;
    std::error_code ec;
    if (fs::create_directory(p, ec)) return p;
  }
  throw Failure("cannot make a working folder in " + fs::temp_directory_path().string());
}

// Removes the runs' working folder. A process's files can stay open for a
// moment after the system has reported its end (under wine, and where a virus
// scanner looks at new files), so a removal that fails is tried again, 10 ms
// apart, for up to two seconds before the folder is left where it is.
void remove_work_root(const fs::path& root) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::error_code ec;
    fs::remove_all(root, ec);
    if (!ec && !fs::exists(root, ec)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string slurp(const fs::path& p) {
  std::error_code ec;
  if (!fs::exists(p, ec)) return {};
  return kit::read_file_bytes(p.string());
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

std::string run_batch(const std::vector<std::string>& argv, std::string* table) {
  const Args a = parse_args(argv, {{"jobs", 'j', true}, {"rows", 0, true}, {"hgrvet", 0, true}});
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
    const std::string folder = own_folder(g_argv0);
    if (folder.empty()) usage("cannot tell where this program is; name hgrvet with --hgrvet PATH");
    program = fs::path(folder) / hgrvet_file_name();
  }
  std::error_code ec;
  if (!fs::is_regular_file(program, ec))
    throw Failure(program.string() + ": hgrvet's executable is not there (name it with --hgrvet PATH)");
  program = fs::absolute(program, ec);

  std::vector<Row> rows = read_manifest(read_existing_file(a.positional[0], "manifest"), a.positional[0]);
  const int total = static_cast<int>(rows.size());
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](const Row& r) { return r.number < first || (last != 0 && r.number > last); }),
             rows.end());

  std::vector<Outcome> outcomes(rows.size());
  if (!rows.empty()) {
    const fs::path root = make_work_root();
    std::map<ChildId, std::size_t> running;
    std::size_t next = 0;
    auto finish = [&](std::size_t i, int status) {
      const fs::path dir = root / ("row-" + std::to_string(rows[i].number));
      outcomes[i] = judge(status, dir);
      if (outcomes[i].ok) {
        try {
          kit::OutputSet out;
          out.stage(rows[i].output.string(), slurp(dir / "out.txt"));
          out.commit();
        } catch (const Failure& f) {
          outcomes[i].ok = false;
          outcomes[i].status = "not moved";
          outcomes[i].diagnostic = f.what();
        }
      }
      fs::remove_all(dir, ec);  // what is still open goes with the working root at the end
    };
    while (next < rows.size() || !running.empty()) {
      while (next < rows.size() && static_cast<int>(running.size()) < jobs) {
        const std::size_t i = next++;
        const Row& r = rows[i];
        if (!fs::is_regular_file(r.input, ec)) {
          outcomes[i] = refuse(r.input.string() + ": no such input file");
          continue;
        }
        if (!fs::is_regular_file(r.coef, ec)) {
          outcomes[i] = refuse(r.coef.string() + ": no such coefficient file");
          continue;
        }
        const fs::path dir = root / ("row-" + std::to_string(r.number));
        fs::create_directory(dir, ec);
        fs::copy_file(r.coef, dir / "COEFHGRV.DAT", fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::copy_file(r.input, dir / "in.txt", fs::copy_options::overwrite_existing, ec);
        if (ec) {
          outcomes[i] = refuse("cannot prepare the working folder: " + ec.message());
          continue;
        }
        {
          std::FILE* f = std::fopen((dir / "answers.txt").string().c_str(), "wb");
          const std::string text = answers(r);
          const bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
          if (f != nullptr) std::fclose(f);
          if (!ok) {
            outcomes[i] = refuse("cannot write the answers in the working folder");
            continue;
          }
        }
        const ChildRun child{program.string(), dir.string(), (dir / "answers.txt").string(),
                             (dir / "stdout.txt").string(), (dir / "stderr.txt").string()};
        ChildId id = 0;
        std::string error;
        if (!start_child(child, &id, &error)) {
          outcomes[i] = refuse(error);
          continue;
        }
        running[id] = i;
      }
      if (running.empty()) continue;
      ChildId id = 0;
      int status = 0;
      if (!wait_child(&id, &status)) throw Failure("lost track of the running hgrvet processes");
      const auto it = running.find(id);
      if (it == running.end()) continue;
      const std::size_t i = it->second;
      running.erase(it);
      finish(i, status);
    }
    remove_work_root(root);
  }

  std::string& o = *table;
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
  return failed == 0 ? "" : "failed";
}

}  // namespace

void set_argv0(const std::string& argv0) { g_argv0 = argv0; }

RunResult run(const std::vector<std::string>& args) {
  return run_tool("hgrvet-batch", args, help_text(), [](const std::vector<std::string>& argv) {
    RunResult res;
    if (!run_batch(argv, &res.out).empty()) res.status = kBadData;
    return res;
  });
}

}  // namespace hgrvet::tools::batch
