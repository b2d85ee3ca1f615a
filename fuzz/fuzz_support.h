// Shared by the fuzz targets: the bytes of one input as unit 1's records, and
// list-directed READs of an item list until a diagnostic ends the "run". The
// exit hook throws so a diagnostic is observable without ending the process;
// the diagnostic lines are built in full and then dropped.
#pragma once
#include <cstddef>
#include <cstdint>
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
inline bool discard(platform::Stream, const void*, std::size_t, platform::SysError*) { return true; }
inline bool no_terminal(platform::Stream) { return false; }

// Read the items list-directed from the input's records, READ after READ.
// Each READ takes at least one record, so the data runs out and 0021 ends it.
inline void read_until_the_end(const std::uint8_t* data, std::size_t size, const rt::Item* items, std::size_t n,
                               const rt::Site& site) {
  static const bool ready = [] {
    platform::ops().write_std = discard;
    platform::ops().is_terminal = no_terminal;
    rt::set_exit_hook(throw_on_exit);
    return true;
  }();
  (void)ready;
  rt::reset_run_state();
  constexpr int kUnit = 1;
  rt::units().open_memory(kUnit, std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    for (;;) rt::read_list(kUnit, site, items, n);
  } catch (const RunEnded&) {
  }
}

}  // namespace hgrvet::fuzz
