// The POSIX side of the platform seam: files through open/read/write/lseek/
// ftruncate/close, the standard streams through file descriptors 0, 1 and 2.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "runtime/platform.h"

namespace hgrvet::platform {
namespace {

void set_error(SysError* e, const char* call, int err) {
  if (e == nullptr) return;
  e->text = std::strerror(err);
  e->call = call;
  e->number = err;
}

int fd_of(Handle h) { return static_cast<int>(h); }

bool posix_is_directory(const char* name) {
  struct stat st;
  return ::stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

bool posix_is_read_only(const char* name) {
  struct stat st;
  return ::stat(name, &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool posix_open(const char* name, Access access, Handle* h, SysError* e) {
  int flags = O_CREAT;
  switch (access) {
    case Access::ReadWrite: flags |= O_RDWR; break;
    case Access::Read: flags |= O_RDONLY; break;
    case Access::Write: flags |= O_WRONLY; break;
  }
  int fd;
  do {
    fd = ::open(name, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    set_error(e, "open", errno);
    return false;
  }
  *h = fd;
  return true;
}

long posix_read(Handle h, void* buf, std::size_t n, SysError* e) {
  for (;;) {
    const ssize_t r = ::read(fd_of(h), buf, n);
    if (r >= 0) return static_cast<long>(r);
    if (errno == EINTR) continue;
    set_error(e, "read", errno);
    return -1;
  }
}

bool write_all(int fd, const void* buf, std::size_t n, SysError* e) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    const ssize_t r = ::write(fd, p, n);
    if (r < 0) {
      if (errno == EINTR) continue;
      set_error(e, "write", errno);
      return false;
    }
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

bool posix_write(Handle h, const void* buf, std::size_t n, SysError* e) { return write_all(fd_of(h), buf, n, e); }

bool posix_size(Handle h, std::int64_t* bytes, SysError* e) {
  const off_t end = ::lseek(fd_of(h), 0, SEEK_END);
  if (end < 0) {
    set_error(e, "lseek", errno);
    return false;
  }
  *bytes = end;
  return true;
}

bool posix_truncate(Handle h, std::int64_t length, SysError* e) {
  if (::ftruncate(fd_of(h), static_cast<off_t>(length)) != 0) {
    set_error(e, "ftruncate", errno);
    return false;
  }
  return true;
}

bool posix_close(Handle h, SysError* e) {
  if (::close(fd_of(h)) != 0 && errno != EINTR) {
    set_error(e, "close", errno);
    return false;
  }
  return true;
}

bool posix_identity(Handle h, FileId* id) {
  struct stat st;
  if (::fstat(fd_of(h), &st) != 0) return false;
  id->volume = static_cast<std::uint64_t>(st.st_dev);
  id->index = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

long posix_read_std(void* buf, std::size_t n) {
  for (;;) {
    const ssize_t r = ::read(0, buf, n);
    if (r >= 0) return static_cast<long>(r);
    if (errno == EINTR) continue;
    return -1;
  }
}

bool posix_write_std(Stream s, const void* buf, std::size_t n) {
  return write_all(s == Stream::Err ? 2 : 1, buf, n, nullptr);
}

bool posix_is_terminal(Stream s) { return ::isatty(static_cast<int>(s)) == 1; }

// POSIX offers no per-process sleep prevention: the request is omitted.
void posix_keep_awake() {}

const char* posix_get_env(const char* name) { return std::getenv(name); }

void posix_set_fp_environment() {
#if defined(__x86_64__) || defined(__i386__)
  // x87: every exception masked, 53-bit precision, round to nearest.
  const unsigned short x87 = 0x027F;
  __asm__ volatile("fldcw %0" : : "m"(x87));
  // SSE: every exception masked, round to nearest, no flush to zero.
  _mm_setcsr(0x1F80);
#endif
}

[[noreturn]] void posix_exit(int status) { std::_Exit(status); }

constexpr Ops kSystemOps = {
    posix_is_directory, posix_is_read_only, posix_open,      posix_read,        posix_write,    posix_size,
    posix_truncate,     posix_close,     posix_identity,    posix_read_std, posix_write_std,
    posix_is_terminal,  posix_keep_awake, posix_get_env,    posix_set_fp_environment, posix_exit,
};

Ops g_ops = kSystemOps;

}  // namespace

Ops& ops() { return g_ops; }
const Ops& system_ops() { return kSystemOps; }

}  // namespace hgrvet::platform
