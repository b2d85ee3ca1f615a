// POSIX side of starting other programs (the batch tool's runs of hgrvet):
// fork, chdir, dup2 and execv.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "runtime/platform_process.h"

namespace hgrvet::platform {

namespace {
int g_running = 0;

// In the child: only async-signal-safe calls between fork and exec.
[[noreturn]] void become(const ChildRun& s) {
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
}  // namespace

bool start_child(const ChildRun& run, ChildId* id, std::string* error) {
  const pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) become(run);
  *id = pid;
  ++g_running;
  return true;
}

bool wait_child(ChildId* id, int* status) {
  while (g_running > 0) {
    int st = 0;
    const pid_t pid = waitpid(-1, &st, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    --g_running;
    *id = pid;
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 255;
    return true;
  }
  return false;
}

std::string own_folder(const std::string& argv0) {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::filesystem::path p;
  if (n > 0) {
    p = std::string(buf, static_cast<std::size_t>(n));
  } else if (argv0.find('/') != std::string::npos) {
    std::error_code ec;
    p = std::filesystem::absolute(argv0, ec);
  } else {
    return {};
  }
  return p.parent_path().string();
}

const char* hgrvet_file_name() { return "hgrvet"; }

NewFile create_new_file(const std::string& path, const std::string& text, std::string* error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return NewFile::kExists;
    *error = path + ": " + std::strerror(errno);
    return NewFile::kFailed;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = path + ": " + std::strerror(errno);
      close(fd);
      unlink(path.c_str());
      return NewFile::kFailed;
    }
    done += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0) {
    *error = path + ": " + std::strerror(errno);
    unlink(path.c_str());
    return NewFile::kFailed;
  }
  return NewFile::kCreated;
}

long long own_process_id() { return static_cast<long long>(getpid()); }

bool process_running(long long pid) {
  if (pid <= 0) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string host_name() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

}  // namespace hgrvet::platform
