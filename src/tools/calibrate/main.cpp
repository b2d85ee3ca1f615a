// hgrvet-calibrate: see app.h and --help.
#include "tools/calibrate/app.h"

int main(int argc, char** argv) { return hgrvet::kit::tool_main(argc, argv, hgrvet::calibrate::run); }
