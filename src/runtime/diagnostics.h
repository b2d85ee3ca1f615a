// The diagnostic catalogue and the one reporting road. Every fault of the run
// (a check, a conversion, an open, an elementary function) ends in report(),
// which writes the message line, the record display and the location lines to
// standard error and ends the run with the diagnostic's level.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/site.h"

namespace hgrvet::rt {

// The diagnostics this system can reach, in the order of the catalogue's rows
// (diagnostics.cpp indexes its table by this value and proves at compile time
// that every message has its row). The catalogue number of each is in its row;
// the printed line does not show it.
enum class Msg : std::uint8_t {
  NoMemory,            // 0001 U: an input record larger than the memory to be had
  OutOfMemory,         // 0001 U: any other allocation that fails; no statement to name
  EndOfFile,           // 0021 S
  SystemError,         // 0022 S
  Directory,           // 0072 E
  AlreadyConnected,    // 0073 E: file already connected to another unit
  FileSpecifier,       // 0102 E
  IntegerRange,        // 0171 E
  InvalidCharacter,    // 0173 W, record display
  RealRange,           // 0176 E
  CharacterForNumber,  // 0182 W
  ComplexConstant,     // 0184 E, record display
  RepeatCount,         // 0185 E, record display
  SinCosRange,         // 0202 E
  SqrtNegative,        // 0226 E
  Subscript,           // 0320 W
  Undefined,           // 0323 W
  InvalidOption,       // 0909 W, long form, does not end the run
  Count,               // not a message: the number of messages; new ones go above
};
constexpr std::size_t kMessages = static_cast<std::size_t>(Msg::Count);

// The levels of the diagnostics this system can reach; the level is the exit
// status. Unrecoverable (16): a record beyond the memory to be had, and an
// internal error (startup.h).
enum Level : int { kWarning = 4, kError = 8, kSerious = 12, kUnrecoverable = 16 };

// One insert of a message. Protected inserts (names) keep their case; all
// other inserts are folded to lower case with the rest of the message.
struct Insert {
  std::string_view text;
  bool protect = false;
};
inline Insert name_insert(std::string_view t) { return {t, true}; }
inline Insert text_insert(std::string_view t) { return {t, false}; }

// The unit insert: units 0..9 as a blank and the digit, 10 and above as digits.
std::string unit_insert(int unit);
// The single-precision value insert: exponent form in 16 columns, 9 decimals.
std::string value_insert(float x);

// An input record with the column (1-based) of the offending character, for
// the diagnostics that show the record.
struct RecordMark {
  std::string_view record;
  int column;
};

// The printed message line of a diagnostic with its inserts (no line end).
std::string message_line(Msg m, std::initializer_list<Insert> inserts);
// The lines of a record display, each without line end, joined by '\n'.
std::string record_display(const RecordMark& mark);
// The location line(s) of a site, each without line end, joined by '\n'.
std::string location_lines(const Site& site);

int level_of(Msg m);

// The long form of a message line, identifier first ("jwe0909i-w An invalid
// run-time option was detected."), for the one diagnostic written before the
// main program switches to terse diagnostics.
std::string long_form_line(Msg m, std::initializer_list<Insert> inserts);

// Report a diagnostic and end the run with its level. Never returns.
[[noreturn]] void report(Msg m, std::initializer_list<Insert> inserts, const Site& site,
                         const RecordMark* mark = nullptr);

// Write a diagnostic's lines without ending the run (used by report() and by
// the termination sequence for a fault met while closing the files).
void write_diagnostic(Msg m, std::initializer_list<Insert> inserts, const Site& site,
                      const RecordMark* mark = nullptr);

// A fault as the reporting road sees it, for a program that takes the faults of
// the run-time's readers and of src/et as its own errors (the companion tools).
struct Fault {
  Msg msg;
  int level;
  std::string message;               // the printed message line
  std::vector<std::string> inserts;  // the insert texts, in template order
  std::string record;                // the input record, for the diagnostics that show it
  int column = 0;                    // 1-based column of the offending character, or 0
  Site site;
};

// While a handler is set, report() (and the system-error report) hand it the
// fault before anything is written: it is expected not to return (it throws).
// A handler that does return lets the report go on as usual. Returns the
// handler it replaces; nullptr restores plain reporting.
using FaultHandler = void (*)(const Fault& fault);
FaultHandler set_fault_handler(FaultHandler handler);
// Hand a fault to the handler, if one is set.
void offer_fault(Msg m, std::initializer_list<Insert> inserts, const Site& site, const RecordMark* mark);

// The call line of the DAYLIT call in progress, for the caller line of faults
// inside DAYLIT. Set by record_call (checks.h).
void set_caller_line(int line);

}  // namespace hgrvet::rt
