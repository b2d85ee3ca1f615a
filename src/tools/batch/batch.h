// hgrvet-batch: runs the unchanged hgrvet for every row of a manifest (station,
// input file, output file, coefficient file), several at a time, each in a
// fresh working folder, and moves each output into place only when its run
// succeeded.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kit/cli/tool.h"

namespace hgrvet::tools::batch {

// The tool is written in the kit's terms: its failures, options, files and weather.
using namespace kit;

// The program's first argument, to find hgrvet beside it where the system
// cannot say where the running executable is.
void set_argv0(const std::string& argv0);

// One data row of a manifest: its number (1 is the first row after the
// header), its line, the station as written and the three files, relative
// names taken from the manifest's folder.
struct ManifestRow {
  int number = 0;
  int line = 0;
  std::string station;
  std::filesystem::path input, output, coef;
};
// The rows of a manifest's text, `manifest` naming it in messages and giving
// the folder of relative names. Throws Failure naming FILE:LINE:COL for a
// header without its columns, an empty cell, a station outside 1..15 or an
// output named twice.
std::vector<ManifestRow> read_manifest(std::string_view text, const std::string& manifest);

std::string help_text();
RunResult run(const std::vector<std::string>& args);

}  // namespace hgrvet::tools::batch
