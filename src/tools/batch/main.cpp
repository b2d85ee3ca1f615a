// hgrvet-batch: see batch.h and --help.
#include "tools/batch/batch.h"

int main(int argc, char** argv) { return hgrvet::kit::tool_main(argc, argv, hgrvet::tools::batch::run); }
