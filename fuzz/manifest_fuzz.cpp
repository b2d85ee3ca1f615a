// Arbitrary bytes as hgrvet-batch's manifest, read by
// hgrvet::kit::read_manifest_text (the CSV table of the kit, then the
// station, input, output and coef columns). Every input ends in rows that
// pass the manifest's own checks (numbered in order on increasing lines of
// the file, a station 1..15, an input and an output named)
// or in a Failure naming a place inside the file; the same bytes read twice
// give the same rows; the allocations stay within the bound of kit_support.h.
// Relative names are taken from a folder that does not exist, so no name
// reaches a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/kit_support.h"
#include "kit/base/units.h"
#include "kit/batch/manifest.h"

namespace kit = hgrvet::kit;
namespace fz = hgrvet::fuzz;

namespace {

constexpr const char* kFile = "/nonexistent-hgrvet-fuzz/manifest.csv";

std::string read_once(std::string_view text, bool metered) {
  try {
    std::vector<kit::ManifestRow> rows;
    auto read = [&] { rows = kit::read_manifest_text(std::string(text), kFile).rows; };
    if (metered)
      fz::within_memory_bound("the manifest reader", text.size(), read);
    else
      read();
    const long lines = static_cast<long>(fz::lines_of(text).size());
    std::string o;
    int line = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const kit::ManifestRow& r = rows[i];
      const std::string where = "row " + std::to_string(i + 1);
      fz::expect(r.number == static_cast<int>(i) + 1, where + ": numbered " + std::to_string(r.number));
      fz::expect(r.line > line && r.line <= lines, where + ": line " + std::to_string(r.line));
      line = r.line;
      const auto station = hgrvet::kit::parse_integer(r.station);
      fz::expect(station && *station >= 1 && *station <= 15, where + ": station " + r.station);
      fz::expect(!r.input.empty() && !r.output.empty() && !r.coef.empty(), where + ": a file is not named");
      o += std::to_string(r.number) + " " + std::to_string(r.line) + " " + r.station + " " + r.input.string() + " " +
           r.output.string() + " " + r.coef.string() + "\n";
    }
    return o;
  } catch (const hgrvet::kit::Failure& f) {
    return fz::fault_outcome(f, text, kFile, {hgrvet::kit::kBadData});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fz::each_input(data, size, read_once);
}
