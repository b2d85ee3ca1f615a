#include "tools/batch/state.h"

#include <chrono>
#include <ctime>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

#include "kit/base/text_out.h"
#include "kit/cli/tool.h"
#include "kit/hgrvet/calendar.h"
#include "kit/hgrvet/hgrvet_files.h"
#include "kit/hgrvet/output_file.h"
#include "kit/hgrvet/records.h"
#include "kit/output/file_names.h"
#include "kit/output/input_file.h"
#include "kit/output/output_file.h"
#include "kit/base/units.h"
#include "runtime/platform.h"
#include "runtime/platform_process.h"
#include "tools/batch/row_table.h"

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
  // Made by this run, or by another run of the manifest meanwhile; readable
  // by other users (--status of a colleague), writable by no one beyond the
  // owner and, as the umask allows, the group.
  if (info_of(as_path(folder)).kind != platform::FileKind::Directory &&
      !platform::folder_ops().make_shared(folder.c_str(), &e) &&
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

// A time of the system clock (ns since 1970) in UTC, laid out by strftime's `format`.
std::string utc_text(std::int64_t ns, const char* format) {
  const std::time_t t = static_cast<std::time_t>(ns / 1000000000);
  std::tm tm{};
#ifdef _WIN32
  gmtime_s(&tm, &t);
#else
  gmtime_r(&t, &tm);
#endif
  char buf[40];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

// "2027-01-02 23:10 UTC".
std::string utc_minute(std::int64_t ns) { return ns == 0 ? "an unknown time" : utc_text(ns, "%Y-%m-%d %H:%M UTC"); }

}  // namespace

LockLook look_at_lock(const std::string& text, std::int64_t modified, std::chrono::seconds age) {
  LockLook l;
  const std::optional<std::string> pid_text = field(text, "pid"), host = field(text, "host");
  const auto pid = pid_text ? kit::parse_integer(*pid_text) : std::nullopt;
  if (!pid || !host || !field(text, "mark")) {
    l.who = "a lock being written";
    l.alive = age <= std::chrono::seconds(kUnreadableLockSeconds);
    l.why = l.alive ? "alive" : "lost since " + utc_minute(modified) + ": left unfinished";
    return l;
  }
  l.pid = *pid;
  l.host = *host;
  l.who = "process " + *pid_text + " on " + (host->empty() ? std::string("an unnamed host") : *host);
  if (*host == platform::host_name()) {
    const std::optional<std::string> start_text = field(text, "start");
    // 0: the lock gave no start time, and the pid alone is asked (as it is
    // where the system does not tell a process's start).
    const std::int64_t start = start_text ? kit::parse_integer(*start_text).value_or(0) : 0;
    l.this_host = true;
    if (!platform::process_running(*pid)) {
      l.why = "lost since " + utc_minute(modified) + ": no such process";
    } else if (const std::uint64_t now = start != 0 ? platform::process_start_time(*pid) : 0;
               now != 0 && now != static_cast<std::uint64_t>(start)) {
      l.why = "lost since " + utc_minute(modified) + ": its process id is another process's now";
    } else {
      l.alive = true;
      l.why = "alive";
    }
    return l;
  }
  // Another host's process cannot be asked: its lock holds for a while.
  const long minutes = static_cast<long>(age.count() / 60);
  l.alive = age <= std::chrono::minutes(kForeignLockMinutes);
  l.why = l.alive ? "another host, taken " + std::to_string(minutes) + " min ago; lost after " +
                        std::to_string(kForeignLockMinutes) + " min, or clear it with --unlock"
                  : "lost since " + utc_minute(modified) + ": another host's, older than " +
                        std::to_string(kForeignLockMinutes) + " min";
  return l;
}

namespace {

LockLook look_at(const std::string& text, const fs::path& lock) {
  return look_at_lock(text, info_of(lock).modified, age_of(lock));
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
    c.why = name_of(row.input) + ": no such input file: correct the row's input cell";
    return c;
  }
  DailyHeader header;
  {
    const LineFile in(*input);
    DailyInput daily(in);
    header = daily.read_header();
  }
  if (!header.period_read()) {
    c.why = name_of(row.input) + ": the study period cannot be read; hgrvet-check " + name_of(row.input) +
            " names the fault";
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
        c.why = place(name_of(row.output), d.line) + ": not the line of " + std::to_string(y.year) + " day " +
                std::to_string(doy) + " that the input's study period has there";
        return c;
      }
    }
  }
  if (i != f.days.size()) {
    c.why = place(name_of(row.output), f.days[i].line) + ": a daily line after the input's study period";
    return c;
  }
  c.complete = true;
  return c;
}

StateFolder::StateFolder(std::string folder) : folder_(std::move(folder)) {
  std::random_device rd;
  const long long pid = platform::own_process_id();
  identity_ = "pid=" + std::to_string(pid) + "\nhost=" + platform::host_name() +
              "\nstart=" + std::to_string(platform::process_start_time(pid)) + "\nmark=" + std::to_string(rd()) + "-" +
              std::to_string(rd()) + "\n";
}

fs::path StateFolder::failure_file(int row) const { return file(row, ".failed"); }

void StateFolder::take_listing() {
  std::vector<std::string> names;
  platform::SysError e;
  // A folder not made yet holds nothing; one that cannot be listed is looked
  // at row by row.
  if (!platform::folder_ops().list(folder_.c_str(), &names, &e)) {
    if (info_of(as_path(folder_)).kind == platform::FileKind::Missing) listing_.emplace();
    return;
  }
  listing_.emplace(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
}

bool StateFolder::may_hold(int row, const char* ending) const {
  return !listing_ || listing_->count("row-" + std::to_string(row) + ending) != 0;
}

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
    // One exclusive create takes the lock. When it fails and the lock is gone
    // again, another run took it and gave it back in between: try again.
    try {
      if (made(lock, identity_, "cannot take the row's lock: ")) return true;
    } catch (const Failure&) {
      if (info_of(lock).kind != platform::FileKind::Missing) throw;
      continue;
    }
    const std::optional<std::string> text = bytes_of(lock);
    if (!text) continue;  // released meanwhile
    if (const LockLook who = look_at(*text, lock); who.alive) {
      *holder = who.who;
      return false;
    }
    // The holder has gone. One process at a time takes a dead lock over: the
    // one that makes the takeover file. It removes the lock only when it still
    // holds the text found dead, so a lock taken meanwhile stays.
    bool taking = false;
    try {
      taking = made(takeover, identity_, "cannot take the row's lock over: ");
    } catch (const Failure&) {
      if (info_of(takeover).kind != platform::FileKind::Missing) throw;
      continue;
    }
    if (taking) {
      if (bytes_of(lock) == text) remove_file(lock);
      remove_file(takeover);
      continue;
    }
    // Another process is taking it over; its takeover file is removed when
    // that process has gone.
    const std::optional<std::string> other = bytes_of(takeover);
    if (other && !look_at(*other, takeover).alive) remove_file(takeover);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  *holder = "processes taking the lock over in turn";
  return false;
}

void StateFolder::unlock(int row) {
  const fs::path lock = file(row, ".lock");
  if (bytes_of(lock) == identity_) remove_file(lock);
}

std::optional<LockLook> StateFolder::holder(int row) const {
  if (!may_hold(row, ".lock")) return std::nullopt;
  const fs::path lock = file(row, ".lock");
  const std::optional<std::string> text = bytes_of(lock);
  if (!text) return std::nullopt;
  return look_at(*text, lock);
}

std::string StateFolder::begin_work(const std::string& root) {
  // A name that a line of the file cannot hold is not written: the next run
  // would read a part of it.
  if (root.find('\n') != std::string::npos) return {};
  std::random_device rd;
  for (int attempt = 0; attempt < 20; ++attempt) {
    const std::string file = name_of(as_path(folder_) / fmt("work-%08x.run", static_cast<unsigned>(rd())));
    try {
      if (kit::write_new_file_unless_taken(file, identity_ + "root=" + root + "\n")) return file;
    } catch (const Failure&) {
      return {};
    }
  }
  return {};
}

void StateFolder::end_work(const std::string& run_file) const {
  if (!run_file.empty()) remove_file(as_path(run_file));
}

std::vector<StateFolder::LostWork> StateFolder::lost_work() const {
  std::vector<LostWork> lost;
  std::vector<std::string> names;
  platform::SysError e;
  if (!platform::folder_ops().list(folder_.c_str(), &names, &e)) return lost;
  for (const std::string& n : names) {
    if (n.size() < 9 || n.compare(0, 5, "work-") != 0 || n.compare(n.size() - 4, 4, ".run") != 0) continue;
    const fs::path file = as_path(folder_) / n;
    const std::optional<std::string> text = bytes_of(file);
    if (!text) continue;
    const std::optional<std::string> root = field(*text, "root");
    // Only a working folder as this program names it, of a run of this host
    // that has gone.
    if (!root || as_path(*root).filename().string().rfind("hgrvet-batch-", 0) != 0) continue;
    const LockLook l = look_at(*text, file);
    if (!l.this_host || l.alive) continue;
    lost.push_back({name_of(file), *root});
  }
  return lost;
}

bool StateFolder::clear_lock(int row, std::string* said) {
  const fs::path lock = file(row, ".lock");
  const std::optional<std::string> text = bytes_of(lock);
  if (!text) {
    *said = "no lock";
    return false;
  }
  const LockLook l = look_at(*text, lock);
  if (l.alive && l.this_host) {
    *said = "locked by " + l.who + " (alive): not cleared";
    return false;
  }
  // Removed only while it still holds the text looked at.
  if (bytes_of(lock) == text) remove_file(lock);
  remove_file(file(row, ".lock.takeover"));
  *said = "lock of " + l.who + " (" + l.why + ") cleared";
  return true;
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
  if (!may_hold(row.number, ".failed")) return std::nullopt;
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
      return "locked";
    case RowState::kNotRun:
      break;
  }
  return "not run";
}

namespace {
RowState row_state_unlocked(const ManifestRow& row, const StateFolder& state, kit::SharedFiles* shared);
}  // namespace

RowState row_state(const ManifestRow& row, const StateFolder& state, bool holding, kit::SharedFiles* shared) {
  RowState s;
  std::string lost;  // a lock left by a run that has gone: said after the row's state
  if (const std::optional<LockLook> lock = holding ? std::nullopt : state.holder(row.number)) {
    if (lock->alive) {
      s.kind = RowState::kRunning;
      s.text = "locked by " + lock->who + " (" + lock->why + ")";
      return s;
    }
    lost = "; locked by " + lock->who + " (" + lock->why + "; the next run takes it over)";
  }
  s = row_state_unlocked(row, state, shared);
  s.text += lost;
  return s;
}

namespace {
RowState row_state_unlocked(const ManifestRow& row, const StateFolder& state, kit::SharedFiles* shared) {
  RowState s;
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
  const kit::Freshness fresh = kit::freshness(row, state.folder(), shared);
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
}  // namespace

std::string status_table(const std::vector<ManifestRow>& rows, int total, const StateFolder& state, bool* all_done,
                         bool* only_held) {
  const RowTable table("State", true, "Output / last diagnostic / what is missing");
  std::string o = table.head();
  int count[5] = {0, 0, 0, 0, 0};
  kit::SharedFiles shared;
  for (const ManifestRow& r : rows) {
    const RowState s = row_state(r, state, false, &shared);
    ++count[s.kind];
    o += table.line(r, kind_name(s.kind), s.days, s.text);
  }
  o += kit::counted(rows.size(), "row");
  if (rows.size() != static_cast<std::size_t>(total)) o += " of " + std::to_string(total);
  o += ": ";
  for (const RowState::Kind k :
       {RowState::kDone, RowState::kStale, RowState::kFailed, RowState::kNotRun, RowState::kRunning}) {
    o += std::to_string(count[k]) + " " + kind_name(k);
    o += k == RowState::kRunning ? "\n" : ", ";
  }
  *all_done = count[RowState::kDone] == static_cast<int>(rows.size());
  *only_held = !*all_done && count[RowState::kDone] + count[RowState::kRunning] == static_cast<int>(rows.size());
  return o;
}

namespace {
std::string journal_file(const std::string& folder, int k) {
  return name_of(as_path(folder) / ("journal-" + std::to_string(k) + ".csv"));
}
// A CSV cell: quoted when it holds a comma, a quote or a line end.
std::string csv_cell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string o = "\"";
  for (const char c : text) o += c == '"' ? std::string("\"\"") : std::string(1, c);
  return o + "\"";
}
}  // namespace

Journal::Journal(std::string folder, std::string task) : folder_(std::move(folder)), task_(std::move(task)) {
  tail_ = csv_cell(platform::host_name()) + "," + std::to_string(platform::own_process_id()) + "," + csv_cell(task_);
}

Journal::~Journal() {
  if (handle_ != platform::kNoHandle) platform::ops().close(handle_, nullptr);
}

void Journal::add(const Entry& e) {
  if (given_up_ || e.row == nullptr) return;
  std::string line;
  if (handle_ == platform::kNoHandle) {
    // The first number free: made in one exclusive step, so two runs never
    // share a journal.
    for (int k = 1; handle_ == platform::kNoHandle; ++k) {
      const std::string name = journal_file(folder_, k);
      platform::SysError err;
      platform::Handle h = platform::kNoHandle;
      if (platform::file_ops().create_new(name.c_str(), platform::kDefaultMode, &h, &err)) {
        handle_ = h;
      } else if (info_of(as_path(name)).kind == platform::FileKind::Missing || k > 1000000) {
        given_up_ = true;
        return;
      }
    }
    line = kJournalHeader;
  }
  const std::string when = utc_text(e.start_ns, "%Y-%m-%dT%H:%M:%S");
  const int signal = e.status > 128 ? e.status - 128 : 0;
  line += fmt("%d,%d,%s,", e.row->number, e.row->line, e.row->station.c_str());
  line += csv_cell(name_of(e.row->output));
  line += fmt(",%s.%03dZ,%.3f,%.3f,%d,%d,", when.c_str(), static_cast<int>((e.start_ns / 1000000) % 1000), e.wall,
              e.cpu, e.status, signal);
  line += csv_cell(e.outcome) + "," + tail_ + "\n";
  std::size_t done = 0;
  platform::SysError err;
  if (!platform::ops().write(handle_, line.data(), line.size(), &done, &err)) given_up_ = true;
}

std::string journal_csv(const std::string& folder, const std::vector<ManifestRow>& rows) {
  std::vector<bool> wanted;
  for (const ManifestRow& r : rows) {
    if (wanted.size() <= static_cast<std::size_t>(r.number)) wanted.resize(static_cast<std::size_t>(r.number) + 1);
    wanted[static_cast<std::size_t>(r.number)] = true;
  }
  std::string o = kJournalHeader;
  for (int k = 1;; ++k) {
    const std::optional<std::string> text = bytes_of(as_path(journal_file(folder, k)));
    if (!text) break;
    std::size_t pos = text->find('\n');
    pos = pos == std::string::npos ? text->size() : pos + 1;  // the header
    while (pos < text->size()) {
      std::size_t end = text->find('\n', pos);
      if (end == std::string::npos) break;  // a line still being written
      const auto row = kit::parse_integer(std::string_view(*text).substr(pos, text->find(',', pos) - pos));
      if (row && *row >= 0 && static_cast<std::size_t>(*row) < wanted.size() && wanted[static_cast<std::size_t>(*row)])
        o.append(*text, pos, end + 1 - pos);
      pos = end + 1;
    }
  }
  return o;
}

}  // namespace hgrvet::tools::batch
