// hgrvet-batch: see batch.h and --help.
#include "tools/batch/batch.h"

int main(int argc, char** argv) {
  if (argc > 0) hgrvet::tools::batch::set_argv0(argv[0]);
  return hgrvet::kit::tool_main(argc, argv, hgrvet::tools::batch::run);
}
