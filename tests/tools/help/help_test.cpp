// Each program's --help against what the program does: the options its
// Options section lists are the ones its parser takes, and the ranges, limits
// and lists the text names are those its refusals give and its tables hold.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

#include "kit/weather/weather.h"
#include "tools/batch/batch.h"
#include "tools/calibrate/app.h"
#include "tools/calibrate/coef_range.h"
#include "tools/calibrate/html_report.h"
#include "tools/check/check.h"
#include "tools/convert/convert.h"
#include "tools/summary/summary.h"
#include "tools/support.h"

namespace hgrvet::tools {
namespace {

namespace fs = std::filesystem;
using kit::OptionDef;
using kit::RunResult;

struct Program {
  const char* name;
  std::function<RunResult(const std::vector<std::string>&)> run;
  std::string help;
  std::vector<OptionDef> options;
};

const std::map<std::string, Program>& programs() {
  static const std::map<std::string, Program> p = {
      {"calibrate",
       {"hgrvet-calibrate", [](const auto& a) { return calibrate::run(a); }, calibrate::help_text(),
        calibrate::options()}},
      {"check", {"hgrvet-check", [](const auto& a) { return check::run(a); }, check::help_text(), check::options()}},
      {"convert",
       {"hgrvet-convert", [](const auto& a) { return convert::run(a); }, convert::help_text(), convert::options()}},
      {"summary",
       {"hgrvet-summary", [](const auto& a) { return summary::run(a); }, summary::help_text(), summary::options()}},
      {"batch", {"hgrvet-batch", [](const auto& a) { return batch::run(a); }, batch::help_text(), batch::options()}},
  };
  return p;
}

// The entries of a help text's Options section: each line that starts, after
// two blanks, with an option ("  --fill N ...", "  -o, --output DAILY ..."),
// with the lines under it, as one line with single blanks.
std::map<std::string, std::string> entries_of(const std::string& help) {
  static const std::regex head("^  (-[a-z], )?--([a-z][a-z0-9-]*)");
  std::map<std::string, std::string> out;
  std::string name;
  for (const std::string& line : test::lines_of(help)) {
    std::smatch m;
    if (std::regex_search(line, m, head)) {
      name = m[2];
      if (m[1].matched) out[m[1].str().substr(0, 2)] = "";
    } else if (line.empty() || line[0] != ' ') {
      name.clear();
    }
    if (name.empty()) continue;
    std::string& text = out[name];
    const std::size_t from = line.find_first_not_of(' ');
    if (from != std::string::npos) text += (text.empty() ? "" : " ") + line.substr(from);
  }
  return out;
}

// A text without its blanks and line breaks: a list broken over lines
// compares whole.
std::string without_blanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\n') out += c;
  return out;
}

// The options of each program's Options section are exactly those its parser
// takes (its letters too), and --help and --version.
TEST(HelpTexts, ListTheOptionsTheParserTakes) {
  for (const auto& [key, p] : programs()) {
    std::set<std::string> listed, taken = {"help", "version"};
    for (const auto& [name, text] : entries_of(p.help)) listed.insert(name);
    for (const OptionDef& o : p.options) {
      taken.insert(o.name);
      if (o.letter != 0) taken.insert(std::string{'-', o.letter});
    }
    EXPECT_EQ(listed, taken) << p.name;
    // And the text is the one the program prints.
    EXPECT_EQ(p.run({"--help"}).out, p.help) << p.name;
  }
}

// A range the program refuses a value by ("give a whole number 0..7") is the
// range its help gives that option.
TEST(HelpTexts, NameTheRangesTheRefusalsGive) {
  const std::vector<std::string> station = {"--name", "TEST", "--lat", "40:35:12", "--elev", "1500ft"};
  auto with = [&](std::vector<std::string> a) {
    a.insert(a.end(), station.begin(), station.end());
    return a;
  };
  const struct {
    const char* program;
    std::vector<std::string> args;
    const char* option;
  } cases[] = {
      {"calibrate", with({"w.csv", "--export-daily", "D.DAT", "--fill", "8"}), "fill"},
      {"convert", with({"w.csv", "-o", "D.DAT", "--fill", "8"}), "fill"},
      {"calibrate", with({"w.csv", "--into", "C.DAT", "--station", "16"}), "station"},
      {"check", {"d.txt", "--coef", "C.DAT", "--station", "0"}, "station"},
      {"batch", {"m.csv", "--retries", "101"}, "retries"},
  };
  static const std::regex range("(-?[0-9]+)\\.\\.(-?[0-9]+)");
  for (const auto& c : cases) {
    const Program& p = programs().at(c.program);
    const RunResult r = p.run(c.args);
    EXPECT_EQ(r.status, 2) << c.program << " --" << c.option << ": " << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.err, m, range)) << r.err;
    const std::string text = entries_of(p.help)[c.option];
    const std::string dots = m[1].str() + ".." + m[2].str(), words = m[1].str() + " to " + m[2].str();
    EXPECT_TRUE(text.find(dots) != std::string::npos || text.find(words) != std::string::npos)
        << p.name << " --" << c.option << " refuses beyond " << dots << "; its help says: " << text;
  }
  // --min-days has no upper bound a person meets: the help names its least.
  const RunResult r = programs().at("calibrate").run(with({"w.csv", "--min-days", "-1"}));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.err, m, range)) << r.err;
  EXPECT_NE(entries_of(calibrate::help_text())["min-days"].find("at least " + m[1].str()), std::string::npos);
}

// The limits a reading is refused beyond are the ones the help names: a
// weather CSV's (hgrvet-convert) and a daily file's (hgrvet-check).
TEST(HelpTexts, NameTheLimitsOfAReading) {
  const fs::path dir = test::scratch();
  const struct {
    const char* program;
    const char* file;
    std::string text;
    const char* refused;  // what the refusal says before the range
    const char* help;     // what the help says before it
  } cases[] = {
      {"convert", "w.csv", "date,tmax_c,tmin_c\n2019-01-01,61,0\n", "is outside ", "a temperature outside "},
      {"convert", "w.csv", "date,tmax_c,tmin_c,precip_mm\n2019-01-01,10,0,2001\n", "is outside ",
       "precipitation outside "},
  };
  static const std::regex range("(-?[0-9]+)\\.\\.(-?[0-9]+)");
  for (const auto& c : cases) {
    test::spit(dir / c.file, c.text);
    const Program& p = programs().at(c.program);
    const RunResult r = p.run({(dir / c.file).string(), "--name", "T", "--lat", "40:35:12", "--elev", "1500ft", "-o",
                               (dir / "D.DAT").string()});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::size_t at = r.err.find(c.refused);
    ASSERT_NE(at, std::string::npos) << r.err;
    std::smatch m;
    const std::string tail = r.err.substr(at + std::string(c.refused).size());
    ASSERT_TRUE(std::regex_search(tail, m, range)) << tail;
    const std::string said = std::string(c.help) + m[1].str() + ".." + m[2].str();
    EXPECT_NE(without_blanks(p.help).find(without_blanks(said)), std::string::npos) << said;
  }
  // A daily file's maximum of 141.3 F: hgrvet-check names the range, and so
  // does its help.
  std::string daily = test::slurp(fs::path(HGRVET_SOURCE_DIR) / "examples" / "daily.txt");
  const std::size_t first = daily.find(" 41.3 ");
  ASSERT_NE(first, std::string::npos);
  daily.replace(first, 6, " 141.3 ");
  test::spit(dir / "d.txt", daily);
  const RunResult r = check::run({(dir / "d.txt").string()});
  static const std::regex words("F is outside (-?[0-9]+) to (-?[0-9]+) F");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, words)) << r.out;
  EXPECT_NE(without_blanks(check::help_text()).find(without_blanks("temperatures outside " + m[1].str() + " to " +
                                                                   m[2].str() + " F")),
            std::string::npos)
      << m[0];
}

// The default --missing list the help names is the one the reader takes.
TEST(HelpTexts, NameTheDefaultMissingList) {
  std::string list;
  for (const std::string& t : kit::WeatherOptions{}.missing) list += (list.empty() ? "" : ",") + t;
  ASSERT_FALSE(list.empty());
  for (const char* key : {"calibrate", "convert"}) {
    const std::string text = entries_of(programs().at(key).help)["missing"];
    EXPECT_NE(without_blanks(text).find("(default" + list), std::string::npos) << key << ": " << text;
  }
}

// hgrvet-calibrate's ranges of a fitted coefficient and of the report's
// charts are the tables' numbers.
TEST(HelpTexts, CalibrateNamesItsTables) {
  const std::string help = calibrate::help_text();
  auto number_after = [&](const std::string& text, const std::string& words, int skip) {
    const std::size_t at = text.find(words);
    EXPECT_NE(at, std::string::npos) << words;
    std::string rest = at == std::string::npos ? std::string() : text.substr(at + words.size());
    static const std::regex num("-?[0-9]+(\\.[0-9]+)?");
    std::smatch m;
    for (int k = 0; std::regex_search(rest, m, num); ++k) {
      if (k == skip) return std::stod(m.str());
      rest = m.suffix();
    }
    ADD_FAILURE() << "no number after " << words;
    return 0.0;
  };
  const std::string report = entries_of(help)["report"];
  using namespace calibrate::report_ranges;
  const struct {
    const char* words;
    Input input;
  } ranges[] = {{"wind at 2 m ", Wind}, {"RHmin ", RhMin}, {"Rs/Rso ", RsRso}, {"tmax ", Tmax}, {"tmin ", Tmin}};
  for (const auto& c : ranges) {
    EXPECT_EQ(number_after(report, c.words, 0), kRanges[c.input].lo) << c.words;
    EXPECT_EQ(number_after(report, c.words, 1), kRanges[c.input].hi) << c.words;
  }
  const std::string implausible = entries_of(help)["accept-implausible"];
  for (int k = 0; k < 2; ++k) {
    const std::string words = "coefficient outside ";
    EXPECT_EQ(number_after(implausible, words, 2 * k), calibrate::kPlausibleCoefficient[k][0]);
    EXPECT_EQ(number_after(implausible, words, 2 * k + 1), calibrate::kPlausibleCoefficient[k][1]);
  }
}

}  // namespace
}  // namespace hgrvet::tools
