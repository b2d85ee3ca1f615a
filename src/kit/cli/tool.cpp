#include "kit/cli/tool.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>

#include "kit/base/units.h"
#include "runtime/platform.h"
#include "runtime/platform_process.h"
#include "runtime/platform_text.h"

namespace hgrvet::kit {

std::vector<std::string> Args::all(const std::string& k) const {
  const auto it = lists.find(k);
  return it == lists.end() ? std::vector<std::string>{} : it->second;
}

namespace {
// The edits (a letter added, left out or changed) that make one name the
// other, counted up to 3.
int edits_between(const std::string& a, const std::string& b) {
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return std::min(row[b.size()], 3);
}

// What to do with an option the program does not have: the one option whose
// name it begins or is at most two edits from, else leave it out.
std::string unknown_option_mend(const std::string& key, const std::vector<OptionDef>& options) {
  const OptionDef* best = nullptr;
  int best_edits = 3;
  bool tie = false;
  for (const OptionDef& o : options) {
    const std::string name = o.name;
    const int e = name.compare(0, key.size(), key) == 0 && key.size() >= 3 ? 1 : edits_between(key, name);
    if (e < best_edits) {
      best = &o;
      best_edits = e;
      tie = false;
    } else if (e == best_edits) {
      tie = true;
    }
  }
  if (best != nullptr && !tie) return "did you mean --" + std::string(best->name) + "?";
  return "leave it out or correct it";
}
}  // namespace

Args parse_args(const std::vector<std::string>& args, const std::vector<OptionDef>& options) {
  // --help, -h and --version, known to every program, take no value.
  static const OptionDef kHelp{"help", 'h', false}, kVersionOption{"version", 0, false};
  auto find = [&](std::string_view name, char letter) -> const OptionDef* {
    for (const OptionDef* s : {&kHelp, &kVersionOption})
      if ((!name.empty() && name == s->name) || (letter != 0 && letter == s->letter)) return s;
    for (const OptionDef& s : options)
      if ((!name.empty() && name == s.name) || (letter != 0 && letter == s.letter)) return &s;
    return nullptr;
  };
  Args a;
  bool operands_only = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const OptionDef* opt = nullptr;
    std::string value;
    bool inline_value = false;
    // "/?" is cmd's --help on Windows (no file name there holds a '?').
    if (platform::kWindowsConventions && !operands_only && arg == "/?") {
      a.help = true;
      continue;
    }
    if (operands_only || arg == "-" || arg.empty() || arg[0] != '-') {
      a.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      operands_only = true;
      continue;
    }
    if (arg.compare(0, 2, "--") == 0) {
      std::string key = arg.substr(2);
      const std::size_t eq = key.find('=');
      if (eq != std::string::npos) {
        value = key.substr(eq + 1);
        key = key.substr(0, eq);
        inline_value = true;
      }
      opt = find(key, 0);
      if (opt == nullptr) usage("unknown option --" + key + ": " + unknown_option_mend(key, options));
    } else {
      opt = find({}, arg[1]);
      if (opt == nullptr) usage("unknown option -" + std::string(1, arg[1]) + ": leave it out or correct it");
      if (arg.size() > 2) {
        if (!opt->takes_value)
          usage("option -" + std::string(1, arg[1]) + " takes no value: give it alone, as -" + std::string(1, arg[1]));
        value = arg.substr(2);
        inline_value = true;
      }
    }
    const std::string shown = std::string("--") + opt->name;
    if (opt->takes_value && !inline_value) {
      if (i + 1 >= args.size()) usage("option " + shown + " needs a value");
      value = args[++i];
    } else if (!opt->takes_value && inline_value) {
      usage("option " + shown + " takes no value: give it alone, as " + shown);
    }
    if (opt == &kHelp) {
      a.help = true;
      continue;
    }
    if (opt == &kVersionOption) {
      a.version = true;
      continue;
    }
    if (a.has(opt->name) && !opt->repeated) usage("option " + shown + " given twice: leave one out");
    a.values[opt->name] = value;
    a.lists[opt->name].push_back(value);
  }
  return a;
}

std::string message_lines(const char* program, const std::string& text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    out.append(program).append(": ").append(text, pos, end - pos).push_back('\n');
    pos = end + 1;
  }
  return out;
}

void put_report(RunResult* res, const char* program, const std::string& report, bool file_on_stdout,
                const std::string& done) {
  if (file_on_stdout) {
    res->err += message_lines(program, report);
    res->done_err += message_lines(program, done);
  } else {
    res->out += report;
    res->done_out += done;
  }
}

long option_integer(const Args& a, const std::string& key, long lo, long hi, const std::string& why) {
  const std::string& text = a.get(key);
  const auto v = parse_integer(text);
  if (!v || *v < lo || *v > hi)
    usage("--" + key + " " + text + ": give a whole number " + std::to_string(lo) + ".." + std::to_string(hi) +
          (why.empty() ? std::string() : " (" + why + ")"));
  return *v;
}

RunResult run_program(const Program& program, const std::vector<std::string>& args, const RunBody& body,
                      const StdoutSink& emit) {
  const std::string prefix = std::string(program.name) + ": ";
  // What was done for an earlier run killed in its renames comes first, on
  // whichever road this run ends (a run that only answers --help or
  // --version, or stops at its command line, touches no file).
  std::string finished;
  // A Failure may hold several lines (the grouped faults of a file): each is
  // a message line of the program.
  auto failed = [&](int status, const std::string& message) {
    return RunResult{status, {}, finished + message_lines(program.name, message)};
  };
  try {
    OutputSet outputs(program.name);
    RunResult res;
    const Args a = parse_args(args, program.options);
    if (a.help)
      res.out = platform::kWindowsConventions ? platform::cmd_syntax(program.help) : program.help;
    else if (a.version)
      res.out = version_text(program.name) + "\n";
    else {
      finished = message_lines(program.name, finish_interrupted_commits());
      res = body(a, outputs);
    }
    res.err = finished + res.err;
    // Standard output first: a report that cannot be delivered leaves every
    // file as it was (the staged files are removed with `outputs`).
    if (emit && !emit(res.out)) {
      res.status = res.status == kOk ? kBadData : res.status;
      res.err += prefix + "cannot write standard output" +
                 (res.written_before_report.empty()
                      ? std::string(", so no file was changed")
                      : "; " + res.written_before_report + ", and no other file was changed") +
                 "\n";
      return res;
    }
    std::string replaced;
    for (const std::string& t : outputs.targets()) replaced += (replaced.empty() ? "" : ", ") + t;
    res.stopped_by = outputs.commit();
    // Only now are the lines about the files true.
    if (emit && !res.done_out.empty() && !emit(res.done_out)) {
      res.status = res.status == kOk ? kBadData : res.status;
      res.err += prefix + "cannot write standard output after the files were replaced" +
                 (replaced.empty() ? std::string() : ": " + replaced) + "\n";
    }
    res.out += res.done_out;
    res.err += res.done_err;
    if (res.stopped_by != 0)
      res.err += prefix + "stopped by signal " + std::to_string(res.stopped_by) +
                 (replaced.empty() ? std::string() : " once every file was in place: " + replaced) + "\n";
    return res;
  } catch (const Failure& f) {
    return failed(f.status, f.what());
  } catch (const std::bad_alloc&) {
    return failed(kBadData, "out of memory: the input is too large to hold; no file was changed");
  } catch (const std::exception& e) {
    return failed(kBadData, e.what());
  }
}

int tool_main(int argc, char** argv, Runner run) {
  // A write beyond a file-size limit is a failed write the program reports,
  // and not the end of the process midway through a file.
  platform::ops().ignore_file_size_signal();
  // UTF-8, the programs' names inside, whatever the system's code page.
  const std::vector<std::string> args = platform::program_arguments(argc, argv);
  const StdoutSink sink = [](const std::string& text) { return platform::write_standard(1, text); };
  if (args.empty() && platform::console_of_its_own()) {
    // Started from Explorer, in a window made for it that closes as it ends:
    // its usage stays there until Enter is pressed, as hgrvet's closing
    // lines do. A run with no arguments is a usage error all the same.
    run({"--help"}, sink);
    platform::write_standard(1, "Press Enter to Continue.\n");
    char c = 0;
    platform::SysError e;
    while (platform::ops().read_std(&c, 1, &e) == 1 && c != '\n') {
    }
    return kUsage;
  }
  const RunResult r = run(args, sink);
  platform::write_standard(2, r.err);
  // A request to stop held during the renames ends the process as it would
  // have, now that the run has said what it did.
  if (r.stopped_by != 0) platform::ops().end_by_interrupt(r.stopped_by);
  return r.status;
}

}  // namespace hgrvet::kit
