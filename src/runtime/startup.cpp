// Start-up (run-time options, floating-point environment, keep-awake request)
// and the one termination sequence of every run.
#include "runtime/startup.h"

#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "runtime/diagnostics.h"
#include "runtime/platform.h"
#include "runtime/units.h"

// The platform sides set the floating-point environment the printed digits
// depend on (x87 at 53 bits, SSE at 0x1F80) on x86 and x86-64 processors only.
// Anywhere else the run would silently keep the processor's own defaults, so
// the build stops here unless that is asked for by name: configure with
// -DHGRVET_ACCEPT_DEFAULT_FP=ON to run in the processor's default environment
// (round to nearest, exceptions untrapped on the usual systems), whose digits
// have not been checked against the x86 builds.
#if !(defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)) && \
    !defined(HGRVET_ACCEPT_DEFAULT_FP)
#error "hgrvet sets its floating-point environment on x86 and x86-64 only; for this processor configure with -DHGRVET_ACCEPT_DEFAULT_FP=ON to accept its default environment (see README, Processors)"
#endif

namespace hgrvet::rt {
namespace {

int g_highest = 0;
ExitHook g_exit_hook = nullptr;
bool g_ending = false;
bool g_leaving = false;  // the process exit was asked for by internal_error

// A word is a run-time option list when it starts with -Wl or /Wl; the options
// follow, separated by commas. The system recognises none of them.
bool has_unrecognised_option(std::string_view word) {
  if (word.size() < 3 || (word[0] != '-' && word[0] != '/') || word[1] != 'W' || word[2] != 'l') return false;
  std::string_view rest = word.substr(3);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view opt = rest.substr(0, comma);
    if (!opt.empty()) return true;
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return false;
}

bool words_have_option(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string word;
    bool quoted = false;
    while (i < text.size() && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
      if (text[i] == '"')
        quoted = !quoted;
      else
        word += text[i];
      ++i;
    }
    if (has_unrecognised_option(word)) return true;
  }
  return false;
}

void write_err(std::string_view text) {
  auto& os = platform::ops();
  if (!os.write_std(platform::Stream::Err, text.data(), text.size(), nullptr))
    os.write_std(platform::Stream::Out, text.data(), text.size(), nullptr);
}

// Every file unit closed (buffers written, over-long files cut) and the
// console's pending line feed written. A fault here is reported like any
// other, and the remaining units still close.
// A transfer that a request to stop cut short is not a fault of its file:
// the remaining units still close, then the run ends as the request asks.
void close_units(const Site& site) {
  platform::SysError err;
  int unit = 0;
  const auto stopping = [] { return platform::interrupt_signal.load(std::memory_order_relaxed) != 0; };
  while (!units().close_all(&err, &unit))
    if (!stopping()) write_system_error(err, unit, site);
  if (!units().get(kOutputUnit).finish_console(&err) && !stopping()) write_system_error(err, kOutputUnit, site);
  if (stopping()) end_interrupted(site);
}

// End the process (or hand the status to the test's hook). Neither returns.
void leave(int status) {
  if (g_exit_hook != nullptr)
    g_exit_hook(status);
  else
    platform::ops().exit_process(status);
}

// Room for the level-U report and the ordinary ending once memory has run out.
constexpr std::size_t kMemoryReserve = 64 * 1024;
char* g_memory_reserve = nullptr;
int g_allocation_catchers = 0;
bool g_out_of_memory = false;

// The new-handler: operator new calls it when an allocation fails. There is
// no statement to name, so the ending is located at line 0 of the main
// program, as a fault met while closing the files is.
void on_allocation_failure() {
  if (g_allocation_catchers > 0) throw std::bad_alloc();
  const Site site{ProgUnit::Main, 0};
  if (detail::g_units == nullptr) {
    // The unit table is still being made: nothing is connected yet, so the
    // ending is the message and the closing lines.
    write_err("Not enough memory to continue the run.\nProgram Completed\nPress Enter to Continue.\n");
    leave(kUnrecoverable);
    std::abort();  // not even the process exit ended the run
  }
  if (!g_out_of_memory) {
    g_out_of_memory = true;
    delete[] g_memory_reserve;
    g_memory_reserve = nullptr;
    report(Msg::OutOfMemory, {}, site);
  }
  // The report needed more than the memory given back: the same line written
  // as it stands, then the ordinary ending, which needs no more memory. Met
  // inside that ending, the run ends at once.
  if (!g_ending) {
    write_err("Not enough memory to continue the run.\n");
    end_run(kUnrecoverable, site);
  }
  leave(kUnrecoverable);
  std::abort();  // not even the process exit ended the run
}

}  // namespace

AllocationFailureCaught::AllocationFailureCaught() { ++g_allocation_catchers; }
AllocationFailureCaught::~AllocationFailureCaught() { --g_allocation_catchers; }

void start_run(int argc, const char* const* argv) {
  auto& os = platform::ops();
  // Before anything is opened: a closed standard stream gets the null device,
  // so that no file of the run is connected in its place.
  os.guard_std_streams();
  os.ignore_file_size_signal();
  os.catch_interrupts();
  // From here on a failed allocation ends the run at level U.
  if (g_memory_reserve == nullptr && !g_out_of_memory) g_memory_reserve = new (std::nothrow) char[kMemoryReserve];
  std::set_new_handler(on_allocation_failure);
  bool invalid = false;
  if (const char* env = os.get_env("FORT90L")) invalid = words_have_option(env);
  for (int i = 1; i < argc && !invalid; ++i) invalid = has_unrecognised_option(argv[i]);
  if (invalid) {
    // Written before the main program switches to terse diagnostics: long form.
    write_err(long_form_line(Msg::InvalidOption, {}) + "\n");
    note_level(level_of(Msg::InvalidOption));
  }
  os.keep_awake();
  os.set_fp_environment();
  units();  // the standard units exist from here on
}

void configure_run() { platform::ops().set_fp_environment(); }

void note_level(int level) {
  if (level > g_highest) g_highest = level;
}
int highest_level() { return g_highest; }

void set_exit_hook(ExitHook hook) { g_exit_hook = hook; }

void end_run(int level, const Site& site) {
  note_level(level);
  auto& os = platform::ops();
  if (!g_ending) {
    g_ending = true;
    // 1. Every file unit closed, then the console's last line feed.
    close_units(site);
    // 3. The closing lines, and the wait on an interactive console.
    write_err("Program Completed\nPress Enter to Continue.\n");
    if (os.is_terminal(platform::Stream::In) && os.is_terminal(platform::Stream::Err)) {
      std::string_view line;
      units().get(kInputUnit).try_read_record(&line, site);
    }
  }
  leave(g_highest);
  internal_error(g_exit_hook != nullptr ? "the exit hook returned" : "the process exit returned");
}

void internal_error(std::string_view what) {
  write_err("hgrvet: internal error: " + std::string(what) + "\n");
  note_level(kInternalErrorStatus);
  // The statement at fault is not known here; a fault met while closing the
  // files is located at line 0 of the main program.
  if (!g_ending) end_run(kInternalErrorStatus, Site{ProgUnit::Main, 0});
  // Met inside the termination sequence, or the exit came back: end at once.
  if (!g_leaving) {
    g_leaving = true;
    leave(kInternalErrorStatus);
  }
  std::abort();  // not even the process exit ended the run
}

void end_interrupted(const Site& site) {
  const int sig = platform::interrupt_signal.load();
  if (!g_ending) {
    g_ending = true;
    // The files end after their last complete record, as at any ending; no
    // closing lines and no wait, since the run was asked to stop.
    close_units(site);
  }
  if (g_exit_hook != nullptr) {
    g_exit_hook(128 + sig);
    std::abort();  // a hook must not return
  }
  platform::ops().end_by_interrupt(sig);
  std::abort();  // end_by_interrupt does not return
}

void reset_run_state() {
  platform::interrupt_signal.store(0);
  units().reset();
  g_highest = 0;
  g_ending = false;
  g_leaving = false;
  set_caller_line(0);
}

}  // namespace hgrvet::rt
