// Windows side of starting other programs (the batch tool's runs of hgrvet):
// CreateProcess with the working folder and inherited file handles,
// WaitForMultipleObjects; and the companion programs' command line, folders
// and file identity. Every name is the programs' UTF-8, handed to the wide
// calls as its characters.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <vector>

#include "runtime/platform_process.h"
#include "runtime/platform_text.h"
#include "runtime/platform_win32.h"

namespace hgrvet::platform {

namespace {
// The children started and not yet collected; the batch's workers start and
// collect theirs at once, so every use holds the mutex.
std::vector<HANDLE> g_running;
std::mutex g_running_mutex;
std::atomic<int> g_stop{0};
bool g_polled = false;

BOOL WINAPI remember_stop(DWORD event) {
  g_stop = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 2 : 1;
  return TRUE;
}

// The system's own words for the failure, with the call and its number:
// "The system cannot find the path specified (CreateProcess, error 3)".
std::string failure_text(const char* call, DWORD code) {
  const std::string words = win32::system_text(code);
  return (words.empty() ? std::string(call) + " failed" : words) + " (" + call + ", error " + std::to_string(code) +
         ")";
}

void set_error(SysError* e, const char* call) {
  if (e == nullptr) return;
  const DWORD code = GetLastError();
  e->call = call;
  e->number = static_cast<long>(code);
  e->text = failure_text(call, code);
}

HANDLE open_for_child(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(win32::wide(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string last_error_text(const char* call) { return failure_text(call, GetLastError()); }
}  // namespace

bool start_child(const ChildRun& run, ChildId* id, std::string* error) {
  HANDLE in = open_for_child(run.stdin_file, false);
  HANDLE out = open_for_child(run.stdout_file, true);
  HANDLE err = open_for_child(run.stderr_file, true);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  const std::wstring program = win32::wide(run.program);
  const std::wstring folder = win32::wide(run.folder);
  std::wstring command = L"\"" + program + L"\"";
  const bool ok = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                  CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                 folder.c_str(), &si, &pi);
  if (!ok) *error = last_error_text("CreateProcess");
  for (HANDLE h : {in, out, err})
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!ok) return false;
  CloseHandle(pi.hThread);
  const std::lock_guard<std::mutex> hold(g_running_mutex);
  g_running.push_back(pi.hProcess);
  *id = static_cast<ChildId>(pi.dwProcessId);
  return true;
}

namespace {
double g_last_cpu = 0;

// An ended child's exit code and processor time; its handle closed and the
// child no longer among those running.
void collect(HANDLE h, int* status, double* cpu_seconds) {
  DWORD code = 255;
  GetExitCodeProcess(h, &code);
  FILETIME created{}, exited{}, kernel{}, user{};
  *cpu_seconds = 0;
  if (GetProcessTimes(h, &created, &exited, &kernel, &user)) {
    auto ticks = [](const FILETIME& t) {
      return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    *cpu_seconds = (ticks(kernel) + ticks(user)) / 1e7;  // 100 ns ticks
  }
  *status = static_cast<int>(code);
  {
    const std::lock_guard<std::mutex> hold(g_running_mutex);
    g_running.erase(std::remove(g_running.begin(), g_running.end(), h), g_running.end());
  }
  CloseHandle(h);
}
}  // namespace

double last_child_cpu_seconds() { return g_last_cpu; }

bool wait_child(ChildId* id, int* status) {
  std::vector<HANDLE> running;
  {
    const std::lock_guard<std::mutex> hold(g_running_mutex);
    running = g_running;
  }
  if (running.empty()) return false;
  const DWORD n = static_cast<DWORD>(running.size() < MAXIMUM_WAIT_OBJECTS ? running.size() : MAXIMUM_WAIT_OBJECTS);
  // A request to stop is looked at every 100 ms while the children run.
  DWORD r = WAIT_TIMEOUT;
  while (r == WAIT_TIMEOUT) {
    if (g_stop != 0) return false;
    r = WaitForMultipleObjects(n, running.data(), FALSE, 100);
  }
  if (r >= WAIT_OBJECT_0 + n) return false;
  HANDLE h = running[r - WAIT_OBJECT_0];
  *id = static_cast<ChildId>(GetProcessId(h));
  collect(h, status, &g_last_cpu);
  return true;
}

bool wait_for_child(ChildId id, int* status, double* cpu_seconds) {
  HANDLE h = nullptr;
  {
    const std::lock_guard<std::mutex> hold(g_running_mutex);
    for (HANDLE r : g_running)
      if (static_cast<ChildId>(GetProcessId(r)) == id) h = r;
  }
  if (h == nullptr || WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0) return false;
  collect(h, status, cpu_seconds);
  return true;
}

void stop_children() {
  const std::lock_guard<std::mutex> hold(g_running_mutex);
  for (HANDLE h : g_running) TerminateProcess(h, 1);
}

// Console control events are delivered on a thread of the system's own, so a
// worker needs nothing held back.
std::thread worker_thread(std::function<void()> body) { return std::thread(std::move(body)); }

void poll_stop_requests() {
  SetConsoleCtrlHandler(remember_stop, TRUE);
  g_polled = true;
}

int stop_request() { return g_stop; }
bool stop_requests_polled() { return g_polled; }

// The command line's words, split by the shell's rules (CommandLineToArgvW),
// each in UTF-8; argv (the ANSI code page's bytes) only when the system
// cannot split it.
std::vector<std::string> program_arguments(int argc, char** argv) {
  std::vector<std::string> args;
  int n = 0;
  wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wargv == nullptr) return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : args;
  for (int i = 1; i < n; ++i) args.push_back(win32::utf8(wargv[i], wcslen(wargv[i])));
  LocalFree(wargv);
  return args;
}

std::string utf8_or_ansi(const std::string& text) {
  if (is_utf8(text)) return text;
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return text;
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
  return win32::utf8(w.data(), w.size());
}

bool is_device_name(const std::string& name) { return is_windows_device_name(name); }

bool console_of_its_own() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (in == nullptr || in == INVALID_HANDLE_VALUE || GetConsoleMode(in, &mode) == 0) return false;
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

std::string text_utf8(std::string_view text, std::size_t width) {
  return utf8_text(text, width, [](std::string_view bytes) -> std::string {
    const int size = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, w.data(), n);
    return win32::utf8(w.data(), w.size());
  });
}

bool write_standard(int stream, const std::string& text) {
  std::FILE* f = stream == 1 ? stdout : stderr;
  HANDLE h = GetStdHandle(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (h == nullptr || h == INVALID_HANDLE_VALUE || GetConsoleMode(h, &mode) == 0) {
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fflush(f) == 0 && written && !std::ferror(f);
  }
  // What went through the C stream before stays in order; the console ends a
  // line at "\n" itself. Written in pieces a console takes at once.
  std::fflush(f);
  const std::wstring w = win32::wide(text);
  for (std::size_t done = 0; done < w.size();) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(w.size() - done, 8192));
    DWORD n = 0;
    if (!WriteConsoleW(h, w.data() + done, piece, &n, nullptr) || n == 0) return false;
    done += n;
  }
  return true;
}

std::string own_folder() {
  // Long enough for any path the system allows (32767 characters).
  std::wstring buf(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  if (n == 0 || n >= buf.size()) return {};
  std::string p = win32::utf8(buf.data(), n);
  const std::size_t slash = p.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

const char* hgrvet_file_name() { return "hgrvet.exe"; }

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

std::uint64_t process_start_time(long long pid) {
  if (pid <= 0) return 0;
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (h == nullptr) return 0;
  FILETIME created{}, exited{}, kernel{}, user{};
  const bool ok = GetProcessTimes(h, &created, &exited, &kernel, &user) != 0;
  CloseHandle(h);
  if (!ok) return 0;
  return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::string host_name() {
  wchar_t buf[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(buf, &n)) return {};
  return win32::utf8(buf, n);
}

namespace {
// TEMP (or TMP, or the Windows folder) read by the wide call: its characters,
// not the ANSI code page's guess at them.
bool win_temp_folder(std::string* path, SysError* e) {
  wchar_t buf[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH) {
    set_error(e, "GetTempPath");
    return false;
  }
  *path = win32::utf8(buf, n);
  while (path->size() > 3 && (path->back() == '\\' || path->back() == '/')) path->pop_back();
  return true;
}
bool win_make_folder(const char* name, SysError* e) {
  if (CreateDirectoryW(win32::wide(name).c_str(), nullptr)) return true;
  set_error(e, "CreateDirectory");
  return false;
}
bool win_remove_empty(const char* name, SysError* e) {
  if (RemoveDirectoryW(win32::wide(name).c_str())) return true;
  set_error(e, "RemoveDirectory");
  return false;
}
bool win_list_folder(const char* name, std::vector<std::string>* names, SysError* e) {
  WIN32_FIND_DATAW found;
  HANDLE f = FindFirstFileW(win32::wide(std::string(name) + "\\*").c_str(), &found);
  if (f == INVALID_HANDLE_VALUE) {
    set_error(e, "FindFirstFile");
    return false;
  }
  names->clear();
  do {
    const std::string n = win32::utf8(found.cFileName, std::wcslen(found.cFileName));
    if (n != "." && n != "..") names->push_back(n);
  } while (FindNextFileW(f, &found));
  FindClose(f);
  return true;
}
constexpr FolderOps kSystemFolderOps = {win_temp_folder, win_make_folder, win_remove_empty, win_list_folder,
                                           win_make_folder};
FolderOps g_folder_ops = kSystemFolderOps;
}  // namespace

FolderOps& folder_ops() { return g_folder_ops; }
const FolderOps& system_folder_ops() { return kSystemFolderOps; }

FileIdentity std_file_identity(int stream) {
  static const DWORD kStd[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  FileIdentity id;
  if (stream < 0 || stream > 2) return id;
  HANDLE h = GetStdHandle(kStd[stream]);
  BY_HANDLE_FILE_INFORMATION info{};
  if (h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return id;
  id.device = info.dwVolumeSerialNumber;
  id.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.known = true;
  return id;
}

bool file_names_ignore_case() { return true; }

bool same_file_name(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const std::wstring wa = win32::wide(a), wb = win32::wide(b);
  return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(), static_cast<int>(wb.size()),
                              TRUE) == CSTR_EQUAL;
}

// A replaced file's owner is not the writer's to keep on Windows: the new
// file takes the folder's inherited permissions, as any file written there.
bool keep_owner(const std::string&, const std::string&, std::string*) { return true; }

}  // namespace hgrvet::platform
