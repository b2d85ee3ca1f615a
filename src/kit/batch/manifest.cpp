/*
 * Turns the CSV text of a manifest into rows with resolved paths, and throws a Failure that names
 * line and column at the first fault. The header is settled first, since each later step finds its
 * cells through the column table built from it. Each row is then converted to UTF-8, checked for
 * empty cells, control bytes and the station's range, and only then given its paths, so a row in
 * the result has passed every check.
 */
#include "kit/batch/manifest.h"

#include <cctype>
#include <map>

#include "kit/cli/tool.h"
#include "kit/hgrvet/hgrvet_files.h"
#include "kit/output/file_names.h"
#include "kit/output/input_file.h"
#include "kit/weather/csv.h"
#include "kit/base/units.h"
#include "kit/base/text_out.h"
#include "runtime/platform_process.h"

namespace hgrvet::kit {

namespace fs = std::filesystem;

namespace {
std::string lower(std::string s) {
  // The cast matters: tolower is undefined for a negative char other than EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

Manifest read_manifest(const std::string& manifest) {
  return read_manifest_text(read_existing_file(manifest, "manifest"), manifest);
}

Manifest read_manifest_text(const std::string& text, const std::string& manifest) {
  const CsvTable t = parse_csv(text, manifest);
  std::map<std::string, int> col;
  for (std::size_t i = 0; i < t.header.size(); ++i) {
    const std::string name = lower(t.header[i]);
    // Columns of other names are passed over, so a manifest may carry notes of its own.
    if (name != "station" && name != "input" && name != "output" && name != "coef") continue;
    if (col.count(name))
      throw Failure(place(manifest, t.header_line, static_cast<int>(i) + 1) + ": column " + name + " named twice: remove one of them from the header row");
    col[name] = static_cast<int>(i);
  }
  for (const char* need : {"station", "input", "output"})
    if (!col.count(need))
      throw Failure(place(manifest, t.header_line, 1) + ": missing column " + need +
                    " (the header names station, input, output and optionally coef): add the column to the "
                    "header row");
  // For data/m.csv the cell a.dat becomes data/a.dat. A manifest named without a folder gives an
  // empty base, which leaves relative names as they are.
  const fs::path base = as_path(manifest).parent_path();
  auto path_of = [&](const std::string& cell) {
    const fs::path p = as_path(cell);
    return p.is_absolute() ? p : base / p;
  };
  Manifest m;
  // The table counts columns from 0, messages from 1.
  m.output_column = col["output"] + 1;
  int number = 0;
  for (const CsvRow& r : t.rows) {
    ManifestRow row;
    row.number = ++number;
    row.line = r.line;
    // A cell is UTF-8, or (where it is not) the ANSI code page's on Windows,
    // as Excel and Notepad save either; from here on it is UTF-8.
    std::map<std::string, std::string> cells;
    const std::span<const std::string_view> row_cells = t.held_cells(r);
    for (const auto& [name, index] : col) cells[name] = platform::utf8_or_ansi(std::string(row_cells[static_cast<std::size_t>(index)]));
    auto cell = [&](const char* name) -> const std::string& { return cells[name]; };
    for (const char* need : {"station", "input", "output"})
      if (cell(need).empty()) throw Failure(place(manifest, r.line, col[need] + 1) + ": empty " + need + " cell: fill in the row's " + need);
    // A control byte in a name (a NUL ends it for the system, a line feed ends
    // a line of a job script) is a fault of the cell, whatever the system allows.
    for (const auto& [name, index] : col) {
      const std::string& text = cells[name];
      for (std::size_t k = 0; k < text.size(); ++k) {
        // With a signed char, the bytes of a UTF-8 letter would be negative and be refused as
        // control bytes.
        const auto byte = static_cast<unsigned char>(text[k]);
        if (byte >= 0x20 && byte != 0x7f) continue;
        const std::string hex = fmt("0x%02X", byte);
        throw Failure(place(manifest, r.line, index + 1) + ": the " + name + " cell holds the control byte " + hex +
                      " after \"" + text.substr(0, k) + "\"; remove it from the cell (a file name here holds none)");
      }
    }
    row.station = cell("station");
    // The number is only checked here; the row keeps the cell's text, so readers of the row parse
    // it again.
    const auto st = parse_integer(row.station);
    if (!st || *st < 1 || *st > kStations)
      throw Failure(place(manifest, r.line, col["station"] + 1) + ": station \"" + row.station +
                    "\" is not a station number 1.." + std::to_string(kStations) +
                    ": correct the cell to the coefficient block of the row's station");
    row.input = path_of(cell("input"));
    row.output = path_of(cell("output"));
    // A missing column and an empty cell both come out empty here and take the default name.
    const std::string coef = col.count("coef") ? cell("coef") : std::string();
    row.coef = coef.empty() ? base / "COEFHGRV.DAT" : path_of(coef);
    // The cells are kept beside the resolved paths, so that a message can show a name as the user
    // wrote it.
    row.input_cell = cell("input");
    row.output_cell = cell("output");
    row.coef_cell = coef.empty() ? std::string("COEFHGRV.DAT") : coef;
    m.rows.push_back(row);
  }
  return m;
}

}  // namespace hgrvet::kit
