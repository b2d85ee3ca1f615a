/*
 * Gives command-line tools their common frame: splitting arguments into options and positionals,
 * answering help and version, turning exceptions into an exit status, and writing the result. A
 * tool's text travels in a RunResult and tool_main writes it after the run has returned. When the
 * body throws, run_tool returns the message alone, so no half-made result reaches standard output.
 */
#include "tools/common/tool.h"

#include <cstdio>
#include <exception>
#include <filesystem>

#include "calibrate/csv.h"
#include "calibrate/units.h"
#include "runtime/platform.h"

namespace hgrvet::tools {

// A column of 0 or less is left out: a.csv, 3, 0 gives a.csv:3 and a.csv, 3, 2 gives a.csv:3:2.
std::string at(const std::string& file, int line, int column) {
  std::string s = file;
  s += ':';
  s += std::to_string(line);
  if (column > 0) {
    s += ':';
    s += std::to_string(column);
  }
  return s;
}

Args parse_args(const std::vector<std::string>& args, const std::vector<OptionDef>& options) {
  Args a;
  // An empty name or a letter of 0 means "not asked for"; without those tests a search by name
  // would match the first option that has no letter.
  auto find = [&](std::string_view name, char letter) -> const OptionDef* {
    for (const OptionDef& s : options)
      if ((!name.empty() && name == s.name) || (letter != 0 && letter == s.letter)) return &s;
    return nullptr;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const OptionDef* opt = nullptr;
    std::string value;
    bool inline_value = false;
    if (arg == "--help" || arg == "-h" || arg == "--version") {
      a.values[arg == "--version" ? "version" : "help"] = "";
      continue;
    }
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      std::string key = arg.substr(2);
      // Only the first = splits, so --column=tmax_f=High keeps tmax_f=High as its value.
      const std::size_t eq = key.find('=');
      if (eq != std::string::npos) {
        value = key.substr(eq + 1);
        key = key.substr(0, eq);
        inline_value = true;
      }
      opt = find(key, 0);
      if (opt == nullptr) usage("unknown option --" + key);
    } else if (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-') {
      opt = find({}, arg[1]);
      if (opt == nullptr) usage("unknown option " + arg);
      // What follows the letter is the value, as in -oNV.DAT; short options cannot be bundled.
      if (arg.size() > 2) {
        value = arg.substr(2);
        inline_value = true;
      }
    } else {
      a.positional.push_back(arg);
      continue;
    }
    const std::string shown = std::string("--") + opt->name;
    if (opt->takes_value && !inline_value) {
      if (i + 1 >= args.size()) usage("option " + shown + " needs a value");
      // The next argument is taken whatever it looks like, so --lat -6:30:00 works. Moving i keeps
      // it from being read again as an option.
      value = args[++i];
    } else if (!opt->takes_value && inline_value) {
      usage("option " + shown + " takes no value");
    }
    // Values are stored under the long name, so a short and a long form of one option also count
    // as given twice.
    if (a.has(opt->name)) usage("option " + shown + " given twice");
    a.values[opt->name] = value;
  }
  return a;
}

long option_integer(const Args& a, const std::string& key, long lo, long hi) {
  const std::string& text = a.get(key);
  const auto v = calibrate::parse_integer(text);
  if (!v || *v < lo || *v > hi)
    usage("--" + key + " " + text + ": give a whole number " + std::to_string(lo) + ".." + std::to_string(hi));
  return *v;
}

RunResult run_tool(const char* tool, const std::vector<std::string>& args, const std::string& help,
                   const std::function<RunResult(const std::vector<std::string>&)>& body) {
  // Looked for before the body runs, so help is given even beside arguments the body would refuse.
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") return RunResult{kOk, help, {}};
    if (a == "--version") return RunResult{kOk, std::string(tool) + " " + kVersion + "\n", {}};
  }
  try {
    return body(args);
  } catch (const Failure& f) {
    // A Failure brings its own status, so it is caught ahead of the general handler, which gives
    // kBadData.
    return RunResult{f.status, {}, std::string(tool) + ": " + f.what() + "\n"};
  } catch (const std::exception& e) {
    return RunResult{kBadData, {}, std::string(tool) + ": " + e.what() + "\n"};
  }
}

int tool_main(int argc, char** argv, RunResult (*run)(const std::vector<std::string>&)) {
  // A write beyond a file-size limit is a failed write the tool reports, and
  // not the end of the process midway through a file.
  platform::ops().ignore_file_size_signal();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const RunResult r = run(args);
  std::fwrite(r.out.data(), 1, r.out.size(), stdout);
  // The flush comes before the test because a full disk or closed pipe may show only when the
  // buffer is written out.
  const bool out_ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
  std::fwrite(r.err.data(), 1, r.err.size(), stderr);
  if (!out_ok) {
    std::fputs("cannot write standard output\n", stderr);
    // A failed write turns success into kBadData but does not hide an earlier error status.
    return r.status != kOk ? r.status : kBadData;
  }
  return r.status;
}

std::string read_existing_file(const std::string& path, const char* what) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // With an error_code the call does not throw, and a path that is not there is reported by the
  // next line.
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st)) throw Failure(path + ": no such " + what);
  if (fs::is_directory(st)) throw Failure(path + ": is a folder, not a " + what);
  return calibrate::read_file_bytes(path);
}

}  // namespace hgrvet::tools
