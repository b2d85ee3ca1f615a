#include "support/capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "runtime/startup.h"

namespace hgrvet::test {
namespace {

Capture* g_active = nullptr;

long fake_read_std(void* buf, std::size_t n, platform::SysError*) {
  std::string& in = g_active->in;
  // Deliver one line at a time, as a terminal does.
  std::size_t take = in.find('\n');
  take = take == std::string::npos ? in.size() : take + 1;
  if (take > n) take = n;
  std::memcpy(buf, in.data(), take);
  in.erase(0, take);
  return static_cast<long>(take);
}

bool fake_write_std(platform::Stream s, const void* buf, std::size_t n, platform::SysError*) {
  const std::string text(static_cast<const char*>(buf), n);
  if (s == platform::Stream::Err) {
    if (g_active->on_err) g_active->on_err(text);
    g_active->err += text;
  } else {
    g_active->out += text;
  }
  return true;
}

bool fake_is_terminal(platform::Stream) { return g_active->terminal; }

// The captured streams are strings, which no file unit can share.
bool fake_std_identity(platform::Stream, platform::FileId*) { return false; }

void throwing_exit(int status) { throw RunEnded{status}; }

}  // namespace

Capture::Capture(std::string stdin_text) : in(std::move(stdin_text)) {
  g_active = this;
  rt::reset_run_state();
  auto& os = platform::ops();
  os.read_std = fake_read_std;
  os.write_std = fake_write_std;
  os.is_terminal = fake_is_terminal;
  os.std_identity = fake_std_identity;
  rt::set_exit_hook(throwing_exit);
}

Capture::~Capture() {
  rt::reset_run_state();
  platform::ops() = platform::system_ops();
  rt::set_exit_hook(nullptr);
  g_active = nullptr;
}

int Capture::run(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunEnded& e) {
    return e.status;
  }
  return -1;
}

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  const char* base = std::getenv("HGRVET_TEST_TMP");
  std::filesystem::path root = base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
  static const unsigned salt = std::random_device{}();
  path_ = root / ("hgrvet-" + std::to_string(salt) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

WorkDir::WorkDir() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }

WorkDir::~WorkDir() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}

std::string field80(const std::string& name) {
  EXPECT_LE(name.size(), 80u) << name;
  return name.size() < 80 ? name + std::string(80 - name.size(), ' ') : name;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

}  // namespace hgrvet::test
