// hgrvet: daily ETrs and ETos by the 1985 Hargreaves method with calibrated
// monthly coefficients. The driver answers --help and --version without
// touching a file; otherwise it starts the run-time and runs the program, and
// every ending goes through end_run with the exit status.
#include "run/program.h"
#include "run/usage.h"
#include "runtime/platform.h"
#include "runtime/startup.h"

int main(int argc, char** argv) {
  if (const auto text = hgrvet::run::command_line_text(argc, argv)) {
    hgrvet::platform::SysError e;
    return hgrvet::platform::ops().write_std(hgrvet::platform::Stream::Out, text->data(), text->size(), &e) ? 0 : 1;
  }
  hgrvet::rt::start_run(argc, argv);
  hgrvet::rt::configure_run();
  static hgrvet::run::Program program;  // the run's storage: shared groups and locals
  program.run();
}
