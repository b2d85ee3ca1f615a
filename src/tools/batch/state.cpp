#include "tools/batch/state.h"

#include <filesystem>

#include "tools/common/tool.h"

namespace hgrvet::tools::batch {

namespace fs = std::filesystem;

std::string state_folder_of(const std::string& manifest) {
  const fs::path m(manifest);
  return (m.parent_path() / (m.filename().string() + ".hgrvet-batch")).string();
}

std::string make_state_folder(const std::string& manifest) {
  const std::string folder = state_folder_of(manifest);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder))
    throw Failure(folder + ": cannot make the manifest's state folder" + (ec ? ": " + ec.message() : std::string()));
  return folder;
}

}  // namespace hgrvet::tools::batch
