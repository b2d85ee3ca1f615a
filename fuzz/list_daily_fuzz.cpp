// Arbitrary bytes as the records of the daily input file: READs of the
// daily-record items (NY, IM, ID, JD as INTEGER; PCP, TMX, TMN, TAV as REAL),
// one after another until a diagnostic ends the run (end of file at the
// latest). The daily READ, which takes a record of plain numbers whole, must
// leave exactly what the full list-directed scan leaves: the values after
// each READ, the diagnostic and the status; and never crash, hang or trip a
// sanitizer.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/list_numbers.h"

namespace rt = hgrvet::rt;

namespace {

struct Day {
  std::int32_t ny = 0, im = 0, id = 0, jd = 0;
  float pcp = 0, tmx = 0, tmn = 0, tav = 0;

  void write_down(std::string& out) const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d %d %d %d %08X %08X %08X %08X\n", ny, im, id, jd,
                  std::bit_cast<std::uint32_t>(pcp), std::bit_cast<std::uint32_t>(tmx),
                  std::bit_cast<std::uint32_t>(tmn), std::bit_cast<std::uint32_t>(tav));
    out += buf;
  }
};

const rt::Site kSite{rt::ProgUnit::Main, 120};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Day a, b;
  const std::string whole = hgrvet::fuzz::transcript(data, size, [&a](std::string& out) {
    rt::read_numbers(1, kSite, a.ny, a.im, a.id, a.jd, a.pcp, a.tmx, a.tmn, a.tav);
    a.write_down(out);
  });
  const std::string scanned = hgrvet::fuzz::transcript(data, size, [&b](std::string& out) {
    const rt::Item items[] = {rt::item(b.ny),  rt::item(b.im),  rt::item(b.id),  rt::item(b.jd),
                              rt::item(b.pcp), rt::item(b.tmx), rt::item(b.tmn), rt::item(b.tav)};
    rt::read_list(1, kSite, items, 8);
    b.write_down(out);
  });
  if (whole != scanned) __builtin_trap();
  return 0;
}
