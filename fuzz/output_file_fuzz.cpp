// Arbitrary bytes as an hgrvet output file handed to hgrvet-summary: read by
// hgrvet::kit::read_output_file over a kit::LineFile, then, when it holds
// days, made into the summary's three texts (hgrvet::tools::summary::table,
// daily_csv and chart_svg, in inches and in mm). Every input ends in days
// that pass the reader's own checks (one per line from line 3 on, each line
// 37 characters, its fields what they were read from: the integers within
// their field widths, ETos and ETrs within F7.3, the precipitation within
// F6.2) or in a Failure naming a place inside the file; read as a whole
// output (kit::read_whole_output) the same days form whole years or a Failure
// names a place inside the file; the same bytes read twice give the same
// outcome and the same texts, every one of them UTF-8; the allocations stay
// within the bound of kit_support.h.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/kit_support.h"
#include "kit/hgrvet/output_file.h"
#include "kit/hgrvet/records.h"
#include "runtime/platform_process.h"
#include "runtime/platform_text.h"
#include "tools/summary/summary.h"

namespace kit = hgrvet::kit;
namespace summary = hgrvet::tools::summary;
namespace fz = hgrvet::fuzz;

namespace {

constexpr const char* kFile = "out.txt";

// The largest magnitude a field of w characters can print: w digits less the
// sign and the point.
constexpr std::int64_t largest(int digits) {
  std::int64_t v = 1;
  for (int i = 0; i < digits; ++i) v *= 10;
  return v - 1;
}

void check_days(const kit::OutputFile& f, const kit::LineFile& lines) {
  // The name: line 1's A28, trailing blanks trimmed, in UTF-8.
  std::string_view field = lines.record(1).substr(0, 28);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  fz::expect(f.name == hgrvet::platform::text_utf8(field, 28), "the station name is not A28 trimmed in UTF-8");
  fz::expect(hgrvet::platform::is_utf8(f.name), "the station name is not UTF-8");
  for (std::size_t i = 0; i < f.days.size(); ++i) {
    const kit::OutputLine& d = f.days[i];
    const std::string where = "day " + std::to_string(i + 1) + " (line " + std::to_string(d.line) + ")";
    fz::expect(d.line == static_cast<int>(i) + 3 && d.line <= lines.lines(), where + ": not its line");
    fz::expect(lines.record(d.line).size() == 37, where + ": not a line of 37 characters");
    fz::expect(d.year >= -999 && d.year <= 9999, where + ": year wider than I4");
    fz::expect(d.doy >= -9999 && d.doy <= 99999, where + ": day of the year wider than I5");
    fz::expect(d.month >= -999 && d.month <= 9999 && d.day >= -999 && d.day <= 9999, where + ": wider than I4");
    fz::expect(d.eto_th >= -largest(5) && d.eto_th <= largest(6), where + ": ETos wider than F7.3");
    fz::expect(d.etr_th >= -largest(5) && d.etr_th <= largest(6), where + ": ETrs wider than F7.3");
    fz::expect(d.pcp_hu >= -largest(4) && d.pcp_hu <= largest(5), where + ": precipitation wider than F6.2");
  }
  fz::expect(static_cast<int>(f.days.size()) == lines.lines() - 2, "a daily line is not a day");
}

// A whole output: the days read as read_output_file reads them, the first
// day 1, each later one the day after the one before (the next day of its
// year, or day 1 of the next year after the last day of a year), the last the
// end of a year.
void check_whole(const kit::OutputFile& w, const kit::OutputFile& f) {
  fz::expect(w.days.size() == f.days.size(), "a whole output holds other days");
  fz::expect(w.days.front().doy == 1, "a whole output does not start with day 1");
  // hgrvet's years: 366 days for every year from 0 down and every later one divisible by 4.
  auto ends_year = [](const kit::OutputLine& d) { return d.doy == (d.year <= 0 || d.year % 4 == 0 ? 366 : 365); };
  for (std::size_t i = 1; i < w.days.size(); ++i) {
    const kit::OutputLine &p = w.days[i - 1], &d = w.days[i];
    const bool next = (d.year == p.year && d.doy == p.doy + 1) || (d.year == p.year + 1 && d.doy == 1 && ends_year(p));
    fz::expect(next, "line " + std::to_string(d.line) + " of a whole output does not follow the line before");
  }
  fz::expect(ends_year(w.days.back()), "a whole output ends inside a year");
}

std::string read_once(std::string_view text, bool metered) {
  try {
    std::optional<kit::LineFile> lines;
    kit::OutputFile f;
    std::string texts, summary_texts;
    auto read = [&] {
      lines.emplace(std::string(text));
      f = kit::read_output_file(*lines, kFile);
      if (f.days.empty()) return;  // the summary refuses a file without days
      // Read as a whole output, it is one or a Failure inside the file.
      try {
        check_whole(kit::read_whole_output(*lines, kFile, "mend"), f);
        texts += "whole\n";
      } catch (const kit::Failure& w) {
        texts += fz::fault_outcome(w, text, kFile, {kit::kBadData}) + "\n";
      }
      for (bool mm : {false, true})
        summary_texts += summary::table(f, kFile, mm) + summary::daily_csv(f, mm) + summary::chart_svg(f, mm);
      texts += summary_texts;
    };
    if (metered)
      fz::within_memory_bound("the output-file reader and the summary", text.size(), read);
    else
      read();
    check_days(f, *lines);
    fz::expect(hgrvet::platform::is_utf8(summary_texts), "a table, CSV series or chart that is not UTF-8");
    std::string o = f.name + "\n";
    for (const kit::OutputLine& d : f.days)
      o += std::to_string(d.line) + " " + std::to_string(d.year) + " " + std::to_string(d.doy) + " " +
           std::to_string(d.month) + " " + std::to_string(d.day) + " " + std::to_string(d.eto_th) + " " +
           std::to_string(d.etr_th) + " " + std::to_string(d.pcp_hu) + "\n";
    return o + texts;
  } catch (const kit::Failure& f) {
    return fz::fault_outcome(f, text, kFile, {kit::kBadData});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fz::each_input(data, size, read_once);
}
