/*
 * Builds the two HTML pages of --report, one for a single output and one across stations, and
 * returns each as a string for the caller to deliver. Table cells are written from the integer
 * sums by et_text() and precip_text(), the same functions the text table uses, while the charts
 * get floating-point copies from value(). In both functions the tables and chart series are filled
 * first and then added to the page in reading order, and finish() gives the text. The page for one
 * output takes its rows from table_rows(), so its grouping into months and years is that of the
 * text table.
 */
#include "tools/summary/html_report.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>

#include "kit/base/text_out.h"
#include "kit/output/file_names.h"
#include "kit/report/html.h"

namespace hgrvet::tools::summary {

namespace {

// The first two are also the colours of ETos and ETrs in the SVG chart, so a change here alone
// would make the two disagree. The page across stations takes them in turn and starts again after
// the twelfth, so a thirteenth output shares the first one's colour.
const char* const kColours[] = {"#1d6b2e", "#b0641c", "#1f4e9c", "#9c1f4e", "#6b5a1d", "#1d6b6b",
                                "#5a1d9c", "#9c8a1f", "#3a3a3a", "#c0392b", "#16a085", "#7f8c8d"};

// A total as a number for a chart, in the table's unit.
double value(std::int64_t units, int decimals, bool mm) {
  // The integer is divided by ten once per decimal and only then converted: 1234 with 3 decimals
  // gives 1.234, or 31.3436 in mm. The result can carry a binary rounding error, which a plotted
  // point can bear but a printed total should not; the tables do not use it.
  double v = static_cast<double>(units);
  for (int k = 0; k < decimals; ++k) v /= 10;
  return mm ? v * 25.4 : v;
}

// What the totals of a page are, in its unit.
const char* totals_text(bool mm) {
  return mm ? "mm: the sums of the printed values times 25.4" : "inches: the sums of the printed values";
}

// Used both for the page itself and for its Program fact, so the two name the same version.
std::string generator() { return kit::version_text("hgrvet-summary"); }

}  // namespace

// The output must hold at least one day, since the period is read from its first and last lines
// without a test.
std::string output_report(const OutputFile& f, const std::string& file, bool mm) {
  const char* unit = mm ? "mm" : "in";
  kit::html::Page p("Reference ET of " + f.name, generator());
  // These are references into f.days, in file order, so they give the true period only when the
  // days are in calendar order.
  const OutputLine& a = f.days.front();
  const OutputLine& z = f.days.back();
  p.heading(2, "The output", "output");
  p.facts({{"Station", f.name},
           {"Output file", file},
           {"Period", fmt("%04d-%02d-%02d to %04d-%02d-%02d (%zu days)", a.year, a.month, a.day, z.year, z.month,
                          z.day, f.days.size())},
           {"Totals", totals_text(mm)},
           {"Program", generator()}});
  // The rows arrive as each year's months, then that year's "Year" row, and at the end an "All"
  // row with an empty label when there is more than one year. The loops below tell the kinds apart
  // by these texts.
  const std::vector<TableRow> rows = table_rows(f);
  kit::html::LineChart months, years;
  months.title = fmt("%s: monthly ETos and ETrs totals, %s", f.name.c_str(), unit);
  months.y_label = unit;
  // The series start with empty values, and the loop below fills them by position: 0 is ETos, 1 is
  // ETrs and, for the years, 2 is precipitation. Their order must not change without the indices.
  months.series = {{"ETos", kColours[0], {}, false, true}, {"ETrs", kColours[1], {}, false, true}};
  years.title = fmt("%s: annual ETos, ETrs and precipitation, %s", f.name.c_str(), unit);
  years.y_label = unit;
  years.series = {{"ETos", kColours[0], {}, false, true},
                  {"ETrs", kColours[1], {}, false, true},
                  {"Precipitation", kColours[2], {}, true, true}};
  kit::html::Table t{"months", fmt("Monthly and annual totals, %s", unit),
                     {"Year", "Month", "Days", std::string("ETos_") + unit, std::string("ETrs_") + unit,
                      std::string("Precip_") + unit},
                     {}};
  kit::html::Table annual{"years", fmt("Annual totals, %s", unit),
                          {"Year", "Days", std::string("ETos_") + unit, std::string("ETrs_") + unit,
                           std::string("Precip_") + unit},
                          {}};
  // The months are counted in a pass of their own because the label of the very first month
  // already depends on how many there are in all. Three full years give 40 rows, of which 3 are
  // "Year" and 1 is "All", so the count is 36 and only the Januaries are labelled.
  std::size_t month_count = 0;
  for (const TableRow& r : rows) month_count += r.label != "Year" && r.year != "All";
  for (const TableRow& r : rows) {
    const Totals& x = r.totals;
    // The table takes every kind of row, the totals included, while the charts below take only
    // those that belong on their axis. The "All" row enters neither chart, where it would dwarf
    // the rest.
    t.rows.push_back({r.year, r.label, std::to_string(x.days), et_text(x.etos_th, mm), et_text(x.etrs_th, mm),
                      precip_text(x.precip_hu, mm)});
    if (r.label == "Year") {
      annual.rows.push_back({r.year, std::to_string(x.days), et_text(x.etos_th, mm), et_text(x.etrs_th, mm),
                             precip_text(x.precip_hu, mm)});
      years.x_labels.push_back(r.year);
      // ET is counted in thousandths of an inch and precipitation in hundredths, hence 3 decimals
      // for the first two and 2 for the third.
      years.series[0].values.push_back(value(x.etos_th, 3, mm));
      years.series[1].values.push_back(value(x.etrs_th, 3, mm));
      years.series[2].values.push_back(value(x.precip_hu, 2, mm));
    } else if (r.year != "All") {
      // Each month by name and January by its year; past two years the years alone.
      months.x_labels.push_back(r.label == "Jan" ? r.year : month_count <= 24 ? r.label : "");
      months.series[0].values.push_back(value(x.etos_th, 3, mm));
      months.series[1].values.push_back(value(x.etrs_th, 3, mm));
    }
  }
  // Both descriptions wait until the loop is done, because the number of years is taken from the
  // finished annual table.
  months.description = fmt("%zu months; the numbers are in the table of monthly totals below.", month_count);
  years.description = fmt("%zu years; the numbers are in the table of annual totals below.", annual.rows.size());
  p.heading(2, "Charts", "charts");
  p.figure(kit::html::line_chart(months), months.title + ". " + months.description);
  p.figure(kit::html::line_chart(years), years.title + ". " + years.description);
  p.heading(2, "Totals", "totals");
  p.table(annual);
  p.table(t);
  return p.finish();
}

// The rows carry finished totals per output and year. The number of outputs is passed in by the
// caller and shown as given, while the chart's description counts the distinct output names found
// in the rows.
std::string stations_report(const std::vector<StationYear>& rows, bool mm, std::size_t outputs) {
  const char* unit = mm ? "mm" : "in";
  kit::html::Page p("Reference ET across stations", generator());
  p.heading(2, "The outputs", "outputs");
  p.facts({{"Output files", std::to_string(outputs)},
           {"Station-years", std::to_string(rows.size())},
           {"Totals", totals_text(mm)},
           {"Program", generator()}});
  // The chart: annual ETos, one series per output file, over every year met.
  std::vector<std::string> order;
  // The inner map goes from year to annual ETos. A map sorts its keys by name, so the order in
  // which outputs were first met is kept apart in the vector and decides the order of the series
  // and their colours.
  std::map<std::string, std::map<int, double>> by_output;
  std::map<std::string, std::string> station_of;
  int first = 0, last = 0;
  for (const StationYear& r : rows) {
    // This test has to come before the next line, whose use of [] creates the entry; after it, no
    // output would ever look new.
    if (!by_output.count(r.output)) order.push_back(r.output);
    by_output[r.output][r.year] = value(r.totals.etos_th, 3, mm);
    station_of[r.output] = r.station;
    // Zero means that no year has been met yet, so the first row sets the start and later rows can
    // only lower it.
    first = first == 0 ? r.year : std::min(first, r.year);
    last = std::max(last, r.year);
  }
  kit::html::LineChart c;
  c.title = fmt("Annual ETos per station, %s", unit);
  c.y_label = unit;
  const int span = last - first + 1;
  // Up to 30 years each is labelled. Beyond that one in span / 15 + 1 is: 45 years give a step of
  // 4 and 12 labels. The others get an empty text, not nothing, so that labels and values stay
  // matched by position.
  for (int y = first; y <= last && span > 0; ++y)
    c.x_labels.push_back(span <= 30 || (y - first) % (span / 15 + 1) == 0 ? std::to_string(y) : std::string());
  for (std::size_t k = 0; k < order.size(); ++k) {
    // The file's name as well: outputs of one weather file carry one station name.
    kit::html::Series s{kit::name_of(kit::as_path(order[k]).filename()) + ": " + station_of[order[k]], kColours[k % std::size(kColours)], {}, false,
                        true};
    for (int y = first; y <= last && span > 0; ++y) {
      // The lookup uses find() so that a year this output lacks is noticed and not added to its
      // map as 0.
      const auto it = by_output[order[k]].find(y);
      // A year without a total becomes NaN, which keeps the later years in their places; a 0 would
      // state a year without any ET.
      s.values.push_back(it == by_output[order[k]].end() ? std::numeric_limits<double>::quiet_NaN() : it->second);
    }
    c.series.push_back(s);
  }
  c.description = fmt("%zu output files over %d to %d; the numbers are in the table below.", order.size(), first, last);
  p.heading(2, "Chart", "chart");
  p.figure(kit::html::line_chart(c), c.title + ". " + c.description);
  p.heading(2, "One row per station-year", "table");
  kit::html::Table t{"stations", fmt("Annual totals per output file, %s", unit),
                     {"station", "output", "year", "days", std::string("etos_") + unit, std::string("etrs_") + unit,
                      std::string("precip_") + unit},
                     {}};
  // The table keeps the rows in the order they were passed, whatever the order of the chart's
  // series.
  for (const StationYear& r : rows)
    t.rows.push_back({r.station, r.output, std::to_string(r.year), std::to_string(r.totals.days),
                      et_text(r.totals.etos_th, mm), et_text(r.totals.etrs_th, mm), precip_text(r.totals.precip_hu, mm)});
  p.table(t);
  return p.finish();
}

}  // namespace hgrvet::tools::summary
