#include "kit/output/input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kit/cli/failure.h"
#include "runtime/platform.h"

namespace hgrvet::kit {

namespace {

std::string read_bytes(const std::string& path, bool limit_lines, const char* kind) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw Failure(path + ": cannot open: " + std::strerror(errno));
  std::string bytes;
  char buf[65536];
  std::size_t n;
  std::size_t line_start = 0;  // offset in bytes of the line being read
  int line = 1;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    const std::size_t at = bytes.size();
    if (at + n > kMaxInputBytes) {
      std::fclose(f);
      throw Failure(path + ": larger than " + std::to_string(kMaxInputBytes >> 20) + " MiB; this is not a " + kind);
    }
    bytes.append(buf, n);
    if (!limit_lines) continue;
    for (std::size_t i = at; i < bytes.size(); ++i) {
      if (bytes[i] != '\n') continue;
      ++line;
      line_start = i + 1;
    }
    if (bytes.size() - line_start > kMaxLineBytes) {
      std::fclose(f);
      throw Failure(place(path, line) + ": line longer than 1 MiB (1048576 bytes); this is not a " + kind);
    }
  }
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed) throw Failure(path + ": cannot read: " + std::strerror(err));
  return bytes;
}

// A missing name and a folder are named as such, with the kind of file the
// program asked for.
void check_input(const std::string& path, const char* kind) {
  platform::FileInfo info;
  platform::SysError e;
  if (!platform::file_ops().info(path.c_str(), &info, &e)) return;  // the open says what is wrong
  if (info.kind == platform::FileKind::Missing) throw Failure(path + ": no such " + kind);
  if (info.kind == platform::FileKind::Directory) throw Failure(path + ": is a folder, not a " + std::string(kind));
}

}  // namespace

std::string read_file_bytes(const std::string& path, const char* kind) { return read_bytes(path, false, kind); }

std::string read_text_file(const std::string& path, const char* kind) {
  check_input(path, kind);
  return read_bytes(path, true, kind);
}

std::string read_existing_file(const std::string& path, const char* what) {
  check_input(path, what);
  return read_bytes(path, true, what);
}

}  // namespace hgrvet::kit
