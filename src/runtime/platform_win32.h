// The Windows side's console control handler and the code page of hgrvet's
// file names, reachable by their tests: the console's events cannot be raised,
// and the console's input code page cannot be set, where the tests run without
// a console. And the companion programs' road between UTF-8 and the wide
// calls, shared by the file and the process calls.
#pragma once
#include <cstddef>
#include <string>

namespace hgrvet::platform::win32 {

// The handler that catch_interrupts installs: sets interrupt_signal for the
// first event (Ctrl+C 2, Ctrl+Break 21, console closed 1, logoff or shutdown
// 15) and cancels a blocking read of the main thread; returns nonzero when it
// has handled the event, zero to leave it to the system's default (a second
// event: the process ends at once).
int handle_console_event(unsigned long type);

// The code page in which the bytes of a file name arrive: a name typed at the
// console comes in the console's input code page (437 on a US console, 850 in
// much of Europe); one read from a redirected standard input in the ANSI code
// page (CP_ACP), as the system takes a name of bytes, unless the name is UTF-8
// and not plain ASCII (an answer file saved by Notepad), which is UTF-8. Names
// are opened by their characters in that code page, so the file opened is the
// one the user typed; a byte that stands for no character there fails the
// open (ERROR_NO_UNICODE_TRANSLATION). Tests replace the function.
extern unsigned (*name_code_page)();

// The system's message for an error code in US English, without its final
// period and line end ("The system cannot find the path specified"); "" when
// the system has none.
std::string system_text(unsigned long code);

// A companion program's name or text, held in UTF-8, as the wide calls take it
// (UTF-16), and what they give back in UTF-8 again.
std::wstring wide(const std::string& utf8);
std::string utf8(const wchar_t* text, std::size_t n);

}  // namespace hgrvet::platform::win32
