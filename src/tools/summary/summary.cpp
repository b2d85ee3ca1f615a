/*
 * Turns one hgrvet output into a table of totals, a daily CSV series and an SVG chart, and holds
 * the program's entry point. run() hands summarize() to the kit, and summarize() checks the
 * options and target names first, then reads the output, then makes the texts that were asked for;
 * several outputs or a manifest go to stations_run() instead. Sums stay integers, thousandths of
 * an inch for ET and hundredths for precipitation, until et_text() and precip_text() write them,
 * so no rounding enters the printed totals. The grouping into months and years relies on the days
 * being in calendar order.
 */
#include "tools/summary/summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "kit/base/text_out.h"
#include "kit/output/input_file.h"
#include "kit/output/output_file.h"
#include "kit/weather/calendar.h"
#include "tools/summary/html_report.h"
#include "tools/summary/table.h"

namespace hgrvet::tools::summary {


using kit::fmt;
using kit::xml_escape;

namespace {


// A month as the table and the chart name it: its abbreviation, or its number
// as the file gives it when that is not a month (I4 holds -999 to 9999).
std::string month_label(int month) { return month >= 1 && month <= 12 ? month_abbrev(month) : std::to_string(month); }

// A count of units of 10^-decimals as its decimal text: 1234, 3 -> "1.234".
std::string fixed(std::int64_t v, int decimals) {
  // The sign is set aside so that it is not counted as a digit: -5 with 3 decimals becomes
  // "-0.005".
  const bool neg = v < 0;
  std::string digits = std::to_string(neg ? -v : v);
  // Pads with zeros until one digit stands before the point: 5 with 3 decimals becomes "0005" and
  // then "0.005".
  if (static_cast<int>(digits.size()) <= decimals)
    digits.insert(0, static_cast<std::size_t>(decimals + 1) - digits.size(), '0');
  // The callers ask for 2 to 4 decimals; with 0 the text would end in a bare point.
  const std::size_t point = digits.size() - static_cast<std::size_t>(decimals);
  std::string out;
  if (neg) out += '-';
  out.append(digits, 0, point);
  out += '.';
  out.append(digits, point, std::string::npos);
  return out;
}

}  // namespace

// Sums the days from begin up to but not including end, so end may equal the number of days. An
// empty range adds nothing.
Totals total_of(const std::vector<OutputLine>& days, std::size_t begin, std::size_t end) {
  Totals t;
  for (std::size_t i = begin; i < end; ++i) t.add(days[i]);
  return t;
}

// The units of the file's lines are added as they are, with no conversion, so a total equals a
// hand sum of the printed values.
void Totals::add(const OutputLine& d) {
  etos_th += d.eto_th;
  etrs_th += d.etr_th;
  precip_hu += d.pcp_hu;
  ++days;
}

// A thousandth of an inch is 0.0254 mm, that is 254 ten-thousandths, so the product is a whole
// number with four decimals: 1234 gives 313436 and "31.3436".
std::string et_text(std::int64_t thousandths, bool mm) {
  return mm ? fixed(thousandths * 254, 4) : fixed(thousandths, 3);
}
// A hundredth of an inch is 254 thousandths of a mm, hence one decimal fewer than for ET: 125
// gives 31750 and "31.750".
std::string precip_text(std::int64_t hundredths, bool mm) {
  return mm ? fixed(hundredths * 254, 3) : fixed(hundredths, 2);
}

// Needs at least one day, since the title line takes the period from the first and last.
std::string table(const OutputFile& f, const std::string& file, bool mm) {
  const char* unit = mm ? "mm" : "in";
  std::string o;
  const OutputLine& a = f.days.front();
  const OutputLine& z = f.days.back();
  o += fmt("%s (%s): %zu days, %04d-%02d-%02d to %04d-%02d-%02d, totals in %s\n", f.name.c_str(), file.c_str(),
           f.days.size(), a.year, a.month, a.day, z.year, z.month, z.day, mm ? "mm" : "inches");
  // Millimetre totals have one more decimal and larger whole parts, so their columns are wider.
  // The width is passed before each text because the format takes it through the asterisk.
  const int w = mm ? 12 : 9;
  o += fmt("%-4s  %-5s %5s %*s %*s %*s\n", "Year", "Month", "Days", w, (std::string("ETos_") + unit).c_str(), w,
           (std::string("ETrs_") + unit).c_str(), w, (std::string("Precip_") + unit).c_str());
  for (const TableRow& r : table_rows(f))
    o += fmt("%-4s  %-5s %5d %*s %*s %*s\n", r.year.c_str(), r.label.c_str(), r.totals.days, w,
             et_text(r.totals.etos_th, mm).c_str(), w, et_text(r.totals.etrs_th, mm).c_str(), w,
             precip_text(r.totals.precip_hu, mm).c_str());
  return o;
}

// Three nested loops move one shared index through the days, so each day is read once. They group
// runs of neighbouring days, not equal keys: a month that came back later in the same year would
// get a second row.
std::vector<TableRow> table_rows(const OutputFile& f) {
  std::vector<TableRow> rows;
  Totals all;
  std::size_t i = 0;
  int years = 0;
  while (i < f.days.size()) {
    const int year = f.days[i].year;
    Totals annual;
    // Each inner loop repeats the outer conditions, with the bounds test first, so that none reads
    // past the last day. The innermost one takes at least one day each time it is reached, so the
    // outer loops always move on.
    while (i < f.days.size() && f.days[i].year == year) {
      const int month = f.days[i].month;
      Totals monthly;
      while (i < f.days.size() && f.days[i].year == year && f.days[i].month == month) {
        // The day enters the month, the year and the grand total in the same step, so the three
        // cannot disagree.
        monthly.add(f.days[i]);
        annual.add(f.days[i]);
        all.add(f.days[i]);
        ++i;
      }
      rows.push_back({std::to_string(year), month_label(month), monthly});
    }
    rows.push_back({std::to_string(year), "Year", annual});
    ++years;
  }
  // With a single year this row would only repeat the year's own, so it is left out.
  if (years > 1) rows.push_back({"All", "", all});
  return rows;
}

// Gives one line per day in file order, with no quoting, since the fields are dates and numbers.
std::string daily_csv(const OutputFile& f, bool mm) {
  const char* unit = mm ? "mm" : "in";
  std::string o = fmt("date,doy,etos_%s,etrs_%s,precip_%s\n", unit, unit, unit);
  for (const OutputLine& d : f.days) {
    // A total of a single day lets the value pass through the same unit conversion as the table,
    // so the daily figures add up to its totals.
    Totals t;
    t.add(d);
    o += fmt("%04d-%02d-%02d,%d,%s,%s,%s\n", d.year, d.month, d.day, d.doy, et_text(t.etos_th, mm).c_str(),
             et_text(t.etrs_th, mm).c_str(), precip_text(t.precip_hu, mm).c_str());
  }
  return o;
}

namespace {

// The chart of one output: its daily values above, its monthly totals below,
// each panel with its axes, legend and month labels.
class OutputChart {
 public:
  // Gathers the monthly totals before anything is drawn, because both panels need them. The chart
  // keeps a reference to the output, which must outlive it.
  OutputChart(const OutputFile& f, bool mm) : f_(f), mm_(mm), scale_(mm ? 25.4 : 1.0), n_(f.days.size()) {
    for (std::size_t i = 0; i < n_; ++i) {
      const OutputLine& d = f.days[i];
      // A new month opens when either the year or the month differs from the last one, and it
      // records the index of its first day, where the daily panel puts its label.
      if (months_.empty() || months_.back().year != d.year || months_.back().month != d.month)
        months_.push_back({d.year, d.month, {}, i});
      months_.back().t.add(d);
    }
  }

  // May be called once per chart: the text is built up in o_ and then moved out. The order of the
  // calls is the order in the document, so the white background from head() lies beneath the
  // panels.
  std::string svg() {
    head();
    daily_panel();
    monthly_panel();
    o_ += "</svg>\n";
    return std::move(o_);
  }

 private:
  // The drawing is 980 wide and 570 high, two panels of 260 below a heading of 40 with 10 to
  // spare. The plot itself is 890 wide.
  static constexpr int W = 980, left = 70, right = 20, top = 40, panel_h = 260, plot_h = 200,
                       H = top + 2 * panel_h + 10;
  static constexpr int plot_w = W - left - right;
  struct Series {
    const char* label;
    const char* colour;
  };
  // The index is used throughout as 0 for ETos and 1 for ETrs, to choose the value as well as the
  // colour, so the order is fixed.
  static constexpr Series series[2] = {{"ETos (short reference)", "#1d6b2e"}, {"ETrs (tall reference)", "#b0641c"}};
  // Monthly totals in order of appearance.
  struct Month {
    int year, month;
    Totals t;
    std::size_t first;  // the index of its first day
  };

  // The top of an axis: the value rounded up to 1, 2, 2.5 or 5 times a power of ten.
  static double nice(double v) {
    // A chart of zeros still needs an axis, since axes() divides by this top and the logarithm of
    // 0 is not finite.
    if (v <= 0) return 1.0;
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    // The first step that reaches the value wins: 0.37 has the power 0.1, for which 0.25 is too
    // low, so the top is 0.5.
    for (double k : {1.0, 2.0, 2.5, 5.0, 10.0})
      if (k * p >= v) return k * p;
    // Reached only if rounding in the logarithm or the power leaves even ten times p just below
    // the value.
    return 10 * p;
  }

  void head() {
    o_ += fmt("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
              "font-family=\"sans-serif\" font-size=\"12\">\n",
              W, H, W, H);
    o_ += fmt("<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n", W, H);
    // The station name comes from the file and is escaped, since an ampersand or a less-than sign
    // in it would make the SVG malformed.
    o_ += fmt(
        "<text x=\"%d\" y=\"24\" font-size=\"15\" font-weight=\"bold\">%s: daily and monthly reference ET, %s</text>\n",
        left, xml_escape(f_.name).c_str(), mm_ ? "mm" : "inches");
  }

  // Here base is the height of the panel's zero line. SVG counts downward from the top, so larger
  // values are drawn by subtracting from it.
  void axes(int base, double ytop, const char* title) {
    o_ += fmt("<text x=\"%d\" y=\"%d\" font-weight=\"bold\">%s</text>\n", left, base - plot_h - 8, title);
    // Six grid lines divide the axis into five equal steps: a top of 2.5 is labelled 0, 0.5, 1,
    // 1.5, 2 and 2.5.
    for (int k = 0; k <= 5; ++k) {
      const double v = ytop * k / 5.0;
      const double y = base - v / ytop * plot_h;
      o_ += fmt("<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n", left, y, left + plot_w, y);
      o_ += fmt("<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%g</text>\n", left - 6, y + 4, v);
    }
    o_ += fmt("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n", left, base, left + plot_w, base);
    o_ += fmt("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n", left, base, left, base - plot_h);
    for (int s = 0; s < 2; ++s) {
      // The legend sits beside the panel's title, with the two entries starting at 370 and 560.
      const int lx = left + 300 + s * 190, ly = base - plot_h - 12;
      o_ += fmt("<rect x=\"%d\" y=\"%d\" width=\"24\" height=\"8\" fill=\"%s\"/>\n", lx, ly - 4, series[s].colour);
      o_ += fmt("<text x=\"%d\" y=\"%d\">%s</text>\n", lx + 30, ly + 4, series[s].label);
    }
  }

  // Month labels below a panel: every month for two years or less, else every January.
  void month_labels(int base, const std::function<double(std::size_t)>& x) {
    // The caller supplies the position of month k, because one panel places months by their first
    // day and the other by equal slots.
    for (std::size_t k = 0; k < months_.size(); ++k) {
      const bool label = months_.size() <= 24 || months_[k].month == 1;
      if (!label) continue;
      // The year is added at each January and at the first month, so that a series starting in
      // another month still shows its year.
      const std::string text = months_[k].month == 1 || k == 0
                                   ? month_label(months_[k].month) + " " + std::to_string(months_[k].year)
                                   : month_label(months_[k].month);
      o_ += fmt("<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\" font-size=\"10\">%s</text>\n", x(k), base + 14,
                text.c_str());
    }
  }

  // The zero lines fall at 280 and 540, which leaves 30 below the second for its month labels.
  static constexpr int base1 = top + 20 + plot_h + 20, base2 = base1 + panel_h;

  // The half places a day in the middle of its share of the width: with 365 days the first is at
  // 71.2 and the last at 958.8, inside the plot from 70 to 960.
  double xday(double i) const { return left + plot_w * (i + 0.5) / static_cast<double>(n_); }

  // Panel 1: the daily values.
  void daily_panel() {
    double day_max = 0;
    // Both series share one maximum, so their curves can be compared on the same axis.
    for (const OutputLine& d : f_.days) day_max = std::max({day_max, d.eto_th / 1000.0, d.etr_th / 1000.0});
    // The unit is applied before rounding, so the axis has a round top in mm as well as in inches.
    const double day_top = nice(day_max * scale_);
    axes(base1, day_top, "Daily ET");
    for (int s = 0; s < 2; ++s) {
      std::string pts;
      for (std::size_t i = 0; i < n_; ++i) {
        const double v = static_cast<double>(s == 0 ? f_.days[i].eto_th : f_.days[i].etr_th) / 1000.0 * scale_;
        pts += fmt("%s%.1f,%.1f", i ? " " : "", xday(static_cast<double>(i)), base1 - v / day_top * plot_h);
      }
      // The points run to thousands of characters: appended, not formatted.
      o_ += fmt("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.2\" points=\"", series[s].colour);
      o_ += pts;
      o_ += "\"/>\n";
    }
    // A label stands under the first day of its month, not under the middle.
    month_labels(base1, [&](std::size_t k) { return xday(static_cast<double>(months_[k].first)); });
  }

  // Panel 2: the monthly totals as paired bars.
  void monthly_panel() {
    double month_max = 0;
    for (const Month& m : months_) month_max = std::max({month_max, m.t.etos_th / 1000.0, m.t.etrs_th / 1000.0});
    const double month_top = nice(month_max * scale_);
    axes(base2, month_top, "Monthly totals");
    // Months get equal slots whatever their number of days; twelve months give about 74 each.
    const double slot = static_cast<double>(plot_w) / static_cast<double>(months_.size());
    for (std::size_t k = 0; k < months_.size(); ++k) {
      for (int s = 0; s < 2; ++s) {
        const double v = (s == 0 ? months_[k].t.etos_th : months_[k].t.etrs_th) / 1000.0 * scale_;
        const double h = v / month_top * plot_h;
        // The pair of bars covers 0.1 to 0.5 and 0.5 to 0.9 of the slot, which leaves a gap
        // between months. The title inside each bar gives the total as text from the integer sum,
        // not from the scaled height.
        o_ += fmt(
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"><title>%s %d %s: "
            "%s</title></rect>\n",
            left + slot * static_cast<double>(k) + slot * (0.1 + 0.4 * s), base2 - h, slot * 0.4, h, series[s].colour,
            month_label(months_[k].month).c_str(), months_[k].year, s == 0 ? "ETos" : "ETrs",
            et_text(s == 0 ? months_[k].t.etos_th : months_[k].t.etrs_th, mm_).c_str());
      }
    }
    month_labels(base2, [&](std::size_t k) { return left + slot * (static_cast<double>(k) + 0.5); });
  }

  const OutputFile& f_;
  const bool mm_;
  const double scale_;
  const std::size_t n_;
  std::vector<Month> months_;
  std::string o_;
};

}  // namespace

std::string chart_svg(const OutputFile& f, bool mm) { return OutputChart(f, mm).svg(); }

namespace {

// Mistakes in the options and the target names are looked for before the output is read, so they
// cost no work. Staged files are handed to the caller's OutputSet and are not in place when this
// returns.
RunResult summarize(const Args& a, OutputSet& outputs) {
  // The use of the first positional argument further down relies on this check.
  if (a.positional.empty() && !a.has("manifest")) usage("no output file named: hgrvet-summary OUTPUT..., or --manifest MANIFEST.csv");
  bool mm = false;
  if (a.has("units")) {
    if (a.get("units") != "in" && a.get("units") != "mm") usage("--units " + a.get("units") + ": give in or mm");
    mm = a.get("units") == "mm";
  }
  // A manifest leads to the table across stations even when it names one output. Past this line
  // there is exactly one file and no manifest.
  if (a.positional.size() > 1 || a.has("manifest")) return stations_run(a, mm, outputs);
  const std::string& file = a.positional[0];
  // An output named "-" goes to standard output, and the table to standard error.
  FilesInUse in_use;
  in_use.input(file, "the output file");
  int to_stdout = 0;
  for (const char* k : {"csv", "chart", "report"}) {
    if (!a.has(k)) continue;
    if (a.get(k) == "-") {
      // A second text for standard output is refused, since res.out holds a single one and two
      // formats in one stream could not be told apart.
      if (++to_stdout > 1) usage("only one of --csv, --chart and --report may go to standard output (-): write the others to files");
      continue;
    }
    in_use.output(a.get(k), std::string("--") + k);
    check_target(a.get(k));
  }
  // The output is read whole before any text is made, so a refusal here leaves nothing staged.
  const OutputFile f = read_whole_output(LineFile(read_unchanging_file(file, "output file", kRunAgain)), file, kRunAgain);
  RunResult res;
  std::string report = table(f, file, mm), written;  // the files' lines are said after the renames
  // Each text is made only when its option asks for it.
  auto deliver = [&](const char* k, const std::function<std::string()>& make, const char* note) {
    if (!a.has(k)) return;
    if (a.get(k) == "-") {
      res.out = make();
      return;
    }
    outputs.stage(a.get(k), make());
    written += note + a.get(k) + "\n";
  };
  deliver("csv", [&] { return daily_csv(f, mm); }, "Daily series written to ");
  deliver("chart", [&] { return chart_svg(f, mm); }, "Chart written to ");
  deliver("report", [&] { return output_report(f, file, mm); }, "HTML report written to ");
  // The flag says that standard output is already taken by one of the texts, which decides where
  // the table goes.
  put_report(&res, "hgrvet-summary", report, to_stdout > 0, written);
  return res;
}

}  // namespace

// The program's name, help and options are put together at the first call and reused, and
// run_program() calls summarize() with the parsed arguments.
RunResult run(const std::vector<std::string>& args, const StdoutSink& emit) {
  static const Program program{"hgrvet-summary", help_text(), options()};
  return run_program(program, args, summarize, emit);
}

}  // namespace hgrvet::tools::summary
