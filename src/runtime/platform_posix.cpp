// The POSIX side of the platform seam: files through open/read/write/fstat/
// ftruncate/close, the standard streams through file descriptors 0, 1 and 2,
// and the requests to stop (SIGINT, SIGTERM, SIGHUP) caught into a flag.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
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
  } while (fd < 0 && errno == EINTR && interrupt_signal.load(std::memory_order_relaxed) == 0);
  if (fd < 0) {
    set_error(e, "open", errno);
    return false;
  }
  *h = fd;
  return true;
}

// A read that a request to stop interrupts returns the failure (EINTR), so
// that a run waiting for input ends; other interruptions are retried.
long read_fd(int fd, void* buf, std::size_t n, SysError* e) {
  for (;;) {
    const ssize_t r = ::read(fd, buf, n);
    if (r >= 0) return static_cast<long>(r);
    if (errno == EINTR && interrupt_signal.load(std::memory_order_relaxed) == 0) continue;
    set_error(e, "read", errno);
    return -1;
  }
}

long posix_read(Handle h, void* buf, std::size_t n, SysError* e) { return read_fd(fd_of(h), buf, n, e); }

// A write to a file on disk does not wait, so a block is finished before a
// request to stop is looked at, and the run ends at a record boundary. A write
// that waits for a reader (a full pipe or FIFO) and is interrupted by such a
// request fails with EINTR, also after part of the block went through: the
// wait could last for ever, and the request is honoured at once.
bool write_all(int fd, const void* buf, std::size_t n, std::size_t* done, SysError* e) {
  const char* p = static_cast<const char*>(buf);
  std::size_t put = 0;
  while (put < n) {
    const ssize_t r = ::write(fd, p + put, n - put);
    const int err = r < 0 ? errno : 0;
    if (r > 0) put += static_cast<std::size_t>(r);
    if (put == n) break;
    if (interrupt_signal.load(std::memory_order_relaxed) != 0 || (r < 0 && err != EINTR)) {
      set_error(e, "write", r < 0 ? err : EINTR);
      if (done != nullptr) *done = put;
      return false;
    }
  }
  if (done != nullptr) *done = put;
  return true;
}

// A file unit whose reader has gone (a FIFO or pipe) fails its write with
// EPIPE, which the run reports, instead of ending the process by SIGPIPE:
// the signal is held back during the write, and one that the write raised
// is taken off again. The console streams keep the signal's own action.
bool posix_write(Handle h, const void* buf, std::size_t n, std::size_t* done, SysError* e) {
  sigset_t pipe_only, old, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigpending(&pending);
  const bool already_pending = sigismember(&pending, SIGPIPE) == 1;
  ::sigprocmask(SIG_BLOCK, &pipe_only, &old);
  const bool ok = write_all(fd_of(h), buf, n, done, e);
  if (!ok && !already_pending && e != nullptr && e->number == EPIPE) {
    const struct timespec now {};
    while (::sigtimedwait(&pipe_only, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

bool posix_size(Handle h, std::int64_t* bytes, SysError* e) {
  struct stat st;
  if (::fstat(fd_of(h), &st) != 0) {
    set_error(e, "fstat", errno);
    return false;
  }
  *bytes = static_cast<std::int64_t>(st.st_size);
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

FileId id_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool posix_identity(Handle h, FileId* id) {
  struct stat st;
  if (::fstat(fd_of(h), &st) != 0) return false;
  *id = id_of(st);
  return true;
}

bool posix_is_regular(Handle h) {
  struct stat st;
  return ::fstat(fd_of(h), &st) == 0 && S_ISREG(st.st_mode);
}

bool posix_is_stream(const char* name) {
  struct stat st;
  return ::stat(name, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode));
}

bool posix_std_identity(Stream s, FileId* id) {
  struct stat st, null_device;
  if (::fstat(static_cast<int>(s), &st) != 0) return false;
  if (S_ISCHR(st.st_mode) && ::stat("/dev/null", &null_device) == 0 && st.st_rdev == null_device.st_rdev)
    return false;
  *id = id_of(st);
  return true;
}

long posix_read_std(void* buf, std::size_t n, SysError* e) { return read_fd(0, buf, n, e); }

bool posix_write_std(Stream s, const void* buf, std::size_t n, SysError* e) {
  return write_all(s == Stream::Err ? 2 : 1, buf, n, nullptr, e);
}

bool posix_is_terminal(Stream s) { return ::isatty(static_cast<int>(s)) == 1; }

// Descriptors 0, 1 and 2 in order: open() takes the lowest free descriptor,
// which is the closed one being filled.
void posix_guard_std_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0 && null_fd != fd) {
      ::dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
}

void posix_ignore_file_size_signal() { ::signal(SIGXFSZ, SIG_IGN); }

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Only an async-signal-safe store: the run notices the flag at its next
// record. SA_RESETHAND restores the default action, so a second request
// ends the process at once.
void on_stop_signal(int sig) { interrupt_signal.store(sig, std::memory_order_relaxed); }

// A signal the process was started with ignored (nohup, a background job)
// stays ignored. Without SA_RESTART a blocking read returns EINTR.
void posix_catch_interrupts() {
  for (int sig : kStopSignals) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    ::sigaction(sig, &sa, nullptr);
  }
}

// Raised again with its default action, so that the parent sees the process
// ended by the signal (a shell shows 128 + the signal number).
[[noreturn]] void posix_end_by_interrupt(int sig) {
  ::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  std::_Exit(128 + sig);
}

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
    .is_directory = posix_is_directory,
    .is_read_only = posix_is_read_only,
    .open = posix_open,
    .read = posix_read,
    .write = posix_write,
    .size = posix_size,
    .truncate = posix_truncate,
    .close = posix_close,
    .identity = posix_identity,
    .is_regular = posix_is_regular,
    .is_stream = posix_is_stream,
    .std_identity = posix_std_identity,
    .read_std = posix_read_std,
    .write_std = posix_write_std,
    .is_terminal = posix_is_terminal,
    .guard_std_streams = posix_guard_std_streams,
    .ignore_file_size_signal = posix_ignore_file_size_signal,
    .catch_interrupts = posix_catch_interrupts,
    .end_by_interrupt = posix_end_by_interrupt,
    .keep_awake = posix_keep_awake,
    .get_env = posix_get_env,
    .set_fp_environment = posix_set_fp_environment,
    .exit_process = posix_exit,
};

Ops g_ops = kSystemOps;

}  // namespace

Ops& ops() { return g_ops; }
const Ops& system_ops() { return kSystemOps; }

}  // namespace hgrvet::platform

// Whole-file replacement: stat, access, readlink, realpath, open with O_EXCL,
// open for reading, rename, unlink and the termination signals.
#include <climits>
#include <csignal>
#include <string>

namespace hgrvet::platform {
namespace {

bool posix_file_info(const char* name, FileInfo* info, SysError* e) {
  struct stat st;
  *info = FileInfo{};
  if (::stat(name, &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return true;  // no such file: nothing to replace
    set_error(e, "stat", errno);
    return false;
  }
  info->kind = S_ISREG(st.st_mode) ? FileKind::Regular : S_ISDIR(st.st_mode) ? FileKind::Directory : FileKind::Other;
  info->mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  info->links = static_cast<std::uint64_t>(st.st_nlink);
  info->modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  if (S_ISREG(st.st_mode)) info->size = static_cast<std::uint64_t>(st.st_size);
  // The permission bits decide as well as access(): for the superuser access()
  // allows every write, yet a file nobody may write is meant to stay as it is.
  info->writable = ::access(name, W_OK) == 0 && (st.st_mode & 0222) != 0;
  return true;
}

std::string folder_of(const std::string& p) {
  const std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

bool posix_resolve(const char* name, std::string* path, SysError* e) {
  std::string p = name;
  // Follow the links of the last part by hand: realpath() needs the file to exist.
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (hops == 40) {
      set_error(e, "readlink", ELOOP);
      return false;
    }
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
    if (n < 0) {
      set_error(e, "readlink", errno);
      return false;
    }
    const std::string link(buf, static_cast<std::size_t>(n));
    p = link[0] == '/' ? link : folder_of(p) + "/" + link;
  }
  const std::size_t slash = p.rfind('/');
  const std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
  char real[PATH_MAX];
  if (::realpath(folder_of(p).c_str(), real) == nullptr) {
    set_error(e, "realpath", errno);
    return false;
  }
  *path = std::string(real) + (real[1] == '\0' ? "" : "/") + base;
  return true;
}

bool posix_create_new(const char* name, std::uint32_t mode, Handle* h, SysError* e) {
  const bool usual = mode == kDefaultMode;
  int fd;
  do {
    fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, usual ? 0666 : 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    set_error(e, "open", errno);
    return false;
  }
  // fchmod, not the open mode, so that the process's umask does not change a
  // mode that is being kept.
  if (!usual && ::fchmod(fd, static_cast<mode_t>(mode & 07777)) != 0) {
    set_error(e, "fchmod", errno);
    ::close(fd);
    ::unlink(name);
    return false;
  }
  *h = fd;
  return true;
}

bool posix_open_existing(const char* name, Handle* h, SysError* e) {
  int fd;
  do {
    fd = ::open(name, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    set_error(e, "open", errno);
    return false;
  }
  *h = fd;
  return true;
}

bool posix_rename(const char* from, const char* to, SysError* e) {
  if (::rename(from, to) == 0) return true;
  set_error(e, "rename", errno);
  return false;
}

bool posix_remove(const char* name, SysError* e) {
  if (::unlink(name) == 0) return true;
  if (e != nullptr) set_error(e, "unlink", errno);
  return false;
}

void (*g_termination_handler)() = nullptr;

// The holds on the requests to stop, process-wide: the number of threads
// inside one, and a bit set once a request is being acted on. A thread holds
// by blocking the signals in its own mask, so a request that comes meanwhile
// goes to another thread (or waits, when every thread blocks it); the handler
// there waits for every hold to end before it removes the temporary files and
// ends the process, and no hold begins once it has started.
constexpr unsigned kStopping = 1u << 31;
std::atomic<unsigned> g_holds{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "read by a signal handler");

// Sleeps a millisecond; safe in a signal handler.
void nap() {
  const struct timespec ms {0, 1000000};
  ::nanosleep(&ms, nullptr);
}

void posix_on_signal(int sig) {
  g_holds.fetch_or(kStopping);
  // A hold is a few renames or the making of one file; a thread that cannot
  // end its hold (it waits for a lock this thread had) is given two seconds.
  for (int waited = 0; (g_holds.load() & ~kStopping) != 0 && waited < 2000; ++waited) nap();
  if (g_termination_handler != nullptr) g_termination_handler();
  // Stop as the signal would have stopped the process: its default action.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void posix_on_termination(void (*handler)()) {
  g_termination_handler = handler;
  struct sigaction sa {};
  sa.sa_handler = posix_on_signal;
  sigemptyset(&sa.sa_mask);
  // SIGPIPE too: standard output that is a pipe closed early ends the run
  // before the files are renamed, and the temporaries must go with it.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&sa.sa_mask, sig);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    // A signal the process was started with ignored (nohup, a background job
    // without job control) stays ignored.
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
}

bool posix_name_identity(const char* name, FileId* id) {
  struct stat st {};
  if (::stat(name, &st) != 0) return false;
  *id = id_of(st);
  return true;
}

bool posix_lock(const char* name, Handle* h, bool* taken, SysError* e) {
  *taken = false;
  for (;;) {
    int fd;
    do {
      fd = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      set_error(e, "open", errno);
      return false;
    }
    // Held while the run writes its report: never in the place of a closed
    // standard stream, whose writes would go into the lock file.
    if (fd <= 2) {
      const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      ::close(fd);
      if (high < 0) {
        set_error(e, "fcntl", errno);
        return false;
      }
      fd = high;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      if (err == EINTR) continue;
      *taken = err == EWOULDBLOCK;
      set_error(e, "flock", err);
      return false;
    }
    // The holder before removes the name while it holds the lock: a lock
    // taken on a file no longer under the name (or under it again as a new
    // file) locks nothing anyone else looks at, so the name is opened again.
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && ::stat(name, &named) == 0 && id_of(held) == id_of(named)) {
      *h = fd;
      return true;
    }
    ::close(fd);
  }
}

void posix_unlock(const char* name, Handle h) {
  ::unlink(name);
  ::close(fd_of(h));
}

constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Each thread's own hold: its signal mask before the outermost one, and how
// many it is inside.
thread_local sigset_t t_before_hold;
thread_local int t_hold_depth = 0;

void posix_hold_termination() {
  if (t_hold_depth++ > 0) return;
  sigset_t held;
  sigemptyset(&held);
  for (int sig : kHeldSignals) sigaddset(&held, sig);
  ::pthread_sigmask(SIG_BLOCK, &held, &t_before_hold);
  // Counted once the signals are blocked here: the handler never runs on a
  // thread it waits for. Once a request is being acted on, the process is
  // ending: this thread waits for it.
  unsigned now = g_holds.load();
  for (;;) {
    if ((now & kStopping) != 0) {
      nap();
      now = g_holds.load();
      continue;
    }
    if (g_holds.compare_exchange_weak(now, now + 1)) break;
  }
}

int posix_release_termination() {
  if (t_hold_depth == 0 || --t_hold_depth > 0) return 0;
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  int first = 0;
  for (int sig : kHeldSignals) {
    // Taken only when this thread's hold blocked it: a signal the thread
    // blocked before is another thread's to take.
    if (sigismember(&pending, sig) != 1 || sigismember(&t_before_hold, sig) == 1) continue;
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    const struct timespec now {};
    while (::sigtimedwait(&one, nullptr, &now) < 0 && errno == EINTR) {
    }
    if (first == 0) first = sig;
  }
  g_holds.fetch_sub(1);
  ::pthread_sigmask(SIG_SETMASK, &t_before_hold, nullptr);
  return first;
}

constexpr FileOps kSystemFileOps = {
    .info = posix_file_info,
    .resolve = posix_resolve,
    .create_new = posix_create_new,
    .open_existing = posix_open_existing,
    .rename = posix_rename,
    .remove = posix_remove,
    .on_termination = posix_on_termination,
    .identity = posix_name_identity,
    .lock = posix_lock,
    .unlock = posix_unlock,
    .hold_termination = posix_hold_termination,
    .release_termination = posix_release_termination,
};
FileOps g_file_ops = kSystemFileOps;

}  // namespace

FileOps& file_ops() { return g_file_ops; }
const FileOps& system_file_ops() { return kSystemFileOps; }

}  // namespace hgrvet::platform
