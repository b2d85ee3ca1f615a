#include "kit/output/output_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <utility>

#include "kit/base/failure.h"
#include "kit/output/input_file.h"
#include "kit/base/text_out.h"
#include "runtime/platform.h"
#include "runtime/platform_process.h"

namespace hgrvet::kit {

namespace pf = hgrvet::platform;

namespace {

// The temporary files of the process, kept where a termination handler can
// reach them without allocating or locking: fixed buffers, each with a state
// that a thread claims in one atomic step, so that threads staging side by
// side never take one slot. A name is written only while its thread holds
// the requests to stop, and the handler (which waits for every hold to end)
// reads only named slots: it never sees part of a name.
constexpr int kSlots = 64;
constexpr std::size_t kNameBytes = 4096;
enum SlotState : int { kFree, kFilling, kNamed };
struct TempSlot {
  std::atomic<int> state{kFree};
  char name[kNameBytes];
};
static_assert(std::atomic<int>::is_always_lock_free, "read by a termination handler");
TempSlot g_temps[kSlots];
std::atomic<bool> g_handler_installed{false};

void remove_temporaries() {
  for (TempSlot& slot : g_temps)
    if (slot.state.load(std::memory_order_acquire) == kNamed) pf::file_ops().remove(slot.name, nullptr);
}

// Claims a slot for a temporary file about to be made and names it there;
// the slot, or -1 when the name is too long or every slot is taken (the file
// is still written, and removed by the set, but not by the handler).
int remember(const std::string& temp) {
  // A program that polls its requests to stop (hgrvet-batch) removes its
  // temporary files itself, on the way out.
  if (!pf::stop_requests_polled() && !g_handler_installed.exchange(true))
    pf::file_ops().on_termination(remove_temporaries);
  if (temp.empty() || temp.size() >= kNameBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int free = kFree;
    if (!g_temps[i].state.compare_exchange_strong(free, kFilling)) continue;
    std::memcpy(g_temps[i].name, temp.c_str(), temp.size() + 1);
    g_temps[i].state.store(kNamed, std::memory_order_release);
    return i;
  }
  return -1;
}

void forget(int slot) {
  if (slot >= 0) g_temps[slot].state.store(kFree, std::memory_order_release);
}

// A request to stop that came while a temporary file was made, acted on as it
// would have been: handed to a program that polls its requests, else the
// temporary files removed and the process ended by it.
void act_on(int held) {
  if (held == 0) return;
  if (pf::stop_requests_polled()) {
    std::raise(held);
    return;
  }
  remove_temporaries();
  pf::ops().end_by_interrupt(held);
}

std::string folder_of(const std::string& p) {
  const std::size_t slash = p.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? p.substr(0, 1) : p.substr(0, slash);
}

}  // namespace

std::string resolved_name(const std::string& path) {
  std::string r;
  return pf::file_ops().resolve(path.c_str(), &r, nullptr) ? r : path;
}

namespace {
[[noreturn]] void missing_folder(const std::string& target) {
  throw Failure(target + ": cannot write: folder " + folder_of(target) +
                " does not exist: make the folder, or name another file");
}
}  // namespace

std::string check_target(const std::string& target) {
  // Windows opens the device for such a name in any folder: what was written
  // would be lost (or sent to a port) and no file made.
  if (pf::is_device_name(target))
    throw Failure(target + ": is a Windows device name, never a file in any folder: give the file another name",
                  kUsage);
  pf::SysError e;
  std::string file;
  if (!pf::file_ops().resolve(target.c_str(), &file, &e)) {
    pf::FileInfo folder;
    pf::SysError fe;
    if (pf::file_ops().info(folder_of(target).c_str(), &folder, &fe) && folder.kind == pf::FileKind::Missing)
      missing_folder(target);
    throw Failure(target + ": cannot find its folder: " + e.text);
  }
  pf::FileInfo info;
  if (!pf::file_ops().info(file.c_str(), &info, &e)) throw Failure(target + ": cannot examine: " + e.text);
  switch (info.kind) {
    case pf::FileKind::Missing: {
      pf::FileInfo folder;
      const std::string dir = folder_of(file);
      if (!pf::file_ops().info(dir.c_str(), &folder, &e) || folder.kind != pf::FileKind::Directory)
        missing_folder(target);
      return file;
    }
    case pf::FileKind::Directory:
      throw Failure(target + ": is a folder, not a file: name a file in it", kUsage);
    case pf::FileKind::Other:
      throw Failure(target +
                        ": is not a regular file (a device, FIFO or socket); it was not replaced: name another "
                        "file, or give - for standard output",
                    kUsage);
    case pf::FileKind::Regular:
      break;
  }
  if (!info.writable)
    throw Failure(target + ": the file is read-only; it was not changed: make it writable, or name another file");
  if (info.links > 1)
    throw Failure(target + ": the file has " + std::to_string(info.links) +
                  " hard links; replacing it would leave the other names on the old text, so it was not changed: "
                  "name another file, or remove its other names");
  return file;
}

namespace {
std::string base_of(const std::string& p) {
  const std::size_t slash = p.find_last_of("/\\");
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// A name with its ASCII letters in the other case: the temporary file looked
// up under it tells whether its folder's file system folds letter case.
std::string other_case(const std::string& name) {
  std::string s = name;
  for (char& c : s)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
  if (pf::same_file_name(a, b)) return true;
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}
}  // namespace

namespace {
constexpr int kStdIn = 0, kStdOut = 1, kStdErr = 2;

// The identity of a name's folder, and whether the folder's name is found
// under its other-case spelling (its file system folds case).
std::pair<pf::FileIdentity, bool> folder_seen(const std::string& file) {
  const std::string folder = folder_of(file);
  const pf::FileIdentity id = pf::file_identity(folder);
  const std::string last = base_of(folder), other = other_case(last);
  const bool folds = id.known && other != last &&
                     pf::file_identity(folder.substr(0, folder.size() - last.size()) + other) == id;
  return {id, folds};
}

// Two names, not made yet, that are one file: their folders one folder (a
// bind mount gives one folder two names) and their last parts the same, or
// the same but for case where the folder folds case.
bool one_name_in_one_folder(const std::string& a, const pf::FileIdentity& folder_a, bool folds_a,
                            const std::string& b, const pf::FileIdentity& folder_b, bool folds_b) {
  if (!(folder_a == folder_b)) return false;
  return base_of(a) == base_of(b) || ((folds_a || folds_b) && same_ignoring_case(base_of(a), base_of(b)));
}

[[noreturn]] void refuse_use(const std::string& what, int status) {
  if (status == kUsage) usage(what);
  throw Failure(what, status);
}
}  // namespace

void FilesInUse::input(const std::string& name, const std::string& role, const std::string& shown) {
  // Standard input by the file it is connected to: known by its identity
  // only (a terminal or a pipe is no file an output could name).
  const bool from_stdin = name == "-";
  const std::string file = from_stdin ? std::string() : resolved_name(name);
  const pf::FileIdentity id = from_stdin ? pf::std_file_identity(kStdIn) : pf::file_identity(file);
  const std::string as_shown = shown.empty() ? (from_stdin ? "- (standard input)" : name) : shown;
  // What the run writes on standard output (its report, or a file given as
  // -) would be added to the file it reads.
  if (id == pf::std_file_identity(kStdOut))
    usage(role + " " + as_shown +
          " is the file standard output goes to; nothing was written: send standard output to another file");
  if (id.known || !from_stdin) add({file, as_shown, role, false, id, {}, false});
}

void FilesInUse::output(const std::string& name, const std::string& role, int status, const std::string& shown,
                        const std::string& later_role) {
  const bool to_stdout = name == "-";
  const std::string file = to_stdout ? std::string() : resolved_name(name);
  const pf::FileIdentity id = to_stdout ? pf::std_file_identity(kStdOut) : pf::file_identity(file);
  const std::string as_shown = shown.empty() ? (to_stdout ? "- (standard output)" : name) : shown;
  const auto [folder, folds] = to_stdout ? std::pair<pf::FileIdentity, bool>{} : folder_seen(file);
  const Use use{file, as_shown, later_role.empty() ? role : later_role, true, id, folder, folds};
  if (const std::optional<std::size_t> same = same_as(use)) {
    const Use& u = uses_[*same];
    refuse_use(role + " " + as_shown + " names the same file as " + u.role + " " + u.name +
                   (u.output ? "" : ", which the run reads") + "; nothing was written: name another file for " +
                   (role.rfind('-', 0) == 0 ? role : "the " + role),
               status);
  }
  if (to_stdout) return;  // written on the stream as it is: a file opened for append is added to
  // Replacing the file a standard stream is connected to would cut what the
  // stream wrote there (`>> log.txt`) and leave the stream on the old file.
  if (id == pf::std_file_identity(kStdOut))
    refuse_use(role + " " + as_shown +
                   " is the file standard output goes to; nothing was written: give - to write on standard "
                   "output (a file opened with >> is then added to)",
               status);
  if (id == pf::std_file_identity(kStdErr))
    refuse_use(role + " " + as_shown + " is the file standard error goes to; nothing was written: name another file",
               status);
  add(use);
}

namespace {
std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}
}  // namespace

void FilesInUse::add(Use use) {
  const std::size_t at = uses_.size();
  if (!use.file.empty()) by_name_.try_emplace(use.file, at);
  if (use.id.known) by_id_.try_emplace({use.id.device, use.id.file}, at);
  if (use.output && use.folder.known && !use.file.empty()) {
    const std::pair<std::uint64_t, std::uint64_t> folder{use.folder.device, use.folder.file};
    const std::string base = base_of(use.file);
    by_folder_name_.try_emplace(Key{folder, base}, at);
    by_folder_lower_.try_emplace(Key{folder, lower_ascii(base)}, at);
    if (use.folds_case) by_folder_lower_folding_.try_emplace(Key{folder, lower_ascii(base)}, at);
  }
  uses_.push_back(std::move(use));
}

std::optional<std::size_t> FilesInUse::same_as(const Use& n) const {
  std::optional<std::size_t> first;
  if (pf::file_names_ignore_case()) {
    for (std::size_t i = 0; i < uses_.size() && !first; ++i) {
      const Use& u = uses_[i];
      // Two outputs not made yet have no identity to compare: their full
      // names are, as the system compares names (case folded on Windows),
      // and their folders by identity.
      const bool same_name =
          !n.file.empty() && !u.file.empty() &&
          (pf::same_file_name(u.file, n.file) ||
           (u.output && one_name_in_one_folder(u.file, u.folder, u.folds_case, n.file, n.folder, n.folds_case)));
      if (same_name || u.id == n.id) first = i;
    }
    return first;
  }
  // The same, each by its table: the earliest use that any of them finds.
  auto take = [&](auto const& table, const auto& key) {
    if (const auto it = table.find(key); it != table.end() && (!first || it->second < *first)) first = it->second;
  };
  if (!n.file.empty()) take(by_name_, n.file);
  if (n.id.known) take(by_id_, std::pair<std::uint64_t, std::uint64_t>{n.id.device, n.id.file});
  if (!n.file.empty() && n.folder.known) {
    const std::pair<std::uint64_t, std::uint64_t> folder{n.folder.device, n.folder.file};
    const std::string base = base_of(n.file);
    take(by_folder_name_, Key{folder, base});
    // The same but for case: where either folder folds it.
    take(n.folds_case ? by_folder_lower_ : by_folder_lower_folding_, Key{folder, lower_ascii(base)});
  }
  return first;
}

OutputSet::~OutputSet() {
  discard();
  for (const Lock& l : locks_) {
    forget(l.slot);
    pf::file_ops().unlock(l.name.c_str(), l.handle);
  }
}

namespace {
// Who holds a lock, as the holder wrote it into the lock file.
std::string lock_holder(const std::string& lock_name) {
  std::string text;
  try {
    text = read_file_bytes(lock_name, "lock file");
  } catch (const Failure&) {
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty() || text.size() > 300 || text.find('\n') != std::string::npos) return "another run";
  return text;
}
}  // namespace

void OutputSet::lock(const std::string& target, int wait_ms) {
  const std::string file = resolved_name(target);
  // Beside the file, with the separator its name uses.
  const std::size_t slash = file.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? "." + file + ".lock"
                                                      : file.substr(0, slash + 1) + "." + base_of(file) + ".lock";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  bool told = false;
  for (;;) {
    pf::Handle h = pf::kNoHandle;
    bool taken = false;
    pf::SysError e;
    if (pf::file_ops().lock(name.c_str(), &h, &taken, &e)) {
      // A run ended by a signal takes its lock file with its temporary files
      // (the system gives the lock itself back).
      pf::file_ops().hold_termination();
      const int slot = remember(name);
      act_on(pf::file_ops().release_termination());
      locks_.push_back({name, file, h, slot});
      // The holder's description, for a run that finds the lock taken.
      const std::string me =
          "process " + std::to_string(pf::own_process_id()) + (pf::host_name().empty() ? "" : " on " + pf::host_name());
      pf::SysError we;
      std::size_t done = 0;
      // Over what a run killed while it held the lock left there.
      if (pf::ops().truncate(h, 0, &we)) pf::ops().write(h, me.data(), me.size(), &done, &we);
      return;
    }
    if (!taken) throw Failure(target + ": cannot take the lock " + name + ": " + e.text + "; nothing was changed");
    const std::string holder = lock_holder(name);
    const std::string wait =
        wait_ms % 1000 == 0 ? std::to_string(wait_ms / 1000) + " s" : std::to_string(wait_ms) + " ms";
    if (std::chrono::steady_clock::now() >= deadline)
      throw Failure(target + ": " + holder + " is changing it and has not finished within " + wait + " (lock " +
                    name + "); nothing was changed: run again once it has ended");
    if (!told) {
      pf::write_standard(2, (program_.empty() ? "" : program_ + ": ") + target + ": " + holder +
                                " is changing it; waiting up to " + wait + "\n");
      told = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void OutputSet::discard() {
  for (const Staged& s : staged_) {
    pf::file_ops().remove(s.temp.c_str(), nullptr);
    forget(s.slot);
  }
  staged_.clear();
}

namespace {
// Writes the whole text to a file just made and closes it; a Failure names
// `shown` when either fails.
void write_and_close(pf::Handle h, const std::string& text, const std::string& shown) {
  pf::SysError e;
  std::size_t done = 0;
  const bool written = pf::ops().write(h, text.data(), text.size(), &done, &e);
  pf::SysError ce;
  const bool closed = pf::ops().close(h, &ce);
  if (!written) throw Failure(shown + ": cannot write: " + e.text);
  if (!closed) throw Failure(shown + ": cannot write: " + ce.text);
}
}  // namespace

void write_new_file(const std::string& path, const std::string& text) {
  pf::Handle h = pf::kNoHandle;
  pf::SysError e;
  if (!pf::file_ops().create_new(path.c_str(), pf::kDefaultMode, &h, &e))
    throw Failure(path + ": cannot make: " + e.text);
  write_and_close(h, text, path);
}

bool write_new_file_unless_taken(const std::string& path, const std::string& text) {
  pf::Handle h = pf::kNoHandle;
  pf::SysError e;
  if (!pf::file_ops().create_new(path.c_str(), pf::kDefaultMode, &h, &e)) {
    pf::FileInfo taken;
    pf::SysError te;
    if (pf::file_ops().info(path.c_str(), &taken, &te) && taken.kind != pf::FileKind::Missing) return false;
    throw Failure(path + ": cannot make: " + e.text);
  }
  try {
    write_and_close(h, text, path);
  } catch (const Failure&) {
    pf::file_ops().remove(path.c_str(), nullptr);  // no half-written file left under the name
    throw;
  }
  return true;
}

std::vector<std::string> OutputSet::targets() const {
  std::vector<std::string> v;
  for (const Staged& s : staged_) v.push_back(s.target);
  return v;
}


void OutputSet::stage(const std::string& target, const std::string& text, Rename order) {
  std::string file;
  bool replaces = false;
  const pf::Handle h = open_staged(target, order, &file, &replaces);
  write_and_close(h, text, target);
  staged_written(target, replaces);
}

void OutputSet::stage_made(const std::string& target, const std::function<void(TextSink&)>& make, Rename order) {
  std::string file;
  bool replaces = false;
  // Each piece written as it comes; the handle closed whatever happens.
  struct FileSink : TextSink {
    pf::Handle h;
    const std::string& shown;
    FileSink(pf::Handle handle, const std::string& name) : h(handle), shown(name) {}
    ~FileSink() override {
      if (h == pf::kNoHandle) return;
      pf::SysError ce;
      pf::ops().close(h, &ce);
    }
    void spill() override {
      pf::SysError e;
      std::size_t done = 0;
      if (!pf::ops().write(h, text.data(), text.size(), &done, &e)) throw Failure(shown + ": cannot write: " + e.text);
      text.clear();
    }
    void close() {
      spill();
      const pf::Handle held = h;
      h = pf::kNoHandle;
      pf::SysError ce;
      if (!pf::ops().close(held, &ce)) throw Failure(shown + ": cannot write: " + ce.text);
    }
  };
  FileSink sink(open_staged(target, order, &file, &replaces), target);
  make(sink);
  sink.close();
  staged_written(target, replaces);
}

pf::Handle OutputSet::open_staged(const std::string& target, Rename order, std::string* made_file, bool* replaced) {
  const std::string file = check_target(target);
  pf::FileInfo info;
  pf::SysError e;
  std::uint32_t mode = pf::kDefaultMode;
  const bool replaces = pf::file_ops().info(file.c_str(), &info, &e) && info.kind == pf::FileKind::Regular;
  if (replaces) mode = info.mode;
  *made_file = file;
  *replaced = replaces;
  // A fresh short name in the folder of the file written (so that a target
  // name near the system's limit still has a temporary file); never an
  // existing file: a name already taken is told by its FileInfo and another
  // one drawn.
  std::random_device rd;
  std::string temp;
  pf::Handle h = pf::kNoHandle;
  int slot = -1;
  // Named among the temporary files before it is made, and made with the
  // requests to stop held, so that a handler removing them never misses one
  // made as it runs.
  pf::file_ops().hold_termination();
  for (int attempt = 0; attempt < 20 && h == pf::kNoHandle; ++attempt) {
    temp = folder_of(file) + fmt("/.hgrvet-%08x.tmp", static_cast<unsigned>(rd()));
    slot = remember(temp);
    if (pf::file_ops().create_new(temp.c_str(), mode, &h, &e)) break;
    forget(slot);
    slot = -1;
    pf::FileInfo taken;
    pf::SysError te;
    if (!pf::file_ops().info(temp.c_str(), &taken, &te) || taken.kind == pf::FileKind::Missing) break;
  }
  if (h != pf::kNoHandle) {
    try {
      staged_.push_back({target, file, temp, slot, order, {}, {}, {}, false});
    } catch (...) {
      pf::SysError ce;
      pf::ops().close(h, &ce);
      pf::file_ops().remove(temp.c_str(), nullptr);
      forget(slot);
      act_on(pf::file_ops().release_termination());
      throw;
    }
  }
  act_on(pf::file_ops().release_termination());
  if (h == pf::kNoHandle)
    throw Failure(target + ": cannot write in its folder: " + e.text + "; name a file in another folder");
  return h;
}

void OutputSet::staged_written(const std::string& target, bool replaces) {
  const std::string file = staged_.back().file;
  const std::string temp = staged_.back().temp;
  std::string owner_error;
  if (replaces && !pf::keep_owner(file, temp, &owner_error))
    throw Failure(target + ": cannot give the new text the file's owner and group (" + owner_error +
                  "); it was not changed: run as the file's owner, or name another file");
  // Now that a file exists in the target's folder, the outputs are compared
  // by what the system says they are, not by their names.
  Staged& made = staged_.back();
  made.folder = pf::file_identity(folder_of(file));
  made.temp_id = pf::file_identity(temp);
  made.target_id = pf::file_identity(file);
  const std::string other = folder_of(temp) + "/" + other_case(base_of(temp));
  made.folds_case = other != temp && pf::file_identity(other) == made.temp_id;
  for (std::size_t i = 0; i + 1 < staged_.size(); ++i) {
    const Staged& s = staged_[i];
    const bool one_name =
        one_name_in_one_folder(made.file, made.folder, made.folds_case, s.file, s.folder, s.folds_case);
    if (!(made.target_id == s.target_id) && !(made.temp_id == s.target_id) && !one_name) continue;
    usage(target + " and " + s.target + " are one file on this system (" +
          (one_name && base_of(made.file) != base_of(s.file) ? "its file system does not tell letter case apart"
                                                             : "one folder under two names") +
          "); nothing was written: name each output once");
  }
}

namespace {

// The journal of one commit, in the system's temporary folder, named by the
// process that owns it: "hgrvet-commit-PID-XXXXXXXX.journal". It lists each
// rename (the temporary file, the target, and the target's identity before
// the commit) and ends with "end"; names are written with their length, so
// that any byte may stand in them.
constexpr const char* kJournalPrefix = "hgrvet-commit-";
constexpr const char* kJournalSuffix = ".journal";

void put_field(std::string* out, const std::string& text) {
  *out += std::to_string(text.size()) + ":" + text;
}

std::string journal_name(const std::string& folder, long long pid, const std::string& tag) {
  return folder + "/" + kJournalPrefix + std::to_string(pid) + "-" + tag + kJournalSuffix;
}

struct JournalEntry {
  std::string temp, target;
  pf::FileIdentity before;
  bool locked;  // renamed under the target's lock, which the run finishing it takes too
};

// Reads a journal's text; false when it was cut short (no "end").
bool parse_journal(const std::string& text, std::string* host, std::vector<JournalEntry>* entries) {
  std::size_t at = 0;
  auto word = [&](const char* w) {
    const std::size_t n = std::strlen(w);
    if (text.compare(at, n, w) != 0) return false;
    at += n;
    return true;
  };
  auto number = [&](std::uint64_t* v) {
    const std::size_t start = at;
    *v = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') *v = *v * 10 + static_cast<unsigned>(text[at++] - '0');
    return at > start;
  };
  auto field = [&](std::string* out) {
    std::uint64_t n = 0;
    if (!number(&n) || !word(":") || n > text.size() - at) return false;
    *out = text.substr(at, static_cast<std::size_t>(n));
    at += static_cast<std::size_t>(n);
    return true;
  };
  if (!word("hgrvet commit journal\nhost ") || !field(host) || !word("\n")) return false;
  for (;;) {
    if (word("end\n")) return true;
    JournalEntry e;
    std::uint64_t known = 0, locked = 0;
    if (!word("file ") || !field(&e.temp) || !word(" ") || !field(&e.target) || !word(" ") || !number(&known) ||
        !word(" ") || !number(&e.before.device) || !word(" ") || !number(&e.before.file) || !word(" ") ||
        !number(&locked) || !word("\n"))
      return false;
    e.before.known = known == 1;
    e.locked = locked == 1;
    entries->push_back(e);
  }
}

// The journal written before the first rename; "" when the temporary folder
// cannot take it (the renames still go ahead, held from the requests to stop).
std::string write_journal(const std::vector<JournalEntry>& entries) {
  std::string folder;
  pf::SysError e;
  if (!pf::folder_ops().temp_folder(&folder, &e)) return {};
  std::string text = "hgrvet commit journal\nhost ";
  put_field(&text, pf::host_name());
  text += "\n";
  for (const JournalEntry& j : entries) {
    text += "file ";
    put_field(&text, j.temp);
    text += " ";
    put_field(&text, j.target);
    text += j.before.known ? " 1 " : " 0 ";
    text += std::to_string(j.before.device);
    text += ' ';
    text += std::to_string(j.before.file);
    text += j.locked ? " 1\n" : " 0\n";
  }
  text += "end\n";
  std::random_device rd;
  const std::string tag = fmt("%08x", static_cast<unsigned>(rd()));
  const std::string name = journal_name(folder, pf::own_process_id(), tag);
  // The owner's only (its names are nobody else's business in a shared /tmp).
  pf::Handle h = pf::kNoHandle;
  if (!pf::file_ops().create_new(name.c_str(), 0600, &h, &e)) return {};
  try {
    write_and_close(h, text, name);
  } catch (const Failure&) {
    pf::file_ops().remove(name.c_str(), nullptr);
    return {};
  }
  return name;
}

}  // namespace

int OutputSet::commit() {
  if (staged_.empty()) return 0;
  std::stable_partition(staged_.begin(), staged_.end(), [](const Staged& s) { return s.order == Rename::InOrder; });
  pf::file_ops().hold_termination();
  std::string journal;
  if (staged_.size() > 1) {
    std::vector<JournalEntry> entries;
    for (const Staged& s : staged_) {
      const bool locked = std::any_of(locks_.begin(), locks_.end(), [&](const Lock& l) { return l.file == s.file; });
      entries.push_back({s.temp, s.file, pf::file_identity(s.file), locked});
    }
    journal = write_journal(entries);
  }
  auto finish = [&] {
    if (!journal.empty()) pf::file_ops().remove(journal.c_str(), nullptr);
    const int held = pf::file_ops().release_termination();
    // A program that polls its requests to stop (hgrvet-batch) is handed the
    // request as if it had come just after the renames.
    if (held != 0 && pf::stop_requests_polled()) {
      std::raise(held);
      return 0;
    }
    return held;
  };
  std::string done;
  for (std::size_t i = 0; i < staged_.size(); ++i) {
    const Staged& s = staged_[i];
    pf::SysError e;
    if (!pf::file_ops().rename(s.temp.c_str(), s.file.c_str(), &e)) {
      const std::string what = s.target + ": cannot replace: " + e.text +
                               (done.empty() ? "; no file was changed" : "; already replaced: " + done);
      // The files renamed are done with; the destructor removes the rest.
      staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(i));
      // A request to stop held meanwhile ends the run as the failure does.
      finish();
      throw Failure(what);
    }
    forget(s.slot);
    done += (done.empty() ? "" : ", ") + s.target;
  }
  staged_.clear();
  return finish();
}

std::string finish_interrupted_commits() {
  std::string folder;
  std::vector<std::string> names;
  pf::SysError e;
  if (!pf::folder_ops().temp_folder(&folder, &e) || !pf::folder_ops().list(folder.c_str(), &names, &e)) return {};
  const std::string prefix = kJournalPrefix, suffix = kJournalSuffix, host = pf::host_name();
  std::string said;
  for (const std::string& n : names) {
    if (n.compare(0, prefix.size(), prefix) != 0 || n.size() <= prefix.size() + suffix.size() ||
        n.compare(n.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::size_t dash = n.find('-', prefix.size());
    if (dash == std::string::npos) continue;
    const std::string pid_text = n.substr(prefix.size(), dash - prefix.size());
    const std::string tag = n.substr(dash + 1, n.size() - suffix.size() - dash - 1);
    if (pid_text.empty() || pid_text.size() > 18 || pid_text.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const long long pid = std::stoll(pid_text);
    const std::string path = folder + "/" + n;
    std::string text;
    try {
      text = read_file_bytes(path, "journal");
    } catch (const Failure&) {
      continue;  // another user's, or gone meanwhile
    }
    std::string journal_host;
    std::vector<JournalEntry> entries;
    const bool whole = parse_journal(text, &journal_host, &entries);
    if (whole && journal_host != host) continue;  // another machine's: its own runs finish it
    if (pf::process_running(pid)) continue;       // a commit still under way
    // Claimed by renaming it to this process's name: of two runs finishing at
    // once, one wins the rename.
    const std::string claimed = journal_name(folder, pf::own_process_id(), tag);
    if (!pf::file_ops().rename(path.c_str(), claimed.c_str(), &e)) continue;
    std::string replaced, left;
    for (const JournalEntry& j : entries) {
      pf::FileInfo info;
      pf::SysError ie;
      if (!pf::file_ops().info(j.temp.c_str(), &info, &ie) || info.kind != pf::FileKind::Regular) continue;
      // A file changed in place under its lock is finished under it too: a
      // run changing it now keeps what it wrote.
      OutputSet guard;
      bool held = !j.locked;
      if (!held) {
        try {
          guard.lock(j.target);
          held = true;
        } catch (const Failure&) {
          // not had within the wait: the new text is removed and the target named
        }
      }
      const pf::FileIdentity now = pf::file_identity(j.target);
      const bool unchanged = j.before.known ? now == j.before : !now.known;
      pf::SysError re;
      if (whole && held && unchanged && pf::file_ops().rename(j.temp.c_str(), j.target.c_str(), &re)) {
        replaced += (replaced.empty() ? "" : ", ") + j.target;
      } else {
        pf::file_ops().remove(j.temp.c_str(), nullptr);
        if (whole) left += (left.empty() ? "" : ", ") + j.target;
      }
    }
    pf::file_ops().remove(claimed.c_str(), nullptr);
    const std::string run = "an earlier run (process " + pid_text + ") was ended while it replaced its files";
    if (!whole)
      said += run + ", before the first rename: its new files were removed and no file was changed\n";
    else
      said += run + "; finished: " + (replaced.empty() ? std::string("nothing was left to rename") : "replaced " + replaced) +
              (left.empty() ? "" : "; left as they are (changed since): " + left) + "\n";
  }
  return said;
}

}  // namespace hgrvet::kit
