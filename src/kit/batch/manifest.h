// A manifest of stations: a CSV file with a header row naming the columns
// station, input, output and optionally coef, one run of hgrvet a row. Read by
// hgrvet-batch (the runs) and hgrvet-summary (the outputs of a batch).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace hgrvet::kit {

struct ManifestRow {
  int number = 0;  // data row, 1-based
  int line = 0;    // line of the manifest
  std::string station;
  std::filesystem::path input, output, coef;       // relative names taken from the manifest's folder
  std::string input_cell, output_cell, coef_cell;  // as the manifest names them
};

// The rows of a manifest and the column of its output cells (1-based, for a
// message that names a row's output).
struct Manifest {
  std::vector<ManifestRow> rows;
  int output_column = 0;
};

// The rows, each checked: the three columns present and named once, no empty
// cell, a station number 1..15. A Failure names the place of the first fault.
// A row without a coef cell takes COEFHGRV.DAT beside the manifest. Whether
// two rows name one output is for the reader's FilesInUse to tell.
Manifest read_manifest(const std::string& manifest);
// The same from the manifest's text, `manifest` naming it.
Manifest read_manifest_text(const std::string& text, const std::string& manifest);

}  // namespace hgrvet::kit
