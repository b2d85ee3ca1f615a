// Shared by the fuzz targets: the bytes of one input as unit 1's records, and
// list-directed READs of an item list until a diagnostic ends the "run". The
// exit hook throws so a diagnostic is observable without ending the process;
// the diagnostic lines are built in full and kept in the run's transcript.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/io.h"
#include "runtime/platform.h"
#include "runtime/startup.h"
#include "runtime/units.h"

namespace hgrvet::fuzz {

struct RunEnded {
  int status;
};

[[noreturn]] inline void throw_on_exit(int status) { throw RunEnded{status}; }
inline bool no_terminal(platform::Stream) { return false; }

// What a run of READs left: each READ's values as the caller writes them down,
// then the diagnostic lines, then the status.
inline std::string& transcript_text() {
  static std::string text;
  return text;
}
inline bool to_transcript(platform::Stream, const void* p, std::size_t n, platform::SysError*) {
  transcript_text().append(static_cast<const char*>(p), n);
  return true;
}

// READ after READ by `read` (which also writes down the values) over the
// input's records as unit 1, until a diagnostic ends the run.
template <class Read>
std::string transcript(const std::uint8_t* data, std::size_t size, Read read) {
  static const bool ready = [] {
    platform::ops().write_std = to_transcript;
    platform::ops().is_terminal = no_terminal;
    rt::set_exit_hook(throw_on_exit);
    return true;
  }();
  (void)ready;
  rt::reset_run_state();
  transcript_text().clear();
  rt::units().open_memory(1, std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    for (;;) read(transcript_text());
  } catch (const RunEnded& e) {
    transcript_text() += "status " + std::to_string(e.status);
  }
  return transcript_text();
}

// Read the items list-directed from the input's records, READ after READ.
// Each READ takes at least one record, so the data runs out and 0021 ends it.
inline void read_until_the_end(const std::uint8_t* data, std::size_t size, const rt::Item* items, std::size_t n,
                               const rt::Site& site) {
  transcript(data, size, [&](std::string&) { rt::read_list(1, site, items, n); });
}

}  // namespace hgrvet::fuzz
