// The diagnostic catalogue and the one reporting road. Every fault of the run
// (a check, a conversion, an open, an elementary function) ends in report(),
// which writes the message line, the record display and the location lines to
// standard error and ends the run with the diagnostic's level.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/site.h"

namespace hgrvet::rt {

// Catalogue numbers (internal codes; the printed line does not show them).
enum class Msg : std::uint16_t {
  EndOfFile = 21,          // 0021 S
  SystemError = 22,        // 0022 S
  Directory = 72,          // 0072 E
  AlreadyConnected = 73,   // 0073 E: file already connected to another unit
  FileSpecifier = 102,     // 0102 E
  IntegerRange = 171,      // 0171 E
  InvalidCharacter = 173,  // 0173 W, record display
  RealRange = 176,         // 0176 E
  CharacterForNumber = 182,// 0182 W
  ComplexConstant = 184,   // 0184 E, record display
  RepeatCount = 185,       // 0185 E, record display
  SinCosRange = 202,       // 0202 E
  SqrtNegative = 226,      // 0226 E
  Subscript = 320,         // 0320 W
  Undefined = 323,         // 0323 W
  InvalidOption = 909,     // 0909 W, long form, does not end the run
};

enum Level : int { kInfo = 0, kWarning = 4, kError = 8, kSerious = 12, kUnrecoverable = 16 };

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
