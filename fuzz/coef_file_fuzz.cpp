// Arbitrary bytes as a coefficient file handed to hgrvet-calibrate's --list
// and --into, read with hgrvet's own READ statements:
// hgrvet::calibrate::read_coefficient_file (the whole-file proof and the
// listing), hgrvet::calibrate::locate_blocks and, for a file that passes the
// proof, hgrvet::calibrate::replace_block (what --into writes).
//
// Every input ends in 15 blocks that pass the proof's own checks (a
// description of 28 characters, 24 values in 0..10, on increasing lines) or
// in a Failure naming a place inside the file. The blocks located lie in
// order inside the file. A block replaced leaves every byte before and after
// it as it was, and the new file passes the proof with the new values in that
// block and the old ones in every other. The same bytes read twice give the
// same outcome; the allocations stay within the bound of kit_support.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/kit_support.h"
#include "tools/calibrate/coef_file.h"

namespace cal = hgrvet::calibrate;
namespace fz = hgrvet::fuzz;

namespace {

constexpr const char* kFile = "COEFHGRV.DAT";

// Runs one reader call, its allocations counted against the input's size on
// the first reading of an input.
bool g_metered = false;
template <class Read>
void reader(std::size_t size, Read read) {
  if (g_metered)
    fz::within_memory_bound("the coefficient-file reader", size, read);
  else
    read();
}

// The new block: values of three decimals, as the calibration writes them.
constexpr float kNewEtrs[12] = {0.9f, 0.95f, 1.0f, 1.05f, 1.1f, 1.15f, 1.2f, 1.25f, 1.125f, 1.0f, 0.875f, 0.5f};
constexpr float kNewEtos[12] = {0.8f, 0.85f, 0.9f, 0.95f, 1.0f, 1.05f, 1.1f, 1.0f, 0.9f, 0.75f, 0.625f, 0.0f};
constexpr const char* kNewName = "FUZZ STATION";

std::string written_down(const std::vector<cal::StationBlock>& blocks) {
  std::string o;
  for (const cal::StationBlock& b : blocks) {
    o += std::to_string(b.line) + " " + b.description;
    for (float v : b.etrs) o += " " + fz::bits(v);
    for (float v : b.etos) o += " " + fz::bits(v);
    o += "\n";
  }
  return o;
}

void check_blocks(const std::vector<cal::StationBlock>& blocks, std::string_view text) {
  fz::expect(blocks.size() == static_cast<std::size_t>(cal::kStations), "not 15 blocks");
  const long lines = static_cast<long>(fz::lines_of(text).size());
  int line = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const cal::StationBlock& b = blocks[i];
    const std::string where = "block " + std::to_string(i + 1);
    fz::expect(b.line > line && b.line <= lines, where + ": line " + std::to_string(b.line));
    line = b.line;
    fz::expect(b.description.size() == 28, where + ": a description not of 28 characters");
    for (int m = 0; m < 12; ++m)
      fz::expect(b.etrs[m] >= 0 && b.etrs[m] <= cal::kMaxCoefficient && b.etos[m] >= 0 &&
                     b.etos[m] <= cal::kMaxCoefficient,
                 where + ": a value outside 0..10");
  }
}

// What --into would write over block `station`, held to what it must keep.
std::string replaced(std::string_view text, const std::vector<cal::StationBlock>& before) {
  std::vector<cal::BlockSpan> spans;
  reader(text.size(), [&] { spans = cal::locate_blocks(text, kFile); });
  fz::expect(spans.size() == before.size(), "locate_blocks finds another number of blocks than the proof");
  std::size_t end = 0;
  for (const cal::BlockSpan& s : spans) {
    fz::expect(s.begin >= end && s.begin < s.end && s.end <= text.size(), "blocks out of order or outside the file");
    end = s.end;
  }
  const int station = static_cast<int>(text.size() % cal::kStations) + 1;
  const cal::BlockSpan& s = spans[static_cast<std::size_t>(station - 1)];
  std::string out;
  reader(text.size(), [&] { out = cal::replace_block(text, kFile, station, kNewName, kNewEtrs, kNewEtos); });
  const std::size_t tail = text.size() - s.end;
  fz::expect(out.size() >= s.begin + tail && std::string_view(out).substr(0, s.begin) == text.substr(0, s.begin) &&
                 std::string_view(out).substr(out.size() - tail) == text.substr(s.end),
             "the replacement changed bytes outside block " + std::to_string(station));
  std::vector<cal::StationBlock> after;
  try {
    reader(out.size(), [&] { after = cal::read_coefficient_file(out, kFile); });
  } catch (const hgrvet::kit::Failure& f) {
    fz::broken("the file with block " + std::to_string(station) + " replaced fails the proof: " + f.what());
  }
  fz::expect(after.size() == before.size(), "the replaced file has another number of blocks");
  for (std::size_t i = 0; i < after.size(); ++i) {
    const bool mine = static_cast<int>(i) + 1 == station;
    const std::string where = "block " + std::to_string(i + 1) + " after replacing block " + std::to_string(station);
    fz::expect(after[i].description ==
                   (mine ? std::string(kNewName) + std::string(28 - std::string_view(kNewName).size(), ' ')
                         : before[i].description),
               where + ": description");
    for (int m = 0; m < 12; ++m)
      fz::expect(after[i].etrs[m] == (mine ? kNewEtrs[m] : before[i].etrs[m]) &&
                     after[i].etos[m] == (mine ? kNewEtos[m] : before[i].etos[m]),
                 where + ": values");
  }
  return out;
}

std::string read_once(std::string_view text) {
  std::string o;
  try {
    std::vector<cal::StationBlock> blocks;
    reader(text.size(), [&] { blocks = cal::read_coefficient_file(text, kFile); });
    check_blocks(blocks, text);
    o = written_down(blocks);
    o += replaced(text, blocks);
  } catch (const hgrvet::kit::Failure& f) {
    o += fz::fault_outcome(f, text, kFile, {hgrvet::kit::kBadData});
  }
  // The blocks --into can find, whether or not the whole file passes.
  try {
    std::vector<cal::BlockSpan> spans;
    reader(text.size(), [&] { spans = cal::locate_blocks(text, kFile); });
    for (const cal::BlockSpan& s : spans)
      o += " " + std::to_string(s.begin) + "-" + std::to_string(s.end) + s.eol + std::to_string(s.ends_with_line_end);
  } catch (const hgrvet::kit::Failure& f) {
    o += "\n" + fz::fault_outcome(f, text, kFile, {hgrvet::kit::kBadData});
  }
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fz::each_input(data, size, [](std::string_view text, bool metered) {
    g_metered = metered;
    std::string o = read_once(text);
    g_metered = false;
    return o;
  });
}
