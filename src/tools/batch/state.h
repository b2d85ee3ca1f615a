// The state of a manifest's runs, kept in a folder beside the manifest
// (MANIFEST.hgrvet-batch): what each row's last failed attempt said, a lock per
// row while a run of it is under way, and the console files of a Slurm array's
// tasks.
#pragma once
#include <string>

namespace hgrvet::tools::batch {

// The state folder of a manifest: its name with ".hgrvet-batch" added, beside it.
std::string state_folder_of(const std::string& manifest);
// The same, made when it is not there; a Failure naming it when it cannot be.
std::string make_state_folder(const std::string& manifest);

}  // namespace hgrvet::tools::batch
