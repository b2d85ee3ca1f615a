// hgrvet-convert: see convert.h and --help.
#include "tools/convert/convert.h"

int main(int argc, char** argv) { return hgrvet::kit::tool_main(argc, argv, hgrvet::tools::convert::run); }
