// Every refusal names a way forward: a table of the refusals the companion
// programs give, each run in-process on a small fixture that triggers it. A
// row holds the program, its files and arguments, the exit status and a
// piece of the first message line; every message must also pass
// names_a_way_forward: an option of that program (other than --help), a
// column name the weather reader takes, a change to a file, or the program's
// command form. To add a refusal, add a row.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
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

struct Program {
  const char* name;
  std::function<RunResult(const std::vector<std::string>&)> run;
  std::string help;
};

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

// The options a program's --help lists ("--fill", "-o"), --help and
// --version left out: they mend nothing.
std::set<std::string> options_of(const std::string& help) {
  std::set<std::string> out;
  static const std::regex option(R"((^|[\s\[,(|])(--[a-z][a-z0-9-]*|-[a-zA-Z])\b)");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
    out.insert((*it)[2]);
  out.erase("--help");
  out.erase("--version");
  return out;
}

// The column names the weather reader takes ("tmax_f", "rs_mj", ...).
std::set<std::string> column_names() {
  std::set<std::string> out;
  static const std::regex name(R"([a-z]+_[a-z0-9_]+|\bdate\b)");
  for (int q = 0; q < static_cast<int>(kit::Quantity::kCount); ++q) {
    const std::string names = kit::accepted_names(static_cast<kit::Quantity>(q));
    for (auto it = std::sregex_iterator(names.begin(), names.end(), name); it != std::sregex_iterator(); ++it)
      out.insert(it->str());
  }
  return out;
}

// The words of a change to a file, or to the files named: what to do.
const char* const kFileChanges[] = {"add the", "add it to", "correct the", "remove ", "keep only", "save it",
                                    "set the row's", "delete ", "replace ", "write the", "fill in", "name the column",
                                    "give the column", "run hgrvet again", "leave it out", "leave the file out",
                                    "name the other output files", "correct the name", "name the file in it",
                                    "name each output once"};

std::string way_forward_in(const std::string& message, const Program& p) {
  static const std::regex token(R"((--[a-z][a-z0-9-]*|-[a-zA-Z])\b)");
  const std::set<std::string> options = options_of(p.help);
  for (auto it = std::sregex_iterator(message.begin(), message.end(), token); it != std::sregex_iterator(); ++it)
    if (options.count(it->str())) return "option " + it->str();
  static const std::set<std::string> columns = column_names();
  for (const std::string& c : columns)
    if (std::regex_search(message, std::regex("\\b" + c + "\\b"))) return "column " + c;
  for (const char* w : kFileChanges)
    if (message.find(w) != std::string::npos) return std::string("file change \"") + w + "\"";
  if (message.find(std::string(p.name) + " ") != std::string::npos) return "command form";
  return {};
}

struct Refusal {
  const char* what;
  const char* program;
  std::map<std::string, std::string> files;  // written to the scratch folder
  std::vector<std::string> args;             // "{}" stands for the scratch folder
  int status;
  const char* mend;  // a piece of the first message line
};

// Rows of a weather CSV file: date,tmax_f,tmin_f for the days from..to of
// 2019 (day numbers), else none.
// With `references`, also the network's own etos_mm and etrs_mm, which the
// calibration fits to.
std::string temps(int from, int to, const char* header = "date,tmax_f,tmin_f", bool references = false) {
  std::string s = std::string(header) + (references ? ",etos_mm,etrs_mm\n" : "\n");
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int doy = 0;
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= kDays[m - 1]; ++d) {
      ++doy;
      if (doy < from || doy > to) continue;
      char row[64];
      std::snprintf(row, sizeof row, "2019-%02d-%02d,%d.0,%d.0", m, d, 60 + (doy * 7) % 11, 35 + (doy * 5) % 9);
      s += row;
      s += references ? ",3.10,4.20\n" : "\n";
    }
  return s;
}

const std::vector<std::string> kStation = {"--name", "TEST STATION", "--lat", "40:35:12", "--elev", "1500ft"};

std::vector<std::string> with_station(std::vector<std::string> a) {
  a.insert(a.end(), kStation.begin(), kStation.end());
  return a;
}

std::vector<Refusal> refusals() {
  const std::string coef = test::slurp(fs::path(HGRVET_SOURCE_DIR) / "examples" / "COEFHGRV.DAT");
  const std::string daily = test::slurp(fs::path(HGRVET_SOURCE_DIR) / "examples" / "daily.txt");
  auto rows = [](const std::string& text) { return text.substr(text.find('\n') + 1); };
  const std::string season = temps(91, 304);  // 1 April to 31 October
  const std::string ref = "date,tmax_f,tmin_f";
  const std::string ref_season = temps(91, 304, ref.c_str(), true);
  const std::string no_march = temps(1, 59, ref.c_str(), true) + rows(temps(91, 365, ref.c_str(), true));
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
      {"not a number", "convert",
       {{"w.csv", temps(1, 99) + "2019-04-10,abc,40.0\n" + rows(temps(101, 365))}},
       with_station({"{}/w.csv", "-o", "{}/D.DAT"}), 1, "add it to --missing"},
      // hgrvet-check
      {"no daily file named", "check", {}, {}, 2, "no daily input file named"},
      {"a daily file that is not there", "check", {}, {"{}/nothing.txt"}, 1, "no such daily input file"},
      {"a folder for the daily file", "check", {}, {"{}"}, 1, "is a folder"},
      {"two daily files", "check", {}, {"{}/a.txt", "{}/b.txt"}, 2, "one daily input file at a time"},
      {"--station without --coef", "check", {{"d.txt", daily}}, {"{}/d.txt", "--station", "1"}, 2,
       "--station needs --coef"},
      // hgrvet-summary
      {"no output file named", "summary", {}, {}, 2, "no output file named"},
      {"an output without daily lines", "summary", {{"o.txt", test::output_header("TEST STATION")}}, {"{}/o.txt"},
       1, "holds no daily line"},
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

TEST(Refusals, EachNamesAWayForward) {
  const fs::path dir = test::scratch();
  for (const Refusal& r : refusals()) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, text] : r.files) test::spit(dir / name, text);
    std::vector<std::string> args;
    for (std::string a : r.args) {
      if (const std::size_t p = a.find("{}"); p != std::string::npos) a.replace(p, 2, dir.string());
      args.push_back(a);
    }
    const Program& p = programs().at(r.program);
    const RunResult res = p.run(args);
    EXPECT_EQ(res.status, r.status) << r.what << ": " << res.err;
    const std::string first = test::lines_of(res.err).empty() ? std::string() : test::lines_of(res.err)[0];
    EXPECT_EQ(first.rfind(std::string(p.name) + ": ", 0), 0u) << r.what << ": " << res.err;
    EXPECT_NE(first.find(r.mend), std::string::npos) << r.what << ": " << first;
    // Every line of the refusal (the faults of a file are one line each),
    // but the tally after them.
    static const std::regex tally(R"(^[0-9,]+ problems?; .* was not written$)");
    for (const std::string& line : test::lines_of(res.err)) {
      const std::string text = line.substr(line.find(": ") + 2);
      if (std::regex_search(text, tally)) continue;
      EXPECT_NE(way_forward_in(text, p), "") << r.what << ": no way forward in: " << line;
    }
    // Nothing was written where a refusal stood.
    EXPECT_FALSE(fs::exists(dir / "D.DAT")) << r.what;
  }
}

// The judge itself: a message without any way forward is told as such.
TEST(Refusals, AMessageWithoutAWayForwardIsFound) {
  const Program& p = programs().at("convert");
  EXPECT_EQ(way_forward_in("the file is wrong", p), "");
  EXPECT_EQ(way_forward_in("something (see --help)", p), "");
  EXPECT_EQ(way_forward_in("try --fill 3", p), "option --fill");
  EXPECT_EQ(way_forward_in("name it tmax_c", p), "column tmax_c");
  EXPECT_EQ(way_forward_in("keep only the rows of 2019 in the CSV file", p), "file change \"keep only\"");
  EXPECT_EQ(way_forward_in("--frobnicate is not an option", p), "");
}

}  // namespace
}  // namespace hgrvet::tools
