// Each program's --help against what the program does: the options its
// Options section lists are the ones its parser takes, and the ranges, limits
// and lists the text names are those its refusals give and its tables hold.
#include <gtest/gtest.h>

#include <functional>
#include <cctype>
#include <optional>
#include <set>

#include "kit/hgrvet/station.h"
#include "kit/base/units.h"
#include "kit/weather/asce.h"
#include "kit/weather/csv.h"
#include "kit/weather/plausibility.h"
#include "kit/weather/weather.h"
#include "runtime/platform_text.h"
#include "tools/batch/batch.h"
#include "tools/calibrate/app.h"
#include "tools/calibrate/coef_range.h"
#include "tools/calibrate/html_report.h"
#include "tools/calibrate/qc.h"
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

// The number a pattern captures in a text: the pattern's characters are
// taken literally but for "#", the number captured, and "~", a number passed
// over (each digits with a minus sign before them, and dots or commas
// between them, as in -9, 1.10 or 12,000); "^" and "$" at its ends hold
// it to the text's; "|" parts it into alternatives, the first found given.
std::optional<std::string> number_in(const std::string& text, const std::string& patterns) {
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  std::size_t from = 0;
  while (from <= patterns.size()) {
    const std::size_t bar = std::min(patterns.find('|', from), patterns.size());
    std::string p = patterns.substr(from, bar - from);
    from = bar + 1;
    const bool at_start = !p.empty() && p.front() == '^';
    if (at_start) p.erase(0, 1);
    const bool at_end = !p.empty() && p.back() == '$';
    if (at_end) p.pop_back();
    for (std::size_t start = 0; start <= text.size(); ++start) {
      if (at_start && start > 0) break;
      std::size_t t = start;
      std::string captured;
      bool matched = true;
      for (const char c : p) {
        if (c == '#' || c == '~') {
          const std::size_t first = t;
          if (t + 1 < text.size() && text[t] == '-' && digit(text[t + 1])) ++t;
          while (t < text.size() && (digit(text[t]) || ((text[t] == '.' || text[t] == ',') && t > first &&
                                                        t + 1 < text.size() && digit(text[t + 1]))))
            ++t;
          if (t == first || !digit(text[t - 1])) {
            matched = false;
            break;
          }
          if (c == '#') captured = text.substr(first, t - first);
        } else if (t < text.size() && text[t] == c) {
          ++t;
        } else {
          matched = false;
          break;
        }
      }
      if (matched && (!at_end || t == text.size())) return captured;
    }
  }
  return std::nullopt;
}

// The first "A..B" (or "A to B" with sep " to ") of a text, A and B
// numbers: the range a refusal or a help names.
struct Range {
  std::string low, high;
};
std::optional<Range> first_range(const std::string& text, const std::string& sep = "..") {
  const std::optional<std::string> low = number_in(text, "#" + sep + "~"), high = number_in(text, "~" + sep + "#");
  if (!low || !high) return std::nullopt;
  return Range{*low, *high};
}

// A help text with each line break and the indentation after it as one blank,
// so that a phrase broken over two lines compares whole.
std::string joined_lines(const std::string& text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\n') {
      out += text[k];
      continue;
    }
    while (k + 1 < text.size() && text[k + 1] == ' ') ++k;
    out += ' ';
  }
  return out;
}

// The entries of a help text's Options section: each line that starts, after
// two blanks, with an option ("  --fill N ...", "  -o, --output DAILY ..."),
// with the lines under it, as one line with single blanks.
std::map<std::string, std::string> entries_of(const std::string& help) {
  // "  -x, --name" or "  --name": the letter (or empty) and the name (or empty).
  auto head = [](const std::string& line, std::string* letter) {
    letter->clear();
    std::size_t k = 2;
    if (line.compare(0, 2, "  ") != 0) return std::string();
    if (line.size() > 6 && line[2] == '-' && std::islower(static_cast<unsigned char>(line[3])) &&
        line.compare(4, 2, ", ") == 0) {
      *letter = line.substr(2, 2);
      k = 6;
    }
    if (line.compare(k, 2, "--") != 0 || k + 2 >= line.size() || !std::islower(static_cast<unsigned char>(line[k + 2])))
      return std::string();
    std::size_t end = k + 2;
    while (end < line.size() && (std::islower(static_cast<unsigned char>(line[end])) ||
                                 std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == '-'))
      ++end;
    return line.substr(k + 2, end - k - 2);
  };
  std::map<std::string, std::string> out;
  std::string name;
  for (const std::string& line : test::lines_of(help)) {
    std::string letter;
    if (const std::string found = head(line, &letter); !found.empty()) {
      name = found;
      if (!letter.empty()) out[letter] = "";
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
    // And the text is the one the program prints (in cmd's syntax on Windows).
    EXPECT_EQ(p.run({"--help"}).out, platform::kWindowsConventions ? platform::cmd_syntax(p.help) : p.help) << p.name;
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
  for (const auto& c : cases) {
    const Program& p = programs().at(c.program);
    const RunResult r = p.run(c.args);
    EXPECT_EQ(r.status, 2) << c.program << " --" << c.option << ": " << r.err;
    const std::optional<Range> m = first_range(r.err);
    ASSERT_TRUE(m) << r.err;
    const std::string text = entries_of(p.help)[c.option];
    const std::string dots = m->low + ".." + m->high, words = m->low + " to " + m->high;
    EXPECT_TRUE(text.find(dots) != std::string::npos || text.find(words) != std::string::npos)
        << p.name << " --" << c.option << " refuses beyond " << dots << "; its help says: " << text;
  }
  // --min-days has no upper bound a person meets: the help names its least.
  const RunResult r = programs().at("calibrate").run(with({"w.csv", "--min-days", "-1"}));
  const std::optional<Range> m = first_range(r.err);
  ASSERT_TRUE(m) << r.err;
  EXPECT_NE(entries_of(calibrate::help_text())["min-days"].find("at least " + m->low), std::string::npos);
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
  for (const auto& c : cases) {
    test::spit(dir / c.file, c.text);
    const Program& p = programs().at(c.program);
    const RunResult r = p.run({(dir / c.file).string(), "--name", "T", "--lat", "40:35:12", "--elev", "1500ft", "-o",
                               (dir / "D.DAT").string()});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::size_t at = r.err.find(c.refused);
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::string tail = r.err.substr(at + std::string(c.refused).size());
    const std::optional<Range> m = first_range(tail);
    ASSERT_TRUE(m) << tail;
    const std::string said = std::string(c.help) + m->low + ".." + m->high;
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
  const std::size_t said = r.out.find("F is outside ");
  ASSERT_NE(said, std::string::npos) << r.out;
  const std::optional<Range> m = first_range(r.out.substr(said), " to ");
  ASSERT_TRUE(m) << r.out;
  const std::string limits = m->low + " to " + m->high + " F";
  EXPECT_NE(r.out.find("F is outside " + limits), std::string::npos) << r.out;
  EXPECT_NE(without_blanks(check::help_text()).find(without_blanks("temperatures outside " + limits)),
            std::string::npos)
      << limits;
}

// The bounds of the plausibility checks the help texts name are the ones the
// checks apply: a station whose every day of 2019 lies just beyond the bound
// the help names gets the finding, one just inside gets none, and where the
// finding names the bound it names the help's number. `beyond` and `inside`
// are the value each fixture gives the quantity, worked out by hand.
TEST(HelpTexts, NameThePlausibilityBounds) {
  enum Side { Below, Above };
  struct Case {
    std::vector<const char*> programs;  // whose help names the bound
    const char* help;                   // the help's words, the bound at "#" (number_in)
    const char* finding;                // the finding's words, the bound at "#"; "" none
    const char* column;                 // the column the finding names
    const char* header;                 // after "date,"
    const char* beyond_row;             // every day's cells; {rs} stands for ratio x Rso
    const char* inside_row;
    double beyond, inside;              // the quantity of each, against the bound
    Side side;                          // the side of the bound a finding lies on
  } const cases[] = {
      // The warmest month's mean maximum, read from an F column.
      {{"calibrate", "convert", "check"}, "mean maximum is below # F|mean maximum below # F", "below # F", "tmax_f",
       "tmax_f,tmin_f,etos_mm,etrs_mm", "49.8,30,3,4", "50.2,30,3,4", 49.8, 50.2, Below},
      // The reader holds an F column's month to 55 C, which is 131 F, one
      // degree beyond the 130 F the help and the finding name: the fixtures
      // straddle both.
      {{"calibrate", "convert"}, "below ~ F or above # F", "above # F", "tmax_f",
       "tmax_f,tmin_f,etos_mm,etrs_mm", "131.2,60,3,4", "129.8,60,3,4", 131.2, 129.8, Above},
      // The mean Rs/Rso of a month.
      {{"calibrate"}, "Rs/Rso is below #", "outside # to", "rs_mj", "tmax_c,tmin_c,tdew_c,rs_mj,wind_ms",
       "25,12,8,{0.29},2", "25,12,8,{0.31},2", 0.29, 0.31, Below},
      {{"calibrate"}, "Rs/Rso is below ~ or above #", "outside ~ to #", "rs_mj",
       "tmax_c,tmin_c,tdew_c,rs_mj,wind_ms", "25,12,8,{1.11},2", "25,12,8,{1.09},2", 1.11, 1.09, Above},
      // Relative humidity in percent that never exceeds the bound.
      {{"calibrate"}, "humidity never above # %", "never exceeds # %", "rhmax_pct",
       "tmax_c,tmin_c,rhmax_pct,rhmin_pct,rs_mj,wind_ms", "20,10,1.4,0.4,15,2", "20,10,1.6,0.4,15,2", 1.4, 1.6,
       Below},
      // A dew point under tdew_f: no month's mean above the bound ((31.8 -
      // 32) / 1.8 = -0.11 C found, (32.2 - 32) / 1.8 = 0.11 C not; both
      // 20.1 C below the minimum) ...
      {{"calibrate"}, "dew points of no month above # C", "reaches ~ F (# C)", "tdew_f",
       "tmax_c,tmin_c,tdew_f,rs_mj,wind_ms", "30,20,31.8,15,2", "30,20.22,32.2,15,2", -0.11, 0.11, Below},
      // ... and a month's mean that far below its minimum: 20 - (-0.11) =
      // 20.11 C found, 19.7 - (-0.11) = 19.81 C not.
      {{"calibrate"}, "and of one # C below its minimum", "", "tdew_f", "tmax_c,tmin_c,tdew_f,rs_mj,wind_ms",
       "30,20,31.8,15,2", "30,19.7,31.8,15,2", 20.11, 19.81, Above},
  };
  kit::Station st;
  st.latitude_deg = 40;
  st.elevation_m = 100;
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The findings of the column over a year of the row; {R} in it is R x Rso of the day.
  auto findings = [&](const Case& c, const std::string& row) {
    std::string csv = std::string("date,") + c.header + "\n";
    kit::AsceDay a;
    a.elevation_m = st.elevation_m;
    a.latitude_rad = kit::degrees_to_radians(st.latitude_deg);
    for (int m = 1, doy = 1; m <= 12; ++m)
      for (int d = 1; d <= kDays[m - 1]; ++d, ++doy) {
        std::string cells = row;
        if (const std::size_t open = cells.find('{'); open != std::string::npos) {
          const std::size_t close = cells.find('}', open);
          a.doy = doy;
          const double ratio = std::stod(cells.substr(open + 1, close - open - 1));
          cells.replace(open, close - open + 1, kit::fixed_text(ratio * kit::asce_place_terms(a).rso, 4));
        }
        char date[40];
        std::snprintf(date, sizeof date, "2019-%02d-%02d,", m, d);
        csv += date + cells + "\n";
      }
    const kit::CsvTable t = kit::parse_csv(csv, "w.csv");
    const kit::Columns cols = kit::map_columns(t);
    const kit::WeatherSeries s = kit::read_weather(t, cols);
    std::string found;
    for (const kit::Implausible& x : kit::implausible_columns(s, cols, st))
      if (x.place.find(std::string(": ") + c.column) != std::string::npos) found += x.what + "\n";
    return found;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.help);
    std::optional<double> bound;
    for (const char* key : c.programs) {
      const std::optional<std::string> m = number_in(joined_lines(programs().at(key).help), c.help);
      ASSERT_TRUE(m) << key;
      const double said = std::stod(*m);
      if (bound) {
        EXPECT_EQ(said, *bound) << key << " names another bound";
      }
      bound = said;
    }
    ASSERT_TRUE(bound);
    // The fixtures straddle the help's bound, the finding on the side it names.
    EXPECT_TRUE(c.side == Below ? c.beyond < *bound && *bound < c.inside : c.beyond > *bound && *bound > c.inside);
    const std::string found = findings(c, c.beyond_row);
    ASSERT_FALSE(found.empty()) << "no finding just beyond " << *bound;
    EXPECT_EQ(findings(c, c.inside_row), "") << "a finding just inside " << *bound;
    if (*c.finding == '\0') continue;
    const std::optional<std::string> m = number_in(found, c.finding);
    ASSERT_TRUE(m) << found;
    EXPECT_EQ(std::stod(*m), *bound) << found;
  }
  // A year's ETos: 1.09 mm a day (397.85 mm) and 8.25 (3,011.25 mm) are
  // found, 1.1 (401.5 mm) and 8.2 (2,993 mm) not; the finding's range is the
  // help's.
  const std::string text = joined_lines(programs().at("calibrate").help);
  const std::optional<std::string> help_low = number_in(text, "ETos is outside # to ~ mm");
  const std::optional<std::string> help_high = number_in(text, "ETos is outside ~ to # mm");
  ASSERT_TRUE(help_low && help_high);
  std::string csv = "date,tmax_c,tmin_c,etos_mm,etrs_mm\n";
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= kDays[m - 1]; ++d) {
      char row[64];
      std::snprintf(row, sizeof row, "2019-%02d-%02d,20,10,3,4\n", m, d);
      csv += row;
    }
  const kit::CsvTable t = kit::parse_csv(csv, "w.csv");
  const kit::Columns cols = kit::map_columns(t);
  const kit::WeatherSeries s = kit::read_weather(t, cols);
  for (const double mm : {1.09, 8.25}) {
    const std::vector<kit::Implausible> found = kit::implausible_years(s, cols, std::vector<double>(365, mm));
    ASSERT_EQ(found.size(), 1u) << mm;
    const std::optional<std::string> low = number_in(found[0].what, "outside # to ~ mm");
    const std::optional<std::string> high = number_in(found[0].what, "outside ~ to # mm");
    ASSERT_TRUE(low && high) << found[0].what;
    EXPECT_EQ(*low, *help_low);
    EXPECT_EQ(*high, *help_high);
  }
  for (const double mm : {1.1, 8.2}) {
    EXPECT_TRUE(kit::implausible_years(s, cols, std::vector<double>(365, mm)).empty()) << mm;
  }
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
    // Each number in turn: a minus sign, digits, and a decimal part.
    const auto digit = [&](std::size_t k) { return k < rest.size() && std::isdigit(static_cast<unsigned char>(rest[k])); };
    for (std::size_t k = 0, n = 0; k < rest.size(); ++k) {
      const std::size_t from = k;
      if (rest[k] == '-' && digit(k + 1)) ++k;
      if (!digit(k)) continue;
      while (digit(k)) ++k;
      if (k < rest.size() && rest[k] == '.' && digit(k + 1))
        for (++k; digit(k);) ++k;
      if (n++ == static_cast<std::size_t>(skip)) return std::stod(rest.substr(from, k - from));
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
  // The quality-control rules the report and the --qc-report name hold the
  // limits the help names.
  using calibrate::Action;
  using calibrate::Check;
  std::string joined = help;
  for (char& c : joined)
    if (c == '\n') c = ' ';
  const struct {
    Check check;
    Action action;
    const char* rule;  // the rule's words, the limit at "#" (number_in)
    const char* help;  // the help's
  } rules[] = {
      {Check::RhAbove100, Action::Dropped, "^RH > # %$", "RH above # %"},
      {Check::RhAbove100, Action::Corrected, "RH <= # %", "humidity above 100 % up to # %"},
      {Check::RsAboveRso, Action::Dropped, "^Rs/Rso > # x", "Dropped: Rs above # x"},
      {Check::RsReadsHigh, Action::Corrected, "envelope > #:", "clearest days) is above #:"},
  };
  for (const auto& r : rules) {
    const std::string rule = calibrate::check_rule(r.check, r.action);
    const std::optional<std::string> in_rule = number_in(rule, r.rule);
    const std::optional<std::string> in_help = number_in(joined, r.help);
    ASSERT_TRUE(in_rule) << rule;
    ASSERT_TRUE(in_help) << r.help;
    EXPECT_EQ(std::stod(*in_rule), std::stod(*in_help)) << rule;
  }
}

}  // namespace
}  // namespace hgrvet::tools
