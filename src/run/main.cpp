// hgrvet: daily ETrs and ETos by the 1985 Hargreaves method with calibrated
// monthly coefficients. The driver starts the run-time and runs the program;
// every ending goes through end_run with the exit status.
#include "run/program.h"
#include "runtime/startup.h"

int main(int argc, char** argv) {
  hgrvet::rt::start_run(argc, argv);
  hgrvet::rt::configure_run();
  static hgrvet::run::Program program;  // the run's storage: shared groups and locals
  program.run();
}
