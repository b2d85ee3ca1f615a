// Windows side of starting other programs (the batch tool's runs of hgrvet):
// CreateProcess with the working
// folder and inherited file handles, WaitForMultipleObjects.
#include <windows.h>

#include <vector>

#include "runtime/platform_process.h"

namespace hgrvet::platform {

namespace {
std::vector<HANDLE> g_running;

HANDLE open_for_child(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string last_error_text(const char* call) {
  return std::string(call) + " failed, error " + std::to_string(GetLastError());
}
}  // namespace

bool start_child(const ChildRun& run, ChildId* id, std::string* error) {
  HANDLE in = open_for_child(run.stdin_file, false);
  HANDLE out = open_for_child(run.stdout_file, true);
  HANDLE err = open_for_child(run.stderr_file, true);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  std::string command = "\"" + run.program + "\"";
  const bool ok = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                  CreateProcessA(run.program.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                 run.folder.c_str(), &si, &pi);
  if (!ok) *error = last_error_text("CreateProcess");
  for (HANDLE h : {in, out, err})
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!ok) return false;
  CloseHandle(pi.hThread);
  g_running.push_back(pi.hProcess);
  *id = static_cast<ChildId>(pi.dwProcessId);
  return true;
}

bool wait_child(ChildId* id, int* status) {
  if (g_running.empty()) return false;
  const DWORD n = static_cast<DWORD>(g_running.size() < MAXIMUM_WAIT_OBJECTS ? g_running.size() : MAXIMUM_WAIT_OBJECTS);
  const DWORD r = WaitForMultipleObjects(n, g_running.data(), FALSE, INFINITE);
  if (r >= WAIT_OBJECT_0 + n) return false;
  HANDLE h = g_running[r - WAIT_OBJECT_0];
  DWORD code = 255;
  GetExitCodeProcess(h, &code);
  *id = static_cast<ChildId>(GetProcessId(h));
  *status = static_cast<int>(code);
  CloseHandle(h);
  g_running.erase(g_running.begin() + (r - WAIT_OBJECT_0));
  return true;
}

std::string own_folder(const std::string&) {
  char buf[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  std::string p(buf, n);
  const std::size_t slash = p.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

const char* hgrvet_file_name() { return "hgrvet.exe"; }

NewFile create_new_file(const std::string& path, const std::string& text, std::string* error) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return NewFile::kExists;
    *error = path + ": " + last_error_text("CreateFile");
    return NewFile::kFailed;
  }
  DWORD written = 0;
  const bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == static_cast<DWORD>(text.size());
  if (!ok) *error = path + ": " + last_error_text("WriteFile");
  const bool closed = CloseHandle(h) != 0;
  if (ok && !closed) *error = path + ": " + last_error_text("CloseHandle");
  if (!ok || !closed) {
    DeleteFileA(path.c_str());
    return NewFile::kFailed;
  }
  return NewFile::kCreated;
}

long long own_process_id() { return static_cast<long long>(GetCurrentProcessId()); }

bool process_running(long long pid) {
  if (pid <= 0) return false;
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (h == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  CloseHandle(h);
  return running;
}

std::string host_name() {
  char buf[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD n = sizeof buf;
  if (!GetComputerNameA(buf, &n)) return {};
  return std::string(buf, n);
}

}  // namespace hgrvet::platform
