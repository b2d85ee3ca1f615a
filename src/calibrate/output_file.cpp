#include "calibrate/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "calibrate/failure.h"

namespace hgrvet::calibrate {

namespace fs = std::filesystem;

OutputSet::~OutputSet() {
  for (const Staged& s : staged_) {
    std::error_code ec;
    fs::remove(s.temp, ec);
  }
}

void OutputSet::stage(const std::string& target, const std::string& text, bool keep_mode) {
  const fs::path t(target);
  std::error_code ec;
  if (fs::is_directory(t, ec)) throw Failure(target + ": is a folder, not a file");
  const fs::path folder = t.has_parent_path() ? t.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec)) throw Failure(target + ": cannot write: folder " + folder.string() + " does not exist");
  // A fresh name beside the target; never an existing file.
  std::random_device rd;
  std::string temp;
  std::FILE* f = nullptr;
  int err = 0;
  for (int attempt = 0; attempt < 20 && !f; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%08x", static_cast<unsigned>(rd()));
    std::string base(1, '.');
    base.append(t.filename().string()).append(suffix);
    temp = (folder / base).string();
    if (fs::exists(temp, ec)) continue;
    f = std::fopen(temp.c_str(), "wb");
    err = errno;
    if (!f) break;
  }
  if (!f) throw Failure(target + ": cannot write in its folder: " + std::strerror(err));
  staged_.push_back({target, temp});
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  err = errno;
  if (std::fclose(f) != 0 || !ok) throw Failure(target + ": cannot write: " + std::strerror(ok ? errno : err));
  if (keep_mode) {
    const fs::perms p = fs::status(t, ec).permissions();
    if (!ec) fs::permissions(temp, p, ec);
  }
}

void OutputSet::commit() {
  for (const Staged& s : staged_) {
    std::error_code ec;
    fs::rename(s.temp, s.target, ec);
    if (ec) throw Failure(s.target + ": cannot replace: " + ec.message());
  }
  staged_.clear();
}

}  // namespace hgrvet::calibrate
