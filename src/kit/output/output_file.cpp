#include "kit/output/output_file.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>

#include "kit/cli/failure.h"
#include "runtime/platform.h"
#include "runtime/platform_process.h"

namespace hgrvet::kit {

namespace pf = hgrvet::platform;

namespace {

// The temporary files of the process, kept where a termination handler can
// reach them without allocating: fixed buffers, a slot freed by an empty name.
constexpr int kSlots = 16;
constexpr std::size_t kNameBytes = 4096;
char g_temps[kSlots][kNameBytes];
volatile std::sig_atomic_t g_handler_installed = 0;

void remove_temporaries() {
  for (auto& name : g_temps)
    if (name[0] != '\0') pf::file_ops().remove(name, nullptr);
}

void remember(const std::string& temp) {
  // A program that polls its requests to stop (hgrvet-batch) removes its
  // temporary files itself, on the way out.
  if (!g_handler_installed && !pf::stop_requests_polled()) {
    pf::file_ops().on_termination(remove_temporaries);
    g_handler_installed = 1;
  }
  if (temp.empty() || temp.size() >= kNameBytes) return;
  for (auto& name : g_temps)
    if (name[0] == '\0') {
      // The first byte last: a handler running meanwhile sees a free slot or
      // the whole name, never part of it.
      std::memcpy(name + 1, temp.c_str() + 1, temp.size());
      std::atomic_signal_fence(std::memory_order_seq_cst);
      name[0] = temp[0];
      return;
    }
}

void forget(const std::string& temp) {
  for (auto& name : g_temps)
    if (temp == name) name[0] = '\0';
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

std::string check_target(const std::string& target) {
  pf::SysError e;
  std::string file;
  if (!pf::file_ops().resolve(target.c_str(), &file, &e)) {
    pf::FileInfo folder;
    pf::SysError fe;
    if (pf::file_ops().info(folder_of(target).c_str(), &folder, &fe) && folder.kind == pf::FileKind::Missing)
      throw Failure(target + ": cannot write: folder " + folder_of(target) + " does not exist");
    throw Failure(target + ": cannot find its folder: " + e.text);
  }
  pf::FileInfo info;
  if (!pf::file_ops().info(file.c_str(), &info, &e)) throw Failure(target + ": cannot examine: " + e.text);
  switch (info.kind) {
    case pf::FileKind::Missing: {
      pf::FileInfo folder;
      const std::string dir = folder_of(file);
      if (!pf::file_ops().info(dir.c_str(), &folder, &e) || folder.kind != pf::FileKind::Directory)
        throw Failure(target + ": cannot write: folder " + folder_of(target) + " does not exist");
      return file;
    }
    case pf::FileKind::Directory:
      throw Failure(target + ": is a folder, not a file", kUsage);
    case pf::FileKind::Other:
      throw Failure(target +
                        ": is not a regular file (a device, FIFO or socket); it was not replaced (give - for "
                        "standard output)",
                    kUsage);
    case pf::FileKind::Regular:
      break;
  }
  if (!info.writable) throw Failure(target + ": the file is read-only; it was not changed");
  if (info.links > 1)
    throw Failure(target + ": the file has " + std::to_string(info.links) +
                  " hard links; replacing it would leave the other names on the old text, so it was not changed");
  return file;
}

void FilesInUse::add(Use use) {
  const std::size_t at = uses_.size();
  by_name_.try_emplace(use.file, at);
  if (use.id.known) by_id_.try_emplace({use.id.device, use.id.file}, at);
  uses_.push_back(std::move(use));
}

void FilesInUse::input(const std::string& name, const std::string& role, const std::string& shown) {
  if (name == "-") return;  // standard input is no file
  const std::string file = resolved_name(name);
  add({file, shown.empty() ? name : shown, role, false, pf::file_identity(file)});
}

void FilesInUse::output(const std::string& name, const std::string& role, int status, const std::string& shown,
                        const std::string& later_role) {
  if (name == "-") return;
  const std::string file = resolved_name(name);
  const pf::FileIdentity id = pf::file_identity(file);
  const std::string as_shown = shown.empty() ? name : shown;
  // The first earlier use that is this file: by identity, or, for two outputs
  // not made yet, which have none to compare, by their full names as the
  // system compares names (case folded on Windows).
  std::optional<std::size_t> same;
  if (pf::file_names_ignore_case()) {
    for (std::size_t i = 0; i < uses_.size() && !same; ++i)
      if (pf::same_file_name(uses_[i].file, file) || uses_[i].id == id) same = i;
  } else {
    if (const auto n = by_name_.find(file); n != by_name_.end()) same = n->second;
    if (id.known)
      if (const auto d = by_id_.find({id.device, id.file}); d != by_id_.end() && (!same || d->second < *same))
        same = d->second;
  }
  if (same) {
    const Use& u = uses_[*same];
    const std::string what = role + " " + as_shown + " names the same file as " + u.role + " " + u.name +
                             (u.output ? "" : ", which the run reads") + "; nothing was written";
    if (status == kUsage) usage(what);
    throw Failure(what, status);
  }
  add({file, as_shown, later_role.empty() ? role : later_role, true, id});
}

OutputSet::~OutputSet() { discard(); }

void OutputSet::discard() {
  for (const Staged& s : staged_) {
    pf::file_ops().remove(s.temp.c_str(), nullptr);
    forget(s.temp);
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

void OutputSet::stage(const std::string& target, const std::string& text, bool /*keep_mode*/) {
  const std::string file = check_target(target);
  pf::FileInfo info;
  pf::SysError e;
  std::uint32_t mode = pf::kDefaultMode;
  const bool replaces = pf::file_ops().info(file.c_str(), &info, &e) && info.kind == pf::FileKind::Regular;
  if (replaces) mode = info.mode;
  // A fresh short name in the folder of the file written (so that a target
  // name near the system's limit still has a temporary file); never an
  // existing file: a name already taken is told by its FileInfo and another
  // one drawn.
  std::random_device rd;
  std::string temp;
  pf::Handle h = pf::kNoHandle;
  for (int attempt = 0; attempt < 20 && h == pf::kNoHandle; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "/.hgrvet-%08x.tmp", static_cast<unsigned>(rd()));
    temp = folder_of(file) + name;
    if (pf::file_ops().create_new(temp.c_str(), mode, &h, &e)) break;
    pf::FileInfo taken;
    pf::SysError te;
    if (!pf::file_ops().info(temp.c_str(), &taken, &te) || taken.kind == pf::FileKind::Missing) break;
  }
  if (h == pf::kNoHandle) throw Failure(target + ": cannot write in its folder: " + e.text);
  remember(temp);
  staged_.push_back({target, file, temp});
  write_and_close(h, text, target);
  std::string owner_error;
  if (replaces && !pf::keep_owner(file, temp, &owner_error))
    throw Failure(target + ": cannot give the new text the file's owner and group (" + owner_error +
                  "); it was not changed");
}

void OutputSet::commit() {
  std::string done;
  for (std::size_t i = 0; i < staged_.size(); ++i) {
    const Staged& s = staged_[i];
    pf::SysError e;
    if (!pf::file_ops().rename(s.temp.c_str(), s.file.c_str(), &e)) {
      const std::string what = s.target + ": cannot replace: " + e.text +
                               (done.empty() ? "; no file was changed" : "; already replaced: " + done);
      // The files renamed are done with; the destructor removes the rest.
      staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(i));
      throw Failure(what);
    }
    forget(s.temp);
    done += (done.empty() ? "" : ", ") + s.target;
  }
  staged_.clear();
}

}  // namespace hgrvet::kit
