// hgrvet: daily ETrs and ETos by the 1985 Hargreaves method with calibrated
// monthly coefficients. The driver starts the run-time and runs the program;
// every ending goes through end_run.
#include "runtime/startup.h"

int main(int argc, char** argv) {
  hgrvet::rt::start_run(argc, argv);
  hgrvet::rt::configure_run();
  hgrvet::rt::end_run(0, hgrvet::rt::Site{hgrvet::rt::ProgUnit::Main, 1});
}
