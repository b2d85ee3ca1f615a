// A manifest of stations: a CSV file with a header row naming the columns
// station, input, output and optionally coef, one run of hgrvet a row. Read by
// hgrvet-batch (the runs) and hgrvet-summary (the outputs of a batch).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace hgrvet::tools {

struct ManifestRow {
  int number = 0;  // data row, 1-based
  int line = 0;    // line of the manifest
  std::string station;
  std::filesystem::path input, output, coef;  // relative names taken from the manifest's folder
};

// The rows, each checked: the three columns present and named once, no empty
// cell, a station number 1..15, no output named twice. A Failure names the
// place of the first fault. A row without a coef cell takes COEFHGRV.DAT
// beside the manifest.
std::vector<ManifestRow> read_manifest(const std::string& manifest);

}  // namespace hgrvet::tools
