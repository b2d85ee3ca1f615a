// hgrvet-summary: see summary.h and --help.
#include "tools/summary/summary.h"

int main(int argc, char** argv) { return hgrvet::kit::tool_main(argc, argv, hgrvet::tools::summary::run); }
