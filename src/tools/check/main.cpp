// hgrvet-check: see check.h and --help.
#include "tools/check/check.h"

int main(int argc, char** argv) { return hgrvet::kit::tool_main(argc, argv, hgrvet::tools::check::run); }
