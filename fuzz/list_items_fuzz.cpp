// Arbitrary bytes as the records of a unit read list-directed into a
// CHARACTER*80, an INTEGER and a REAL (a file-name answer, a station number, an
// elevation), READ after READ until the data ends. Every input must end in
// values or a diagnostic (end of file at the latest), never in a crash, a hang
// or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/chars.h"
#include "runtime/io.h"
#include "runtime/platform.h"
#include "runtime/startup.h"
#include "runtime/units.h"

namespace {

using namespace hgrvet;

struct RunEnded {
  int status;
};

[[noreturn]] void throw_on_exit(int status) { throw RunEnded{status}; }
// The diagnostic lines are built in full and then dropped.
bool discard(platform::Stream, const void*, std::size_t) { return true; }
bool no_terminal(platform::Stream) { return false; }

void setup() {
  platform::ops().write_std = discard;
  platform::ops().is_terminal = no_terminal;
  rt::set_exit_hook(throw_on_exit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (setup(), true);
  (void)ready;
  rt::reset_run_state();
  constexpr int kUnit = 1;
  rt::units().open_memory(kUnit, std::string_view(reinterpret_cast<const char*>(data), size));

  rt::Chars<80> name;
  name.assign("");
  std::int32_t number = 0;
  float elev = 0;
  const rt::Item items[] = {rt::item(name), rt::item(number), rt::item(elev)};
  const rt::Site site{rt::ProgUnit::Main, 64};
  try {
    // Each READ takes at least one record, so the data runs out and 0021 ends the loop.
    for (;;) rt::read_list(kUnit, site, items, 3);
  } catch (const RunEnded&) {
  }
  return 0;
}
