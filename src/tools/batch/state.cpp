#include "tools/batch/state.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "kit/cli/tool.h"
#include "kit/hgrvet/calendar.h"
#include "kit/hgrvet/hgrvet_files.h"
#include "kit/hgrvet/output_file.h"
#include "kit/hgrvet/records.h"
#include "kit/output/file_names.h"
#include "kit/output/input_file.h"
#include "kit/output/output_file.h"
#include "kit/weather/units.h"
#include "runtime/platform.h"
#include "runtime/platform_process.h"

namespace hgrvet::tools::batch {

namespace fs = std::filesystem;
using namespace kit;

namespace {
// What a name designates (Missing also when the system cannot tell).
platform::FileInfo info_of(const fs::path& p) {
  platform::FileInfo info;
  platform::SysError e;
  if (!platform::file_ops().info(name_of(p).c_str(), &info, &e)) info = platform::FileInfo{};
  return info;
}
bool is_file(const fs::path& p) { return info_of(p).kind == platform::FileKind::Regular; }
void remove_file(const fs::path& p) { platform::file_ops().remove(name_of(p).c_str(), nullptr); }
}  // namespace

std::string make_state_folder(const std::string& manifest) {
  const std::string folder = state_folder_of(manifest);
  platform::SysError e;
  // Made by this run, or by another run of the manifest meanwhile.
  if (info_of(as_path(folder)).kind != platform::FileKind::Directory && !platform::folder_ops().make(folder.c_str(), &e) &&
      info_of(as_path(folder)).kind != platform::FileKind::Directory)
    throw Failure(folder + ": cannot make the manifest's state folder" + (e.text.empty() ? "" : ": " + e.text));
  return folder;
}

namespace {

// The file's bytes, or nothing when it is not there (or went away meanwhile).
std::optional<std::string> bytes_of(const fs::path& p) {
  if (!is_file(p)) return std::nullopt;
  try {
    return kit::read_file_bytes(name_of(p), "file of the state folder");
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// "key=value" lines.
std::optional<std::string> field(const std::string& text, const std::string& key) {
  const std::string start = key + "=";
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    if (text.compare(pos, start.size(), start) == 0) return text.substr(pos + start.size(), end - pos - start.size());
    pos = end + 1;
  }
  return std::nullopt;
}

std::chrono::seconds age_of(const fs::path& p) {
  const std::int64_t modified = info_of(p).modified;
  if (modified == 0) return std::chrono::seconds(0);
  const std::chrono::system_clock::time_point t{std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::nanoseconds(modified))};
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - t);
}

// Who holds a lock of this text, or nothing when its holder has gone.
std::optional<std::string> live_holder(const std::string& text, const fs::path& lock) {
  const std::optional<std::string> pid_text = field(text, "pid"), host = field(text, "host");
  const auto pid = pid_text ? kit::parse_integer(*pid_text) : std::nullopt;
  if (!pid || !host || !field(text, "mark")) {
    if (age_of(lock) > std::chrono::seconds(kUnreadableLockSeconds)) return std::nullopt;
    return std::string("a lock being written");
  }
  const std::string who = "process " + *pid_text + " on " + (host->empty() ? std::string("an unnamed host") : *host);
  if (*host == platform::host_name()) {
    if (!platform::process_running(*pid)) return std::nullopt;
    return who;
  }
  if (age_of(lock) > std::chrono::minutes(kForeignLockMinutes)) return std::nullopt;
  return who;
}

}  // namespace

OutputCheck check_output(const ManifestRow& row) {
  OutputCheck c;
  if (!is_file(row.output)) {
    c.why = "no output file";
    return c;
  }
  const std::optional<std::string> input = bytes_of(row.input);
  if (!input) {
    c.why = name_of(row.input) + ": no such input file";
    return c;
  }
  DailyHeader header;
  {
    const LineFile in(*input);
    DailyInput daily(in);
    header = daily.read_header();
  }
  if (!header.period_read()) {
    c.why = name_of(row.input) + ": the study period cannot be read";
    return c;
  }
  const std::optional<std::string> out = bytes_of(row.output);
  OutputFile f;
  try {
    const LineFile lines(out ? *out : std::string());
    f = read_output_file(lines, name_of(row.output));
  } catch (const Failure& e) {
    c.why = e.what();
    return c;
  }
  c.days = static_cast<int>(f.days.size());
  const std::vector<YearDays> years = study_years(header.begin, header.end1);
  std::size_t period = 0;
  for (const YearDays& y : years) period += static_cast<std::size_t>(y.days);
  std::size_t i = 0;
  for (const YearDays& y : years) {
    for (int doy = 1; doy <= y.days; ++doy, ++i) {
      int month = 0, day = 0;
      date_of(y, doy, &month, &day);
      if (i >= f.days.size()) {
        c.why = "output incomplete: " + std::to_string(f.days.size()) + " of the input's " + std::to_string(period) +
                " days (it ends before " + std::to_string(y.year) + " day " + std::to_string(doy) + ")";
        return c;
      }
      const OutputLine& d = f.days[i];
      if (d.year != y.year || d.doy != doy || d.month != month || d.day != day) {
        c.why = at(name_of(row.output), d.line) + ": not the line of " + std::to_string(y.year) + " day " +
                std::to_string(doy) + " that the input's study period has there";
        return c;
      }
    }
  }
  if (i != f.days.size()) {
    c.why = at(name_of(row.output), f.days[i].line) + ": a daily line after the input's study period";
    return c;
  }
  c.complete = true;
  return c;
}

StateFolder::StateFolder(std::string folder) : folder_(std::move(folder)) {
  std::random_device rd;
  identity_ = "pid=" + std::to_string(platform::own_process_id()) + "\nhost=" + platform::host_name() +
              "\nmark=" + std::to_string(rd()) + "-" + std::to_string(rd()) + "\n";
}

fs::path StateFolder::failure_file(int row) const { return file(row, ".failed"); }

fs::path StateFolder::file(int row, const char* ending) const {
  return as_path(folder_) / ("row-" + std::to_string(row) + ending);
}

bool StateFolder::lock(int row, std::string* holder) {
  const fs::path lock = file(row, ".lock");
  const fs::path takeover = file(row, ".lock.takeover");
  // A Failure of the lock's file names it: "cannot make: ..." or "cannot write: ...".
  auto made = [](const fs::path& p, const std::string& text, const char* what) {
    try {
      return kit::write_new_file_unless_taken(name_of(p), text);
    } catch (const Failure& f) {
      throw Failure(std::string(what) + f.what());
    }
  };
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (made(lock, identity_, "cannot take the row's lock: ")) return true;
    const std::optional<std::string> text = bytes_of(lock);
    if (!text) continue;  // released meanwhile
    if (const std::optional<std::string> who = live_holder(*text, lock)) {
      *holder = *who;
      return false;
    }
    // The holder has gone. One process at a time takes a dead lock over: the
    // one that makes the takeover file. It removes the lock only when it still
    // holds the text found dead, so a lock taken meanwhile stays.
    if (made(takeover, identity_, "cannot take the row's lock over: ")) {
      if (bytes_of(lock) == text) remove_file(lock);
      remove_file(takeover);
      continue;
    }
    // Another process is taking it over; its takeover file is removed when
    // that process has gone.
    const std::optional<std::string> other = bytes_of(takeover);
    if (other && !live_holder(*other, takeover)) remove_file(takeover);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  *holder = "processes taking the lock over in turn";
  return false;
}

void StateFolder::unlock(int row) {
  const fs::path lock = file(row, ".lock");
  if (bytes_of(lock) == identity_) remove_file(lock);
}

std::optional<std::string> StateFolder::holder(int row) const {
  const fs::path lock = file(row, ".lock");
  const std::optional<std::string> text = bytes_of(lock);
  if (!text) return std::nullopt;
  return live_holder(*text, lock);
}

void StateFolder::record_failure(const ManifestRow& row, const std::string& status, const std::string& diagnostic) {
  kit::OutputSet out;
  out.stage(name_of(file(row.number, ".failed")),
            "output=" + resolved_name(name_of(row.output)) + "\nstatus=" + status + "\ndiagnostic=" + diagnostic + "\n");
  out.commit();
}

void StateFolder::record_made(int row, const kit::MadeFrom& made) {
  kit::OutputSet out;
  out.stage(kit::record_file(folder_, row), kit::record_text(made));
  out.commit();
}

void StateFolder::clear_failure(int row) {
  remove_file(file(row, ".failed"));
}

std::optional<StateFolder::Failed> StateFolder::failure(const ManifestRow& row) const {
  const std::optional<std::string> text = bytes_of(file(row.number, ".failed"));
  if (!text || field(*text, "output") != resolved_name(name_of(row.output))) return std::nullopt;  // another row's
  Failed f;
  f.status = field(*text, "status").value_or("");
  f.diagnostic = field(*text, "diagnostic").value_or("");
  return f;
}

const char* kind_name(RowState::Kind kind) {
  switch (kind) {
    case RowState::kDone:
      return "done";
    case RowState::kStale:
      return "stale";
    case RowState::kFailed:
      return "failed";
    case RowState::kRunning:
      return "running";
    case RowState::kNotRun:
      break;
  }
  return "not run";
}

RowState row_state(const ManifestRow& row, const StateFolder& state, bool holding) {
  RowState s;
  if (const std::optional<std::string> who = holding ? std::nullopt : state.holder(row.number)) {
    s.kind = RowState::kRunning;
    s.text = *who;
    return s;
  }
  const platform::FileInfo output = info_of(row.output);
  const std::optional<StateFolder::Failed> failed = state.failure(row);
  // A failure recorded after the output was written is the last attempt's.
  if (failed && (output.kind != platform::FileKind::Regular ||
                 info_of(state.failure_file(row.number)).modified > output.modified)) {
    s.kind = RowState::kFailed;
    s.text = failed->status + ": " + failed->diagnostic;
    return s;
  }
  if (output.kind != platform::FileKind::Regular) {
    s.text = "no output file";
    return s;
  }
  // Done is what the row's record says, checked against the files as they
  // are: no output is read again unless it, or what it was made from, has
  // been touched since.
  const kit::Freshness fresh = kit::freshness(row, state.folder());
  if (fresh.kind == kit::Freshness::kUpToDate) {
    s.kind = RowState::kDone;
    s.days = fresh.days;
    s.text = name_of(row.output);
    return s;
  }
  if (fresh.kind == kit::Freshness::kStale) {
    s.kind = RowState::kStale;
    s.text = fresh.why;
    return s;
  }
  // No record of this row's output: a complete one was made elsewhere (by
  // hgrvet alone, by another manifest, by an earlier batch), so what it was
  // made from is not known.
  const OutputCheck out = check_output(row);
  s.days = out.days;
  if (out.complete) {
    s.kind = RowState::kStale;
    s.text = "no record of what the output was made from (not made by this manifest's batch)";
  } else {
    s.text = out.why;
  }
  return s;
}

std::string status_table(const std::vector<ManifestRow>& rows, int total, const StateFolder& state, bool* all_done) {
  std::string o;
  char buf[160];
  std::snprintf(buf, sizeof buf, "%4s %5s %8s  %-9s %5s  %s\n", "Row", "Line", "Station", "State", "Days",
                "Output / last diagnostic / what is missing");
  o += buf;
  int count[5] = {0, 0, 0, 0, 0};
  for (const ManifestRow& r : rows) {
    const RowState s = row_state(r, state);
    ++count[s.kind];
    std::snprintf(buf, sizeof buf, "%4d %5d %8s  %-9s %5d  ", r.number, r.line, r.station.c_str(), kind_name(s.kind),
                  s.days);
    o += buf;
    o += s.text;
    o += "\n";
  }
  o += std::to_string(rows.size()) + (rows.size() == 1 ? " row" : " rows");
  if (rows.size() != static_cast<std::size_t>(total)) o += " of " + std::to_string(total);
  o += ": ";
  for (const RowState::Kind k :
       {RowState::kDone, RowState::kStale, RowState::kFailed, RowState::kNotRun, RowState::kRunning}) {
    o += std::to_string(count[k]) + " " + kind_name(k);
    o += k == RowState::kRunning ? "\n" : ", ";
  }
  *all_done = count[RowState::kDone] == static_cast<int>(rows.size());
  return o;
}

}  // namespace hgrvet::tools::batch
