// POSIX side of starting other programs (the batch tool's runs of hgrvet):
// posix_spawn with its file actions where the C library has them all, else
// fork, chdir, dup2 and execv.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "runtime/platform_process.h"
#include "runtime/platform_text.h"

namespace hgrvet::platform {

namespace {
// The children started and not yet collected; the batch's workers start and
// collect theirs at once, so every use holds the mutex.
std::set<pid_t> g_running;
std::mutex g_running_mutex;
volatile sig_atomic_t g_stop = 0;
bool g_polled = false;

// Runs as a signal handler, so it does nothing but store the signal's number; wait_child and
// stop_request read it later.
void remember_stop(int sig) { g_stop = sig; }

void set_error(SysError* e, const char* call, int err) {
  if (e == nullptr) return;
  e->call = call;
  e->number = err;
  e->text = std::strerror(err);
}

// In the child: only async-signal-safe calls between fork and exec.
[[noreturn]] void become(const ChildRun& s) {
  // The child receives every signal, whatever the starting thread held back.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const int in = open(s.stdin_file.c_str(), O_RDONLY);
  const int out = open(s.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open(s.stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
      chdir(s.folder.c_str()) != 0)
    _exit(127);
  close(in);
  close(out);
  close(err);
  char* const argv[] = {const_cast<char*>(s.program.c_str()), nullptr};
  execv(s.program.c_str(), argv);
  static const char kMessage[] = "cannot start the program\n";
  if (write(2, kMessage, sizeof kMessage - 1) < 0) _exit(127);
  _exit(127);
}

#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
// posix_spawn with its file actions: the child opens its three files, goes
// to its folder and runs the program without a copy of this process's memory
// being made first (a batch of many rows starts thousands of children from a
// large process). False when it cannot; the caller then forks, so that a
// program that cannot be run ends its child with status 127 as before.
bool spawned(const ChildRun& s, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  const bool ready =
      posix_spawn_file_actions_addopen(&actions, 0, s.stdin_file.c_str(), O_RDONLY, 0) == 0 &&
      posix_spawn_file_actions_addopen(&actions, 1, s.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) == 0 &&
      posix_spawn_file_actions_addopen(&actions, 2, s.stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) == 0 &&
      posix_spawn_file_actions_addchdir_np(&actions, s.folder.c_str()) == 0;
  // The child receives every signal, whatever the starting thread held back
  // (a worker thread holds back the requests to stop).
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  sigset_t none;
  sigemptyset(&none);
  const bool attr_ready = posix_spawnattr_setsigmask(&attr, &none) == 0 &&
                          posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK) == 0;
  char* const argv[] = {const_cast<char*>(s.program.c_str()), nullptr};
  const bool ok = ready && attr_ready && posix_spawn(pid, s.program.c_str(), &actions, &attr, argv, environ) == 0;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return ok;
}
#else
bool spawned(const ChildRun&, pid_t*) { return false; }
#endif
}  // namespace

bool start_child(const ChildRun& run, ChildId* id, std::string* error) {
  pid_t spawned_pid = 0;
  if (spawned(run, &spawned_pid)) {
    *id = spawned_pid;
    const std::lock_guard<std::mutex> hold(g_running_mutex);
    g_running.insert(spawned_pid);
    return true;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) become(run);
  *id = pid;
  const std::lock_guard<std::mutex> hold(g_running_mutex);
  g_running.insert(pid);
  return true;
}

namespace {
double g_last_cpu = 0;

double cpu_seconds_of(const struct rusage& ru) {
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

int status_of(int st) { return WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 255; }

bool any_running() {
  const std::lock_guard<std::mutex> hold(g_running_mutex);
  return !g_running.empty();
}
}  // namespace

double last_child_cpu_seconds() { return g_last_cpu; }

bool wait_child(ChildId* id, int* status) {
  while (any_running()) {
    int st = 0;
    struct rusage ru {};
    const pid_t pid = wait4(-1, &st, 0, &ru);
    if (pid < 0) {
      if (errno == EINTR && g_stop == 0) continue;
      return false;
    }
    {
      const std::lock_guard<std::mutex> hold(g_running_mutex);
      g_running.erase(pid);
    }
    g_last_cpu = cpu_seconds_of(ru);
    *id = pid;
    *status = status_of(st);
    return true;
  }
  return false;
}

bool wait_for_child(ChildId id, int* status, double* cpu_seconds) {
  const pid_t pid = static_cast<pid_t>(id);
  {
    const std::lock_guard<std::mutex> hold(g_running_mutex);
    if (g_running.count(pid) == 0) return false;
  }
  int st = 0;
  struct rusage ru {};
  pid_t got;
  do {
    got = wait4(pid, &st, 0, &ru);
  } while (got < 0 && errno == EINTR);
  {
    const std::lock_guard<std::mutex> hold(g_running_mutex);
    g_running.erase(pid);
  }
  if (got != pid) return false;
  *status = status_of(st);
  *cpu_seconds = cpu_seconds_of(ru);
  return true;
}

void stop_children() {
  const std::lock_guard<std::mutex> hold(g_running_mutex);
  for (const pid_t pid : g_running) kill(pid, SIGTERM);
}

std::thread worker_thread(std::function<void()> body) {
  // A new thread starts with its creator's signal mask: the requests to stop
  // are held back while it is made, and the creator's mask restored after.
  sigset_t held, before;
  sigemptyset(&held);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, sig);
  pthread_sigmask(SIG_BLOCK, &held, &before);
  std::thread t(std::move(body));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return t;
}

void poll_stop_requests() {
  struct sigaction sa {};
  sa.sa_handler = remember_stop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a waitpid in progress returns
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal the process was started with ignored stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
  g_polled = true;
}

int stop_request() { return g_stop; }
bool stop_requests_polled() { return g_polled; }

std::vector<std::string> program_arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

std::string utf8_or_ansi(const std::string& text) { return text; }

std::string text_utf8(std::string_view text, std::size_t width) { return utf8_text(text, width); }

bool is_device_name(const std::string&) { return false; }

bool console_of_its_own() { return false; }

bool write_standard(int stream, const std::string& text) {
  std::FILE* f = stream == 1 ? stdout : stderr;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The flush comes first in the condition so that it happens even after a short write.
  return std::fflush(f) == 0 && written && !std::ferror(f);
}

std::string own_folder() {
  char buf[PATH_MAX];
  // readlink adds no terminating NUL, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  const std::string p(buf, static_cast<std::size_t>(n));
  const std::size_t slash = p.rfind('/');
  // "/usr/bin/hgrvet" gives "/usr/bin"; for "/hgrvet" the slash itself is kept, giving "/" and not
  // an empty name.
  return slash == std::string::npos ? std::string() : p.substr(0, slash == 0 ? 1 : slash);
}

namespace {
bool posix_temp_folder(std::string* path, SysError*) {
  const char* t = std::getenv("TMPDIR");
  *path = t != nullptr && *t != '\0' ? t : "/tmp";
  return true;
}
bool posix_make_folder(const char* name, SysError* e) {
  if (::mkdir(name, 0700) == 0) return true;
  set_error(e, "mkdir", errno);
  return false;
}
bool posix_make_shared_folder(const char* name, SysError* e) {
  if (::mkdir(name, 0775) == 0) return true;
  set_error(e, "mkdir", errno);
  return false;
}
bool posix_remove_empty(const char* name, SysError* e) {
  if (::rmdir(name) == 0) return true;
  set_error(e, "rmdir", errno);
  return false;
}
bool posix_list_folder(const char* name, std::vector<std::string>* names, SysError* e) {
  DIR* d = ::opendir(name);
  if (d == nullptr) {
    set_error(e, "opendir", errno);
    return false;
  }
  names->clear();
  while (const dirent* entry = ::readdir(d)) {
    const std::string n = entry->d_name;
    if (n != "." && n != "..") names->push_back(n);
  }
  ::closedir(d);
  return true;
}
constexpr FolderOps kSystemFolderOps = {posix_temp_folder, posix_make_folder, posix_remove_empty, posix_list_folder,
                                           posix_make_shared_folder};
FolderOps g_folder_ops = kSystemFolderOps;
}  // namespace

FolderOps& folder_ops() { return g_folder_ops; }
const FolderOps& system_folder_ops() { return kSystemFolderOps; }

const char* hgrvet_file_name() { return "hgrvet"; }

long long own_process_id() { return static_cast<long long>(getpid()); }

bool process_running(long long pid) {
  if (pid <= 0) return false;
  // Signal 0 delivers nothing and only checks the pid; EPERM means the process exists but may not
  // be signalled by this user.
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::uint64_t process_start_time(long long pid) {
  if (pid <= 0) return 0;
  // Linux: field 22 of /proc/PID/stat, counted after the command's closing
  // parenthesis (the command itself may hold blanks and parentheses).
  const std::string name = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[1024];
  ssize_t n;
  do {
    n = ::read(fd, buf, sizeof buf - 1);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return 0;
  const std::string text(buf, static_cast<std::size_t>(n));
  std::size_t pos = text.rfind(')');
  if (pos == std::string::npos) return 0;
  // After ")": field 3 (state) is the first; starttime is field 22.
  for (int field = 2; field < 22; ++field) {
    pos = text.find(' ', pos + 1);
    if (pos == std::string::npos) return 0;
  }
  std::uint64_t v = 0;
  for (std::size_t i = pos + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
  return v;
}

std::string host_name() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

FileIdentity std_file_identity(int stream) {
  struct stat st {};
  FileIdentity id;
  if (::fstat(stream, &st) != 0 || !S_ISREG(st.st_mode)) return id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.file = static_cast<std::uint64_t>(st.st_ino);
  id.known = true;
  return id;
}

bool file_names_ignore_case() { return false; }

bool same_file_name(const std::string& a, const std::string& b) { return a == b; }

bool keep_owner(const std::string& like, const std::string& file, std::string* error) {
  struct stat target {
  }, temp{};
  if (::stat(like.c_str(), &target) != 0 || ::stat(file.c_str(), &temp) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  // No chown when owner and group already match, since an unprivileged user may be refused one.
  if (target.st_uid == temp.st_uid && target.st_gid == temp.st_gid) return true;
  if (::chown(file.c_str(), target.st_uid, target.st_gid) == 0) return true;
  *error = std::strerror(errno);
  return false;
}

}  // namespace hgrvet::platform
