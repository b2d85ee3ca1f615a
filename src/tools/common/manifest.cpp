/*
 * Turns a manifest's CSV text into ManifestRow records. The header is mapped to column numbers
 * first and the rows are read through that map, so the columns may stand in any order and headers
 * with other names are passed over. Each row's paths are then resolved, and its output is compared
 * with those of the rows before it.
 */
#include "tools/common/manifest.h"

#include <cctype>
#include <map>

#include "calibrate/csv.h"
#include "calibrate/units.h"
#include "tools/common/tool.h"

namespace hgrvet::tools {

namespace fs = std::filesystem;

namespace {
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

std::vector<ManifestRow> read_manifest(const std::string& manifest) {
  const calibrate::CsvTable t = calibrate::parse_csv(read_existing_file(manifest, "manifest"), manifest);
  std::map<std::string, int> col;
  for (std::size_t i = 0; i < t.header.size(); ++i) {
    // Header names match without regard to case: Station and STATION are the same column, and
    // having both is a fault.
    const std::string name = lower(t.header[i]);
    if (name != "station" && name != "input" && name != "output" && name != "coef") continue;
    if (col.count(name))
      throw Failure(at(manifest, t.header_line, static_cast<int>(i) + 1) + ": column " + name + " named twice");
    // Stored from 0; the messages add 1 to give a column counted from 1.
    col[name] = static_cast<int>(i);
  }
  for (const char* need : {"station", "input", "output"})
    if (!col.count(need))
      throw Failure(at(manifest, t.header_line, 1) + ": missing column " + need +
                    " (the header names station, input, output and optionally coef)");
  const fs::path base = fs::path(manifest).parent_path();
  auto path_of = [&](const std::string& cell) { return fs::path(cell).is_absolute() ? fs::path(cell) : base / cell; };
  std::vector<ManifestRow> rows;
  std::map<std::string, int> outputs;
  int number = 0;
  for (const calibrate::CsvRow& r : t.rows) {
    ManifestRow row;
    row.number = ++number;
    row.line = r.line;
    auto cell = [&](const char* name) -> const std::string& { return r.cells[static_cast<std::size_t>(col[name])]; };
    for (const char* need : {"station", "input", "output"})
      if (cell(need).empty()) throw Failure(at(manifest, r.line, col[need] + 1) + ": empty " + need + " cell");
    row.station = cell("station");
    const auto st = calibrate::parse_integer(row.station);
    if (!st || *st < 1 || *st > 15)
      throw Failure(at(manifest, r.line, col["station"] + 1) + ": station \"" + row.station +
                    "\" is not a station number 1..15");
    row.input = path_of(cell("input"));
    row.output = path_of(cell("output"));
    // The count comes first because col[name] on an absent key would insert 0 and so return the
    // first column's cell.
    const std::string coef = col.count("coef") ? cell("coef") : std::string();
    row.coef = coef.empty() ? base / "COEFHGRV.DAT" : path_of(coef);
    std::error_code ec;
    // weakly_canonical accepts a file that does not exist yet and removes dots, so out/../a.dat
    // and a.dat beside it give one key. On an error the path as written is the key.
    const fs::path key = fs::weakly_canonical(row.output, ec);
    const std::string k = ec ? row.output.string() : key.string();
    if (outputs.count(k))
      throw Failure(at(manifest, r.line, col["output"] + 1) + ": output " + cell("output") +
                    " is also the output of line " + std::to_string(outputs[k]));
    outputs[k] = r.line;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace hgrvet::tools
