// What a batch row's output was made from, as hgrvet-batch records it in the
// manifest's state folder when the row is done: the station, the input file,
// the coefficient file and the station's block of it, the output, each file
// by its identity, modification time and content hash, and the program's
// version. A row is up to date while all of them are what the record says;
// hgrvet-batch (--status, --only-missing) and hgrvet-summary (--manifest) read
// the same record, so both tell a stale output from a current one.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kit/batch/manifest.h"

namespace hgrvet::kit {

// The state folder of a manifest: the manifest's full name, every symbolic
// link followed, with ".hgrvet-batch" added. So every name of one manifest
// (relative, absolute, through a link) finds one state folder.
std::string state_folder_of(const std::string& manifest);

// A 64-bit hash of the bytes (FNV-1a taken eight bytes at a time, then
// mixed): enough to tell a changed file from the one recorded, fast enough to
// run over every input a batch reads. Not a guard against a forger.
std::uint64_t content_hash(std::string_view bytes);

// The hash of station's block in the text of a coefficient file (the bytes of
// the lines hgrvet reads for it); of the whole text when the file holds no
// such complete block.
std::uint64_t coefficient_block_hash(const std::string& coef_file_text, int station);

// A file as the record knows it: identity, modification time and content hash.
struct FileStamp {
  std::uint64_t device = 0, file = 0;
  std::int64_t modified = 0;
  std::uint64_t hash = 0;
};
// The identity and modification time of the file a name designates (hash 0).
FileStamp stamp_of(const std::string& name);

struct MadeFrom {
  std::string station;
  std::string input, coef, output;  // full names, links followed
  FileStamp input_file, coef_file, output_file;
  std::uint64_t coef_block = 0;
  int days = 0;
  std::string version;
};
std::string record_text(const MadeFrom& made);
std::optional<MadeFrom> parse_record(const std::string& text);
// The record file of data row `row` in a state folder.
std::string record_file(const std::string& state_folder, int row);

// Whether the row's output is what its record says it was made from, and
// what it was made from is still what the row names. kNoRecord: the row has
// no record of its own (never done by a batch, or made for another row).
struct Freshness {
  enum Kind { kUpToDate, kStale, kNoRecord } kind = kNoRecord;
  std::string why;  // for kStale, what changed
  int days = 0;     // for kUpToDate, the daily lines of the output
};
// What freshness() learns of the files many rows share (an input, the
// coefficient file): their full names, stamps and block hashes, looked up
// once for a whole table of rows. Only for one look at the rows: files
// changed after it are not seen.
struct SharedFiles {
  std::unordered_map<std::string, std::string> full_name;
  std::unordered_map<std::string, FileStamp> stamp;
  std::unordered_map<std::string, std::optional<std::uint64_t>> hash, block;  // block: "station\nname"
};
Freshness freshness(const ManifestRow& row, const std::string& state_folder, SharedFiles* shared = nullptr);

}  // namespace hgrvet::kit
