// Arbitrary bytes as the records of the daily input file: list-directed READs
// of the daily-record items (NY, IM, ID, JD as INTEGER; PCP, TMX, TMN, TAV as
// REAL), one after another until the data ends. Every input must end in
// values or a diagnostic (end of file at the latest), never in a crash, a hang
// or a sanitizer report.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "runtime/chars.h"

namespace rt = hgrvet::rt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::int32_t ny = 0, im = 0, id = 0, jd = 0;
  float pcp = 0, tmx = 0, tmn = 0, tav = 0;
  const rt::Item items[] = {rt::item(ny),  rt::item(im),  rt::item(id),  rt::item(jd),
                            rt::item(pcp), rt::item(tmx), rt::item(tmn), rt::item(tav)};
  hgrvet::fuzz::read_until_the_end(data, size, items, 8, rt::Site{rt::ProgUnit::Main, 120});
  return 0;
}
