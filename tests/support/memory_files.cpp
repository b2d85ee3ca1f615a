#include "support/memory_files.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/startup.h"

namespace hgrvet::test {
namespace {

MemoryFiles* g_active = nullptr;

// An open file: its name and the position of the next read or write.
struct Open {
  std::string name;
  std::size_t position = 0;
  bool open = false;
};
std::vector<Open> g_handles;
std::map<std::string, std::uint64_t> g_ids;  // one identity per name, for as long as the object lives

// Handles start far above any descriptor the process holds, so a handle that
// reached a real system call could never touch one of its files.
constexpr platform::Handle kFirstHandle = 1 << 20;

Open* handle(platform::Handle h) {
  const platform::Handle i = h - kFirstHandle;
  if (i < 0 || static_cast<std::size_t>(i) >= g_handles.size() || !g_handles[static_cast<std::size_t>(i)].open)
    return nullptr;
  return &g_handles[static_cast<std::size_t>(i)];
}

void bad_handle(platform::SysError* e, const char* call) {
  e->text = "Bad file descriptor";
  e->call = call;
  e->number = 9;
}

bool mem_is_directory(const char*) { return false; }
bool mem_is_read_only(const char*) { return false; }
bool mem_is_regular(platform::Handle) { return true; }

bool mem_open(const char* name, platform::Access, platform::Handle* h, platform::SysError*) {
  g_active->files.try_emplace(name);  // created empty when missing, never cut
  g_ids.try_emplace(name, g_ids.size() + 1);
  g_handles.push_back(Open{name, 0, true});
  *h = kFirstHandle + static_cast<platform::Handle>(g_handles.size() - 1);
  return true;
}

long mem_read(platform::Handle h, void* buf, std::size_t n, platform::SysError* e) {
  Open* o = handle(h);
  if (o == nullptr) {
    bad_handle(e, "read");
    return -1;
  }
  const std::string& bytes = g_active->files[o->name];
  const std::size_t take = o->position >= bytes.size() ? 0 : std::min(n, bytes.size() - o->position);
  if (take > 0) std::memcpy(buf, bytes.data() + o->position, take);
  o->position += take;
  return static_cast<long>(take);
}

bool mem_write(platform::Handle h, const void* buf, std::size_t n, std::size_t* done, platform::SysError* e) {
  *done = 0;
  Open* o = handle(h);
  if (o == nullptr) {
    bad_handle(e, "write");
    return false;
  }
  std::string& bytes = g_active->files[o->name];
  if (bytes.size() < o->position + n) bytes.resize(o->position + n);
  bytes.replace(o->position, n, static_cast<const char*>(buf), n);
  o->position += n;
  *done = n;
  return true;
}

bool mem_size(platform::Handle h, std::int64_t* size, platform::SysError* e) {
  Open* o = handle(h);
  if (o == nullptr) {
    bad_handle(e, "lseek");
    return false;
  }
  *size = static_cast<std::int64_t>(g_active->files[o->name].size());
  return true;
}

bool mem_truncate(platform::Handle h, std::int64_t length, platform::SysError* e) {
  Open* o = handle(h);
  if (o == nullptr) {
    bad_handle(e, "ftruncate");
    return false;
  }
  g_active->files[o->name].resize(static_cast<std::size_t>(length));
  return true;
}

bool mem_close(platform::Handle h, platform::SysError* e) {
  Open* o = handle(h);
  if (o == nullptr) {
    bad_handle(e, "close");
    return false;
  }
  o->open = false;
  return true;
}

// One identity per name, so one file opened on two units is seen as one.
bool mem_identity(platform::Handle h, platform::FileId* id) {
  Open* o = handle(h);
  if (o == nullptr) return false;
  *id = platform::FileId{1, g_ids.at(o->name)};
  return true;
}

// Memory files are files on disk to the run: none is a FIFO or a device.
bool mem_is_stream(const char*) { return false; }

}  // namespace

MemoryFiles::MemoryFiles(std::map<std::string, std::string> initial) : files(std::move(initial)) {
  g_active = this;
  g_handles.clear();
  g_ids.clear();
  auto& os = platform::ops();
  saved_ = os;
  os.is_directory = mem_is_directory;
  os.is_read_only = mem_is_read_only;
  os.is_regular = mem_is_regular;
  os.is_stream = mem_is_stream;
  os.open = mem_open;
  os.read = mem_read;
  os.write = mem_write;
  os.size = mem_size;
  os.truncate = mem_truncate;
  os.close = mem_close;
  os.identity = mem_identity;
}

MemoryFiles::~MemoryFiles() {
  rt::reset_run_state();  // units still connected to these files let go of them here
  auto& os = platform::ops();
  os.is_directory = saved_.is_directory;
  os.is_read_only = saved_.is_read_only;
  os.is_regular = saved_.is_regular;
  os.is_stream = saved_.is_stream;
  os.open = saved_.open;
  os.read = saved_.read;
  os.write = saved_.write;
  os.size = saved_.size;
  os.truncate = saved_.truncate;
  os.close = saved_.close;
  os.identity = saved_.identity;
  g_handles.clear();
  g_ids.clear();
  g_active = nullptr;
}

}  // namespace hgrvet::test
