// Every refusal names a way forward: a table of the refusals the companion
// programs give, each run in-process on a small fixture that triggers it. A
// row holds the program, its files and arguments, the exit status and a
// piece of the first message line; every message must also pass
// names_a_way_forward: an option of that program (other than --help), a
// column name the weather reader takes, a change to a file, or the command
// form of the program or of another companion program that finds the fault
// (hgrvet-check DAILY). To add a refusal, add a row.
#include <gtest/gtest.h>

#include <functional>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "kit/weather/columns.h"
#include "tools/batch/batch.h"
#include "tools/calibrate/app.h"
#include "tools/check/check.h"
#include "tools/convert/convert.h"
#include "tools/summary/summary.h"
#include "tools/support.h"

namespace hgrvet::tools {
namespace {

namespace fs = std::filesystem;
using kit::RunResult;

// The name is what each first refusal line must begin with and what counts as a command form in a
// message. The run function calls the program inside the test process, so status, out and err come
// back as values to compare. The help text is where options_of finds which options count for this
// program.
struct Program {
  const char* name;
  std::function<RunResult(const std::vector<std::string>&)> run;
  std::string help;
};

// The keys are the short names that a Refusal row gives in its program field; a key that is not
// here makes at() throw. The map is built on the first call and kept, so references to its entries
// stay valid for the whole run, and way_forward_in depends on that when it compares names.
const std::map<std::string, Program>& programs() {
  static const std::map<std::string, Program> p = {
      {"calibrate", {"hgrvet-calibrate", [](const auto& a) { return calibrate::run(a); }, calibrate::help_text()}},
      {"check", {"hgrvet-check", [](const auto& a) { return check::run(a); }, check::help_text()}},
      {"convert", {"hgrvet-convert", [](const auto& a) { return convert::run(a); }, convert::help_text()}},
      {"summary", {"hgrvet-summary", [](const auto& a) { return summary::run(a); }, summary::help_text()}},
      {"batch", {"hgrvet-batch", [](const auto& a) { return batch::run(a); }, batch::help_text()}},
  };
  return p;
}

// An underscore belongs to a word and a dash does not, so tmax_f is one word while --fill ends at
// its last letter. The cast is needed because isalnum is undefined for a negative char, which a
// byte beyond ASCII can be.
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The option words of a text, each "--name" (lower case letters, digits and
// dashes) or "-x", ending at a word boundary; with `after`, only those that
// follow the text's start or one of those characters.
std::vector<std::string> option_words(const std::string& text, const char* after = nullptr) {
  std::vector<std::string> out;
  // Stopping one character short keeps text[i + 1] in range, so a dash that ends the text is no
  // option.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '-') continue;
    // Without this filter the "-y" in "x-y" would count as an option. The help is read with the
    // filter and messages without it, so in a message an option may also follow a quote or other
    // punctuation.
    if (after != nullptr && i > 0 && std::strchr(after, text[i - 1]) == nullptr) continue;
    // A word boundary at e: a word character on one side only.
    const auto boundary = [&text](std::size_t e) {
      // The end of the text counts as a character outside a word. The index e is at least i + 1 at
      // each call, so text[e - 1] is always there.
      return word_char(text[e - 1]) != (e < text.size() && word_char(text[e]));
    };
    std::size_t end = i + 1;
    if (text[end] == '-') {
      ++end;
      if (end >= text.size() || !std::islower(static_cast<unsigned char>(text[end]))) continue;
      // This takes as much as it can, dashes included, and the loop after it gives back what does
      // not end at a boundary: "--fill-" is first taken whole, then cut to "--fill". At least one
      // letter of the name is kept.
      while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) ||
                                   std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '-'))
        ++end;
      // The longest name that ends at a word boundary.
      while (end > i + 3 && !boundary(end)) --end;
    } else if (std::isalpha(static_cast<unsigned char>(text[end]))) {
      ++end;
    } else {
      // A dash before a digit, a blank or other punctuation ends up here, so a minus sign as in
      // "-10" and a lone "-" for a standard stream are not options.
      continue;
    }
    // A single letter has to stand alone: "-off" is dropped because the f follows the o without a
    // boundary. A long name that runs into an underscore, as in "--into_x", is dropped here too,
    // since cutting it back finds no boundary either.
    if (!boundary(end)) continue;
    out.push_back(text.substr(i, end - i));
    i = end - 1;  // the next word starts after this one
  }
  return out;
}

// Whether `word` stands in the text as a word of its own.
bool has_word(const std::string& text, const std::string& word) {
  // The search goes on after a hit inside a longer word, so in "tmax_fx or tmax_f" the first hit
  // fails on the x behind it and the second is accepted. It moves on by one character, so
  // overlapping hits are tried as well.
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool before = at == 0 || !word_char(text[at - 1]);
    const bool after = at + word.size() == text.size() || !word_char(text[at + word.size()]);
    if (before && after) return true;
  }
  return false;
}

// The options a program's --help lists ("--fill", "-o"), --help and
// --version left out: they mend nothing.
std::set<std::string> options_of(const std::string& help) {
  std::set<std::string> out;
  // The characters given are those that may stand before an option in the help: white space, an
  // opening bracket or parenthesis, a comma or a bar. A dash inside a word of the help's prose
  // therefore adds no option to the set.
  for (const std::string& o : option_words(help, " \t\n\r\f\v[,(|")) out.insert(o);
  // If these two stayed in the set, a message that merely says "(see --help)" would pass as naming
  // a way forward.
  out.erase("--help");
  out.erase("--version");
  return out;
}

// The column names the weather reader takes ("tmax_f", "rs_mj", ...).
std::set<std::string> column_names() {
  std::set<std::string> out;
  // The names come from the reader's own function, one quantity after another up to kCount, so a
  // name added there is accepted here without a change to this test.
  for (int q = 0; q < static_cast<int>(kit::Quantity::kCount); ++q) {
    const std::string names = kit::accepted_names(static_cast<kit::Quantity>(q));
    std::string w;
    for (std::size_t i = 0; i <= names.size(); ++i) {
      // One blank is added past the end of the text, so that the last word is closed and tested
      // like the others.
      const char c = i < names.size() ? names[i] : ' ';
      if (std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_') {
        w += c;
        continue;
      }
      // The text may hold ordinary words between the names. A word is kept only if it has an
      // underscore and starts with a lower case letter, or is "date"; a word such as "or" is
      // dropped, because otherwise nearly any message would seem to name a column.
      if (w == "date" || (w.find('_') != std::string::npos && std::islower(static_cast<unsigned char>(w[0]))))
        out.insert(w);
      w.clear();
    }
  }
  return out;
}

// "12 problems; D.DAT was not written": the tally after a file's faults.
bool is_tally(const std::string& text) {
  // Zero means that no number leads the text, and npos that the text is empty or nothing but
  // digits and commas; neither is a tally. For "12 problems; D.DAT was not written" the result is
  // 2, and the rest starts at the blank before "problems".
  const std::size_t digits = text.find_first_not_of("0123456789,");
  if (digits == 0 || digits == std::string::npos) return false;
  const std::string rest = text.substr(digits);
  const std::string tail = " was not written";
  // Here rfind with position 0 tests only the start of the text. The size is compared before the
  // subtraction, because a rest shorter than the tail would make the unsigned difference wrap
  // round to a huge position.
  return (rest.rfind(" problem; ", 0) == 0 || rest.rfind(" problems; ", 0) == 0) && rest.size() >= tail.size() &&
         rest.compare(rest.size() - tail.size(), tail.size(), tail) == 0;
}

// The words of a change to a file, or to the files named: what to do.
const char* const kFileChanges[] = {"add the", "add it to", "correct the", "remove ", "keep only", "save it",
                                    "set the row's", "delete ", "replace ", "write the", "fill in", "name the column",
                                    "give the column", "run hgrvet again", "leave it out", "leave the file out",
                                    "name the other output files", "correct the name", "name the file in it",
                                    "name each output once", "give the file another name", "sort the rows", "name another file", "name a file in it",
                                    "divide the column's values", "name a file in another folder"};

// Returns which kind of way forward was found, or an empty string if there is none. The kinds are
// tried in a fixed order, options, columns, file changes, command forms, and the first hit is
// returned, so a message that holds several is reported by the earliest kind. The test of this
// judge compares the returned text exactly, so changing the order or the wording changes what it
// must expect.
std::string way_forward_in(const std::string& message, const Program& p) {
  const std::set<std::string> options = options_of(p.help);
  // Only options in this program's own help count. An unknown option that a refusal quotes back to
  // the user, such as --frobnicate, therefore does not pass as advice.
  for (const std::string& o : option_words(message))
    if (options.count(o)) return "option " + o;
  // The set does not depend on the program, so it is built once. It is walked in alphabetical
  // order, so of several columns in a message the alphabetically first is reported, not the first
  // one written.
  static const std::set<std::string> columns = column_names();
  for (const std::string& c : columns)
    if (has_word(message, c)) return "column " + c;
  // These are plain substring searches, and the blank at the end of entries such as "remove "
  // keeps "removed" from matching. A refusal that words its advice in a new way needs its phrase
  // added to the list.
  for (const char* w : kFileChanges)
    if (message.find(w) != std::string::npos) return std::string("file change \"") + w + "\"";
  // The blank after the name asks for something to follow it, as in "hgrvet-check d.txt"; a
  // message prefix such as "hgrvet-check: " does not match. The two names are compared as
  // pointers, not as text, so p has to be an entry of programs() itself, as it is in the tests
  // here.
  for (const auto& [key, other] : programs())
    if (message.find(std::string(other.name) + " ") != std::string::npos)
      return other.name == p.name ? "command form" : std::string("command form of ") + other.name;
  return {};
}

// The rows are filled in by position, so a new field belongs at the end with a default, as prepare
// has; placed earlier it would shift the values of the existing rows.
struct Refusal {
  const char* what;
  const char* program;
  // An empty map leaves the scratch folder empty, so any path in args then names a file that is
  // not there.
  std::map<std::string, std::string> files;  // written to the scratch folder
  // Only the first "{}" in an argument is replaced. An argument of just "{}" becomes the folder
  // itself, which is how a row passes a folder where a file is expected.
  std::vector<std::string> args;             // "{}" stands for the scratch folder
  int status;
  // This must stand in the first line of err, whereas the way forward is looked for in every line
  // but a tally.
  const char* mend;  // a piece of the first message line
  // Done to the scratch folder after the files are written, when given.
  std::function<void(const fs::path&)> prepare = {};
};

// Rows of a weather CSV file: date,tmax_f,tmin_f for the days from..to of
// 2019 (day numbers), else none.
// With `references`, also the network's own etos_mm and etrs_mm, which the
// calibration fits to.
std::string temps(int from, int to, const char* header = "date,tmax_f,tmin_f", bool references = false) {
  // The two reference names are added after the given header, so a caller that sets references
  // must not put them in the header as well.
  std::string s = std::string(header) + (references ? ",etos_mm,etrs_mm\n" : "\n");
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int doy = 0;
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= kDays[m - 1]; ++d) {
      ++doy;
      // The day number goes on counting through skipped days, so a date has the same temperatures
      // whatever range is asked for. That lets pieces made by separate calls be joined into one
      // consistent file. An empty range gives the header alone.
      if (doy < from || doy > to) continue;
      char row[64];
      // The maximum runs from 60 to 70 and the minimum from 35 to 43, so no day has its maximum
      // below its minimum. For day 1 they are 60 + 7 = 67 and 35 + 5 = 40. Put under a Celsius
      // header, the same numbers serve as the fixture for mistaken units.
      std::snprintf(row, sizeof row, "2019-%02d-%02d,%d.0,%d.0", m, d, 60 + (doy * 7) % 11, 35 + (doy * 5) % 9);
      s += row;
      s += references ? ",3.10,4.20\n" : "\n";
    }
  return s;
}

const std::vector<std::string> kStation = {"--name", "TEST STATION", "--lat", "40:35:12", "--elev", "1500ft"};

// The station options go behind the row's own arguments. The calibrate and convert rows use this,
// so that each refusal comes from the fault the row is about and not from a missing name, latitude
// or elevation.
std::vector<std::string> with_station(std::vector<std::string> a) {
  a.insert(a.end(), kStation.begin(), kStation.end());
  return a;
}

std::vector<Refusal> refusals() {
  const std::string coef = test::slurp(fs::path(HGRVET_SOURCE_DIR) / "examples" / "COEFHGRV.DAT");
  const std::string daily = test::slurp(fs::path(HGRVET_SOURCE_DIR) / "examples" / "daily.txt");
  // Drops the header line so that a second piece can follow a first. For text without a line
  // break, find gives npos, adding 1 wraps it to 0, and the whole text is kept.
  auto rows = [](const std::string& text) { return text.substr(text.find('\n') + 1); };
  const std::string season = temps(91, 304);  // 1 April to 31 October
  const std::string ref = "date,tmax_f,tmin_f";
  const std::string ref_season = temps(91, 304, ref.c_str(), true);
  // Days 1 to 59 end on 28 February and day 91 is 1 April, so exactly the 31 days of March are
  // absent, which is the gap one of the rows expects to see named.
  const std::string no_march = temps(1, 59, ref.c_str(), true) + rows(temps(91, 365, ref.c_str(), true));
  // The fixtures put one fault at a known date. Pieces 1 to 10 and 10 to 365 both hold day 10,
  // hence the refusal about 2019-01-10. Pieces 1 to 99 and 101 to 365 leave room for day 100,
  // 2019-04-10, where a row sets in a bad cell such as 650. With --min-days 40 no month can have
  // enough days, so none is fitted and "nearest" has nothing to take from.
  return {
      // hgrvet-calibrate
      {"a season only, with --export-daily", "calibrate", {{"w.csv", ref_season}},
       with_station({"{}/w.csv", "--export-daily", "{}/D.DAT", "--missing-months", "nearest"}), 1,
       "leave out --export-daily"},
      {"a month without rows", "calibrate", {{"w.csv", no_march}}, with_station({"{}/w.csv"}), 1,
       "give --missing-months"},
      {"a month without rows, with --export-daily", "calibrate", {{"w.csv", no_march}},
       with_station({"{}/w.csv", "--export-daily", "{}/D.DAT", "--missing-months", "nearest", "--fill", "7"}), 1,
       "2019-03-01 to 2019-03-31 (31 days) are not in the file"},
      {"--fill beyond a week", "calibrate", {{"w.csv", no_march}},
       with_station({"{}/w.csv", "--export-daily", "{}/D.DAT", "--fill", "31"}), 2, "give a whole number 0..7"},
      {"--fill without --export-daily", "calibrate", {{"w.csv", no_march}}, with_station({"{}/w.csv", "--fill", "3"}),
       2, "it goes with --export-daily"},
      {"no weather file", "calibrate", {}, with_station({}), 2, "no weather file named"},
      {"two weather files (a value with a blank, unquoted)", "calibrate", {}, with_station({"{}/a.csv", "RECORD"}), 2,
       "quote a value that holds blanks"},
      {"two outputs on standard output", "calibrate", {{"w.csv", no_march}},
       with_station({"{}/w.csv", "--chart", "-", "--qc-report", "-"}), 2, "write the others to files"},
      {"--into a file that is not there", "calibrate", {{"w.csv", no_march}},
       with_station({"{}/w.csv", "--into", "{}/NONE.DAT", "--station", "3"}), 1, "no such coefficient file"},
      {"--validate over one year", "calibrate", {{"w.csv", no_march}},
       with_station({"{}/w.csv", "--missing-months", "nearest", "--validate", "leave-one-year-out"}), 1,
       "leave out --validate"},
      {"a humidity column the reader does not know", "calibrate",
       {{"w.csv", "date,tmax_f,tmin_f,humidity,rs_mj,wind_ms\n2019-01-01,40.0,20.0,70,8.0,2.0\n"}},
       with_station({"{}/w.csv"}), 1, "humidity: tdew_f, tdew_c, ea_kpa"},
      {"a mean relative humidity over too few days", "calibrate",
       {{"w.csv", "date,tmax_f,tmin_f,rhmean_pct,rs_mj,wind_ms\n2019-01-01,40.0,20.0,70,8.0,2.0\n"}},
       with_station({"{}/w.csv"}), 1, "give --missing-months keep, nearest or a value"},
      {"one extreme of relative humidity", "calibrate",
       {{"w.csv", "date,tmax_f,tmin_f,rhmax_pct,rs_mj,wind_ms\n2019-01-01,40.0,20.0,90,8.0,2.0\n"}},
       with_station({"{}/w.csv"}), 1, "else give the humidity as ea_kpa"},
      {"langleys under an MJ header", "calibrate",
       {{"w.csv", "date,tmax_f,tmin_f,tdew_f,rs_mj,wind_ms\n2019-07-01,90.0,60.0,45.0,700,2.0\n"}},
       with_station({"{}/w.csv"}), 1, "name the column rs_langley"},
      {"--missing-months nearest with no month fitted", "calibrate", {{"w.csv", temps(1, 365, ref.c_str(), true)}},
       with_station({"{}/w.csv", "--min-days", "40", "--missing-months", "nearest"}), 1,
       "give --missing-months a coefficient"},
      {"a daily file for --into", "calibrate", {{"w.csv", no_march}, {"C.DAT", daily}},
       with_station({"{}/w.csv", "--into", "{}/C.DAT", "--station", "3"}), 1, "correct the line, or the name"},
      {"two outputs in one file", "calibrate", {{"w.csv", no_march}},
       with_station({"{}/w.csv", "--chart", "{}/x.svg", "--qc-report", "{}/x.svg"}), 2,
       "name another file for --qc-report"},
      {"a read-only output", "calibrate", {{"w.csv", ref_season}, {"x.svg", "<svg/>"}},
       with_station({"{}/w.csv", "--chart", "{}/x.svg", "--missing-months", "nearest"}), 1, "make it writable",
       [](const fs::path& d) { fs::permissions(d / "x.svg", fs::perms::owner_read); }},
      {"an output with a second hard link", "calibrate", {{"w.csv", ref_season}, {"x.svg", "<svg/>"}},
       with_station({"{}/w.csv", "--chart", "{}/x.svg", "--missing-months", "nearest"}), 1, "remove its other names",
       [](const fs::path& d) { fs::create_hard_link(d / "x.svg", d / "y.svg"); }},
      {"an option misspelt", "calibrate", {}, with_station({"{}/w.csv", "--exprot-daily", "{}/D.DAT"}), 2,
       "did you mean --export-daily?"},
      {"a value given to an option that takes none", "calibrate", {}, with_station({"{}/w.csv", "--keep-flagged=yes"}),
       2, "give it alone, as --keep-flagged"},
      {"a header without units", "calibrate", {{"w.csv", temps(1, 365, "date,tmax,tmin_f", true)}},
       with_station({"{}/w.csv"}), 1, "tmax"},
      // hgrvet-convert
      {"a season only", "convert", {{"w.csv", season}}, with_station({"{}/w.csv", "-o", "{}/D.DAT"}), 1,
       "add the rows of the days a year lacks"},
      {"a maximum below the minimum", "convert", {{"w.csv", temps(1, 364) + "2019-12-31,20.0,30.0\n"}},
       with_station({"{}/w.csv", "-o", "{}/D.DAT"}), 1, "correct the day in the CSV file"},
      {"two weather files", "convert", {}, with_station({"{}/a.csv", "{}/b.csv", "-o", "{}/D.DAT"}), 2,
       "one weather CSV file at a time"},
      {"no -o", "convert", {{"w.csv", season}}, with_station({"{}/w.csv"}), 2, "-o DAILY"},
      {"a day twice", "convert", {{"w.csv", temps(1, 10) + rows(temps(10, 365))}},
       with_station({"{}/w.csv", "-o", "{}/D.DAT"}), 1, "remove one of the two rows for 2019-01-10"},
      {"days out of order", "convert",
       {{"w.csv", temps(1, 10) + rows(temps(5, 5)) + rows(temps(11, 365))}},
       with_station({"{}/w.csv", "-o", "{}/D.DAT"}), 1, "sort the rows of the CSV file by date"},
      {"degrees F under a C header", "convert", {{"w.csv", temps(1, 365, "date,tmax_c,tmin_c")}},
       with_station({"{}/w.csv", "-o", "{}/D.DAT"}), 1, "it looks like degrees F: name the column tmax_f"},
      {"--column naming a header the file lacks", "convert", {{"w.csv", season}},
       with_station({"{}/w.csv", "--column", "tavg_f=Mean", "-o", "{}/D.DAT"}), 2,
       "give the header as the file's header row spells it"},
      {"a maximum in tenths of a degree", "convert",
       {{"w.csv", temps(1, 99) + "2019-04-10,650,40.0\n" + rows(temps(101, 365))}},
       with_station({"{}/w.csv", "-o", "{}/D.DAT"}), 1, "divide the column's values by 10"},
      {"two columns for one quantity", "convert", {{"w.csv", "date,tmax_f,tmin_f,TMAX_C\n2019-01-01,40,20,4\n"}},
       with_station({"{}/w.csv", "-o", "{}/D.DAT"}), 1, "pass this one over with --column ignore=TMAX_C"},
      {"a row short of a cell", "convert", {{"w.csv", "date,tmax_f,tmin_f\n2019-01-01,40\n"}},
       with_station({"{}/w.csv", "-o", "{}/D.DAT"}), 1, "correct the row in the file to one cell per column"},
      {"a quoted cell not closed", "convert", {{"w.csv", "date,tmax_f,tmin_f\n2019-01-01,\"40,20\n"}},
       with_station({"{}/w.csv", "-o", "{}/D.DAT"}), 1, "add the closing quotation mark"},
      {"text after a closing quote", "convert", {{"w.csv", "date,tmax_f,tmin_f\n2019-01-01,\"40\"x,20\n"}},
       with_station({"{}/w.csv", "-o", "{}/D.DAT"}), 1, "correct the cell in the file"},
      {"an empty weather file", "convert", {{"w.csv", ""}}, with_station({"{}/w.csv", "-o", "{}/D.DAT"}), 1,
       "write the header row"},
      {"a header and no rows", "convert", {{"w.csv", "date,tmax_f,tmin_f\n"}},
       with_station({"{}/w.csv", "-o", "{}/D.DAT"}), 1, "add the rows of the days"},
      {"the output is the input", "convert", {{"w.csv", season}}, with_station({"{}/w.csv", "-o", "{}/w.csv"}), 2,
       "name another file for -o"},
      {"a folder as the output", "convert", {{"w.csv", season}}, with_station({"{}/w.csv", "-o", "{}"}), 2,
       "name a file in it"},
#ifdef _WIN32
      {"a device as the output", "convert", {{"w.csv", season}}, with_station({"{}/w.csv", "-o", "NUL"}), 2,
       "give the file another name"},
#else
      {"a device as the output", "convert", {{"w.csv", season}}, with_station({"{}/w.csv", "-o", "/dev/null"}), 2,
       "name another file, or give -"},
#endif
      {"an output in a folder that is not there", "convert", {{"w.csv", season}},
       with_station({"{}/w.csv", "-o", "{}/nowhere/D.DAT"}), 1, "make the folder, or name another file"},
      {"not a number", "convert",
       {{"w.csv", temps(1, 99) + "2019-04-10,abc,40.0\n" + rows(temps(101, 365))}},
       with_station({"{}/w.csv", "-o", "{}/D.DAT"}), 1, "add it to --missing"},
      // hgrvet-check
      {"no daily file named", "check", {}, {}, 2, "no daily input file named"},
      {"a daily file that is not there", "check", {}, {"{}/nothing.txt"}, 1, "no such daily input file"},
      {"a folder for the daily file", "check", {}, {"{}"}, 1, "is a folder"},
      {"two daily files", "check", {}, {"{}/a.txt", "{}/b.txt"}, 2, "one daily input file at a time"},
      {"an unknown option", "check", {}, {"{}/d.txt", "--frobnicate"}, 2, "leave it out or correct it"},
      {"an option given twice", "check", {}, {"--coef=a", "--coef", "b", "{}/d.txt"}, 2, "given twice: leave one out"},
      {"--station without --coef", "check", {{"d.txt", daily}}, {"{}/d.txt", "--station", "1"}, 2,
       "--station needs --coef"},
      // hgrvet-summary
      {"no output file named", "summary", {}, {}, 2, "no output file named"},
      {"an output without daily lines", "summary", {{"o.txt", test::output_header("TEST STATION")}}, {"{}/o.txt"},
       1, "holds no daily line"},
      {"a daily line hgrvet does not write", "summary",
       {{"o.txt", test::output_header("TEST STATION") + "1991    1   1   1  0.042  0.058\r\n"}}, {"{}/o.txt"}, 1,
       "run hgrvet again for this output"},
      {"asterisks hgrvet printed", "summary",
       {{"o.txt", test::output_header("TEST STATION") + test::output_day(1991, 1, 1, 1, "0.042", "0.058", "******")}},
       {"{}/o.txt"}, 1, "correct the day in the daily input file"},
      {"standard input twice", "summary", {}, {"-", "-"}, 2, "can be read only once"},
      {"one output named twice", "summary",
       {{"o.txt", test::output_header("TEST STATION") + test::output_day(1991, 1, 1, 1, "0.042", "0.058", "0.10")}},
       {"{}/o.txt", "{}/o.txt"}, 1, "named twice"},
      // hgrvet-batch
      {"a manifest without the output column", "batch", {{"m.csv", "station,input\n1,d.txt\n"}}, {"{}/m.csv", "--check"},
       1, "missing column output"},
      {"a station out of range", "batch", {{"m.csv", "station,input,output\n16,d.txt,o.txt\n"}},
       {"{}/m.csv", "--check"}, 1, "station \"16\""},
      {"two manifests", "batch", {}, {"{}/a.csv", "{}/b.csv", "--check"}, 2, "one manifest at a time"},
      {"--check with --status", "batch", {{"m.csv", "station,input,output\n1,d.txt,o.txt\n"}},
       {"{}/m.csv", "--check", "--status"}, 2, "--check runs nothing"},
  };
}

// The checks in the loop are EXPECTs, so a failing row does not keep later rows from running, and
// each names its row by the what field. The last check looks for D.DAT alone, so a row with a
// daily output has to call it that for the check to mean anything.
TEST(Refusals, EachNamesAWayForward) {
  const fs::path dir = test::scratch();
  for (const Refusal& r : refusals()) {
    // A file a row made read-only is made writable first: Windows removes no
    // read-only file.
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
    // Each row starts from an empty folder. A file left by an earlier row could otherwise hide a
    // "no such file" refusal or be taken for output this row wrote.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, text] : r.files) test::spit(dir / name, text);
    // This runs after the files are written because it changes them, for example by taking away
    // write permission or adding a hard link. Most rows leave it empty, and calling an empty
    // std::function would throw.
    if (r.prepare) r.prepare(dir);
    std::vector<std::string> args;
    for (std::string a : r.args) {
      if (const std::size_t p = a.find("{}"); p != std::string::npos) a.replace(p, 2, dir.string());
      args.push_back(a);
    }
    const Program& p = programs().at(r.program);
    const RunResult res = p.run(args);
    EXPECT_EQ(res.status, r.status) << r.what << ": " << res.err;
    // If the program printed nothing, the first line is taken as empty, and the two checks below
    // then report the row instead of the test reading past the end of a list.
    const std::string first = test::lines_of(res.err).empty() ? std::string() : test::lines_of(res.err)[0];
    EXPECT_EQ(first.rfind(std::string(p.name) + ": ", 0), 0u) << r.what << ": " << res.err;
    EXPECT_NE(first.find(r.mend), std::string::npos) << r.what << ": " << first;
    // Every line of the refusal (the faults of a file are one line each),
    // but the tally after them.
    for (const std::string& line : test::lines_of(res.err)) {
      // The program's prefix is cut off before judging, so "hgrvet-convert: 12 problems; D.DAT was
      // not written" becomes text that starts with its number, as is_tally needs.
      const std::string text = line.substr(line.find(": ") + 2);
      if (is_tally(text)) continue;
      EXPECT_NE(way_forward_in(text, p), "") << r.what << ": no way forward in: " << line;
    }
    // Nothing was written where a refusal stood.
    EXPECT_FALSE(fs::exists(dir / "D.DAT")) << r.what;
  }
}

// hgrvet-batch --status names what a row lacks in its table on standard
// output: an output whose input file is gone names the cell to correct, one
// whose input has no study period hgrvet reads names the check that finds why.
TEST(Refusals, BatchStatusNamesTheCellOfAMissingInput) {
  const fs::path dir = test::scratch();
  // The file gone.txt is named here but not created, while both outputs exist, so what the two
  // rows lack lies on the input side.
  test::spit(dir / "m.csv", "station,input,output\n1,gone.txt,o.txt\n1,bad.txt,o2.txt\n");
  test::spit(dir / "o.txt", test::output_header("TEST STATION"));
  test::spit(dir / "o2.txt", test::output_header("TEST STATION"));
  test::spit(dir / "bad.txt", "NOT A DAILY FILE\r\n");
  const Program& p = programs().at("batch");
  const RunResult res = p.run({(dir / "m.csv").string(), "--status"});
  EXPECT_EQ(res.status, 1) << res.out << res.err;
  const std::string bad = (dir / "bad.txt").string();
  const struct {
    const char* what;
    // A std::string rather than a const char*, because the second text is put together at run time
    // from the scratch folder's path.
    std::string mend;
  } cases[] = {{"no such input file", "gone.txt: no such input file: correct the row's input cell"},
               {"study period", bad + ": the study period cannot be read; hgrvet-check " + bad + " names the fault"}};
  for (const auto& c : cases) {
    std::string row;
    for (const std::string& line : test::lines_of(res.out))
      if (line.find(c.what) != std::string::npos) row = line;
    // An ASSERT leaves the test here, so a missing table row is reported with the whole output and
    // not followed by two misleading failures on an empty string.
    ASSERT_NE(row, "") << res.out;
    EXPECT_NE(row.find(c.mend), std::string::npos) << row;
    // The table row goes to the judge whole, since it comes from standard output. The words
    // "correct the" can satisfy it in the first case, and "hgrvet-check " with its argument in the
    // second.
    EXPECT_NE(way_forward_in(row, p), "") << row;
  }
}

// The judge itself: a message without any way forward is told as such.
TEST(Refusals, AMessageWithoutAWayForwardIsFound) {
  // The program chosen matters to the expected results: --fill counts because convert's help lists
  // it, and hgrvet-check is reported as the command form of another program because p is convert.
  const Program& p = programs().at("convert");
  EXPECT_EQ(way_forward_in("the file is wrong", p), "");
  EXPECT_EQ(way_forward_in("something (see --help)", p), "");
  EXPECT_EQ(way_forward_in("try --fill 3", p), "option --fill");
  EXPECT_EQ(way_forward_in("name it tmax_c", p), "column tmax_c");
  EXPECT_EQ(way_forward_in("keep only the rows of 2019 in the CSV file", p), "file change \"keep only\"");
  EXPECT_EQ(way_forward_in("--frobnicate is not an option", p), "");
  EXPECT_EQ(way_forward_in("hgrvet-check d.txt names the fault", p), "command form of hgrvet-check");
  // The bare name hgrvet is not an entry of programs(), whose names all continue with a dash, so
  // mentioning it is no command form.
  EXPECT_EQ(way_forward_in("hgrvet says so", p), "");
}

}  // namespace
}  // namespace hgrvet::tools
