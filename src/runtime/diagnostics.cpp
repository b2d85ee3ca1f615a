// The diagnostic catalogue and message building. Templates are kept in upper
// case; [ ] marks a stretch that keeps its case, {n} the n-th insert. Building
// a line puts the inserts in place, folds every letter outside protected
// stretches (and inside unprotected inserts) to lower case, and makes the
// first character upper case.
#include "runtime/diagnostics.h"

#include <array>
#include <cctype>
#include <iterator>
#include <string>

#include "runtime/number_out.h"
#include "runtime/startup.h"
#include "runtime/units.h"

namespace hgrvet::rt {
namespace {

// Turns a message number and its inserts into finished text, and carries a fault through to the
// end of the run. A constant table, indexed directly by Msg, supplies template, level and layout
// flags. report() offers the fault to the installed handler first, then writes the message, the
// optional record display and the location lines to the error unit, and ends the run with the
// row's level. Handler and caller line are shared file-level state, so the caller line must be set
// before a fault outside the main unit is located.
struct Entry {
  Msg msg;
  int number;  // the catalogue number
  int level;
  const char* templ;
  bool location;  // the location line follows the message
  bool display;   // the faulty input record is shown
};

// Every diagnostic this system can reach, one row each, in the order of Msg.
constexpr Entry kCatalogue[] = {
    {Msg::NoMemory, 1, kUnrecoverable, "NOT ENOUGH MEMORY TO HOLD AN INPUT RECORD (UNIT={1}).", true, false},
    {Msg::OutOfMemory, 1, kUnrecoverable, "NOT ENOUGH MEMORY TO CONTINUE THE RUN.", false, false},
    {Msg::EndOfFile, 21, kSerious, "AN ENDFILE RECORD WAS DETECTED IN A [READ] STATEMENT (UNIT={1}).", true, false},
    {Msg::SystemError, 22, kSerious, "{1}{2}UNIT={3}).", true, false},
    {Msg::Directory, 72, kError, "AN [I/O] STATEMENT CANNOT BE EXECUTED FOR A DIRECTORY (UNIT={1}).", true, false},
    {Msg::AlreadyConnected, 73, kError,
     "THE FILE SPECIFIED IN THE [OPEN] STATEMENT IS ALREADY CONNECTED TO ANOTHER UNIT (UNIT={1}).", true, false},
    {Msg::FileSpecifier, 102, kError, "THE VALUE OF THE [FILE] SPECIFIER IN AN [OPEN] STATEMENT IS INVALID (UNIT={1}).",
     true, false},
    {Msg::IntegerRange, 171, kError,
     "INTEGER(KIND=1), INTEGER(KIND=2) OR INTEGER(KIND=4) NUMBER ({1})IS OUT OF RANGE (UNIT={2}).", true, false},
    {Msg::InvalidCharacter, 173, kWarning, "INVALID DECIMAL CHARACTER {1} WAS DETECTED (UNIT={2}).", true, true},
    {Msg::RealRange, 176, kError, "REAL NUMBER ({1})IS OUT OF RANGE (UNIT={2}).", true, false},
    {Msg::CharacterForNumber, 182, kWarning,
     "A [LIST-DIRECTED] INPUT DATA ITEM FOR A NON-CHARACTER LIST ITEM IS A CHARACTER CONSTANT (UNIT={1}).", true,
     false},
    {Msg::ComplexConstant, 184, kError,
     "AN INVALID COMPLEX CONSTANT WAS DETECTED IN [LIST-DIRECTED] OR [NAMELIST] INPUT DATA (UNIT={1}).", true, true},
    {Msg::RepeatCount, 185, kError,
     "THE INVALID [REPEAT] COUNT WAS DETECTED IN [LIST-DIRECTED] OR [NAMELIST] INPUT DATA (UNIT={1}).", true, true},
    {Msg::SinCosRange, 202, kError, "IN [SIN](X) OR [COS](X), [ABS](X).GE.8.23E+05 (X={1}).", true, false},
    {Msg::SqrtNegative, 226, kError, "IN [SQRT](X), X.LT.0.0 (X={1}).", true, false},
    {Msg::Subscript, 320, kWarning,
     "THE SUBSCRIPT OR SUBSTRING {1} IS OUT OF THE SPECIFIED RANGE (REFERENCE VALUE: {2}, SPECIFICATION VALUE: {3}).",
     true, false},
    {Msg::Undefined, 323, kWarning, "THE VARIABLE ({1}) HAS AN UNDEFINED VALUE.", true, false},
    {Msg::InvalidOption, 909, kWarning, "AN INVALID RUN-TIME OPTION WAS DETECTED.", false, false},
};

// Every message has its row, at its own index, with a template and a level.
constexpr bool every_message_has_its_row() {
  if (std::size(kCatalogue) != kMessages) return false;
  for (std::size_t i = 0; i < kMessages; ++i) {
    const Entry& e = kCatalogue[i];
    // The upper limit of 9999 matters to long_form_line, which has four digit positions; a fifth
    // digit would overwrite the identifier's letters.
    if (static_cast<std::size_t>(e.msg) != i || e.templ == nullptr || e.number <= 0 || e.number > 9999) return false;
    if (e.level != kWarning && e.level != kError && e.level != kSerious && e.level != kUnrecoverable) return false;
  }
  return true;
}
static_assert(every_message_has_its_row(), "kCatalogue must hold one row per Msg, in the order of Msg");

// Plain indexing without a search or a bounds check: the static_assert guarantees the row for real
// messages, but Msg::Count lies one past the end and must not be passed.
const Entry& entry(Msg m) { return kCatalogue[static_cast<std::size_t>(m)]; }

// Handles only A to Z, so the result does not depend on the locale and other bytes pass through
// unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

int g_caller_line = 0;
FaultHandler g_fault_handler = nullptr;

// Pads a name to eight columns plus two blanks: a six-character name gets 1 + 2 + 1 blanks, ten
// columns in all. A name longer than eight is not cut and still gets two blanks.
void append_padded_link(std::string& s, ProgUnit u) {
  const std::string_view name = link_name(u);
  s += name;
  s += ' ';
  for (std::size_t n = name.size(); n < 8; ++n) s += ' ';
  s += ' ';
}

void write_line(const std::string& text) {
  units().get(kErrorUnit).write_record(text, Site{ProgUnit::Main, 0});
}

// Writes one record per '\n'-separated piece. The separator is not a terminator, so text ending in
// '\n' would give an extra empty record, and empty text gives one empty record.
void write_lines(const std::string& text) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    write_line(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}

}  // namespace

int level_of(Msg m) { return entry(m).level; }

std::string long_form_line(Msg m, std::initializer_list<Insert> inserts) {
  const Entry& e = entry(m);
  const char letter = e.level == kWarning ? 'w' : e.level == kError ? 'e' : 's';
  std::string s = "jwe0000i-";
  // Fills the digits from the right, starting at index 6, and leaves the remaining zeros as
  // padding: 909 puts 9, 0, 9 at indexes 6, 5, 4 and gives "jwe0909i-".
  for (int n = e.number, k = 6; n > 0; n /= 10, --k) s[static_cast<std::size_t>(k)] = static_cast<char>('0' + n % 10);
  s += letter;
  s += ' ';
  s += message_line(m, inserts);
  return s;
}

std::string unit_insert(int unit) {
  std::string s = std::to_string(unit);
  // Unit 5 becomes " 5" while 10 stays "10"; a negative number gets no blank.
  if (unit >= 0 && unit <= 9) s.insert(s.begin(), ' ');
  return s;
}

std::string value_insert(float x) {
  char field[16];
  format_exponent(x, field);
  // The length is passed explicitly, so the field needs no terminating null.
  return std::string(field, sizeof field);
}

std::string message_line(Msg m, std::initializer_list<Insert> inserts) {
  const char* t = entry(m).templ;
  std::string out;
  bool protect = false;
  for (; *t != '\0'; ++t) {
    const char c = *t;
    if (c == '[') {
      protect = true;
    } else if (c == ']') {
      protect = false;
    } else if (c == '{') {
      // Insert numbers are a single digit counted from 1, so {3} selects index 2.
      const std::size_t k = static_cast<std::size_t>(t[1] - '1');
      t += 2;  // the digit and the closing brace
      // A template number with no matching insert adds nothing to the line.
      if (k < inserts.size()) {
        const Insert& ins = inserts.begin()[k];
        // Either protection is enough: the insert's own flag or brackets around its place in the
        // template.
        for (char ch : ins.text) out += (ins.protect || protect) ? ch : lower(ch);
      }
    } else {
      out += protect ? c : lower(c);
    }
  }
  // This also applies when the line begins with an insert, as SystemError does, even a protected
  // one.
  if (!out.empty()) out[0] = upper(out[0]);
  return out;
}

std::string record_display(const RecordMark& mark) {
  std::string s = "(the relative position causing an error in a record = ";
  s += std::to_string(mark.column);
  s += ")\n";
  s += mark.record;
  s += '\n';
  // Puts the '?' under the offending column: column 5 gets four blanks. The test keeps a column of
  // 0 or less from turning into a huge unsigned count.
  s.append(static_cast<std::size_t>(mark.column > 1 ? mark.column - 1 : 0), ' ');
  s += '?';
  return s;
}

std::string location_lines(const Site& site) {
  std::string s = " Error occurs at or near line ";
  s += std::to_string(site.line);
  s += " of ";
  append_padded_link(s, site.unit);
  // Only a fault outside the main unit has a caller; its line is the last one given to
  // set_caller_line.
  if (site.unit != ProgUnit::Main) {
    s += "\n Called from or near line ";
    s += std::to_string(g_caller_line);
    s += " of ";
    append_padded_link(s, ProgUnit::Main);
  }
  return s;
}

void set_caller_line(int line) { g_caller_line = line; }

void write_diagnostic(Msg m, std::initializer_list<Insert> inserts, const Site& site, const RecordMark* mark) {
  const Entry& e = entry(m);
  write_line(message_line(m, inserts));
  // The record appears only if the row asks for it and the caller supplied a mark; either one
  // alone is not enough.
  if (e.display && mark != nullptr) write_lines(record_display(*mark));
  if (e.location) write_lines(location_lines(site));
  note_level(e.level);
}

FaultHandler set_fault_handler(FaultHandler handler) {
  const FaultHandler previous = g_fault_handler;
  g_fault_handler = handler;
  // Returning the previous handler lets a caller install its own temporarily and put the old one
  // back afterwards.
  return previous;
}

void offer_fault(Msg m, std::initializer_list<Insert> inserts, const Site& site, const RecordMark* mark) {
  if (g_fault_handler == nullptr) return;
  Fault f{m, entry(m).level, message_line(m, inserts), {}, {}, 0, site};
  // The fault takes copies of the insert texts and the record, because the views may refer to
  // strings that are gone once a handler throws.
  for (const Insert& i : inserts) f.inserts.emplace_back(i.text);
  if (mark != nullptr) {
    f.record.assign(mark->record);
    f.column = mark->column;
  }
  g_fault_handler(f);
}

void report(Msg m, std::initializer_list<Insert> inserts, const Site& site, const RecordMark* mark) {
  // Must come before any writing, so that a handler that throws leaves no output and the run
  // continues in its catcher.
  offer_fault(m, inserts, site, mark);
  write_diagnostic(m, inserts, site, mark);
  end_run(level_of(m), site);
}

}  // namespace hgrvet::rt
