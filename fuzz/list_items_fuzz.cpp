// Arbitrary bytes as the records of a unit read list-directed into a
// CHARACTER*80, an INTEGER and a REAL (a file-name answer, a station number, an
// elevation), READ after READ until the data ends. Every input must end in
// values or a diagnostic (end of file at the latest), never in a crash, a hang
// or a sanitizer report.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "runtime/chars.h"

namespace rt = hgrvet::rt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rt::Chars<80> name;
  name.assign("");
  std::int32_t number = 0;
  float elev = 0;
  const rt::Item items[] = {rt::item(name), rt::item(number), rt::item(elev)};
  hgrvet::fuzz::read_until_the_end(data, size, items, 3, rt::Site{rt::ProgUnit::Main, 64});
  return 0;
}
