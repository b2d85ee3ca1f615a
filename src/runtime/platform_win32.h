// The Windows side's console control handler, reachable by its tests: the
// console's events cannot be raised where the tests run without a console.
#pragma once

namespace hgrvet::platform::win32 {

// The handler that catch_interrupts installs: sets interrupt_signal for the
// first event (Ctrl+C 2, Ctrl+Break 21, console closed 1, logoff or shutdown
// 15) and cancels a blocking read of the main thread; returns nonzero when it
// has handled the event, zero to leave it to the system's default (a second
// event: the process ends at once).
int handle_console_event(unsigned long type);

}  // namespace hgrvet::platform::win32
