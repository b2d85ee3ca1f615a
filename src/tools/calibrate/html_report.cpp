/*
 * Builds the calibration run's result as one HTML page. The entry point at the bottom creates the
 * page object, hands it to seven section writers in turn, and returns the finished text; the order
 * of those calls is the order of the page. The writers change nothing but the page: they read the
 * settings, the weather series, the per-day results and the fit. Per-day arrays are matched to the
 * series by the same index, months are stored from 0 and printed from 1, and reference 0 is ETos
 * and 1 is ETrs. The series must hold at least one day.
 */
#include "tools/calibrate/html_report.h"

#include <cmath>
#include <limits>
#include <map>

#include "kit/base/failure.h"
#include "kit/base/text_out.h"
#include "kit/hgrvet/number_text.h"
#include "kit/report/html.h"
#include "kit/weather/calendar.h"
#include "tools/calibrate/report.h"

namespace hgrvet::calibrate {

namespace {

using html::kMark;
using namespace report_ranges;

// Fills a chart slot that has no value, so the values keep the same positions as the axis labels
// instead of closing up over a gap.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Printed above the input charts. It is prose only: the limits that decide whether a month is
// marked come from kRanges, so a change there has to be repeated in this wording.
constexpr const char* kRangeSource =
    "Ranges: temperatures from the warmest and coldest monthly means on record; wind 0.5 to 8 m/s and RHmin 5 to "
    "100 % after FAO-56 (Allen et al. 1998, ch. 3 and table 18); Rs/Rso 0.3 to 1.0 after ASCE-EWRI (2005) "
    "Appendix D. A month outside is marked: it is how a wind in km/h or a humidity in fractions shows.";

// The digits of the text report's %.1f and %.3f (fixed_text writes printf's digits).
std::string f1(double v) { return fixed_text(v, 1); }
std::string f3(double v) { return fixed_text(shown(v), 3); }
// Strips leading blanks only, the padding of a right-aligned number: "  1.024" becomes "1.024". A
// string of nothing but blanks gives an empty one.
std::string trim(std::string s) {
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a);
}

// How far the days left out move a month's coefficient, as the text report
// writes it ("-" for a month not fitted).
std::string shift_text(const Fit& f, int r, int m) {
  // Three conditions must hold for a shift to mean something: the month has its own coefficient
  // (filled is null), and both the ratio over the days used and the ratio over all days are
  // positive. Otherwise there is no pair of fits to compare and a dash is shown.
  const bool fitted = f.month[r][m].filled == nullptr && f.month[r][m].ratio > 0 && f.all[m].ratio[r] > 0;
  return fitted ? fmt("%+.2f%%", shown_pct(dropped_shift_pct(f, r, m))) : std::string("-");
}

const char* kColour[3] = {"#1f4e9c", "#b0641c", "#1d6b2e"};  // ASCE, raw Hargreaves, calibrated
// The calibrated monthly totals equal ASCE's by construction: ASCE is drawn as
// a wide pale line under them.
constexpr const char* kAsceBand = "#9cb9e8";

// The year the daily chart draws: the one asked for, else the last year whose
// every day is in the data, else the last year.
int chosen_year(const Settings& s, const WeatherSeries& series) {
  // The days come in calendar order: each year's count is a run.
  std::vector<std::pair<int, int>> count;
  // Only the last entry is compared, so a change of year opens a new count. Days out of order
  // would split one year into two runs and make a complete year look incomplete.
  for (const WeatherDay& d : series.days) {
    if (count.empty() || count.back().first != d.date.year) count.push_back({d.date.year, 0});
    ++count.back().second;
  }
  // A report_year of 0 means none was asked for. A year given must have at least one day in the
  // data, but need not be complete.
  if (s.report_year != 0) {
    for (const auto& [year, n] : count)
      if (year == s.report_year) return year;
    // A year missing from the middle of the data ends up here too, although it lies between the
    // first and last year named in the message.
    usage(fmt("--report-year %d: the data hold %d to %d; give one of those years", s.report_year, count.front().first,
              count.back().first));
  }
  // Searches backwards for a full year. With counts of 365 for 2019, 366 for 2020 and 181 for
  // 2021, it passes over 2021, because 181 is not 365, and returns 2020.
  for (auto it = count.rbegin(); it != count.rend(); ++it)
    if (it->second == days_in_year(it->first)) return it->first;
  // Reached when no year is complete, as with data that run from one summer to the next.
  return count.back().first;
}

// Collects label and value pairs first and writes them in one call at the end, so optional rows
// can be left out without leaving a gap. It reads the first and last day without a test, which is
// why the series may not be empty.
void run_section(html::Page& p, const Settings& s, const Inputs& in, const Days& days, const Fitted& fitted) {
  const Station& st = s.station;
  const WeatherSeries& series = in.series;
  const QcResult& q = days.qc;
  p.heading(2, "The station and the run", "run");
  std::vector<std::pair<std::string, std::string>> rows;
  rows.push_back({"Station", st.name});
  // The latitude as the user typed it comes first when there is one; the three fields and the
  // decimal value after it are what the calculation works with, so a misread entry shows up in
  // this row.
  rows.push_back({"Latitude", (st.latitude_given.empty() ? std::string() : st.latitude_given + " degrees, ") +
                                  fmt("the fields %d %d %d (%.7f degrees as hgrvet takes it)", st.lat[0], st.lat[1],
                                      st.lat[2], static_cast<double>(st.xltd))});
  rows.push_back({"Elevation", fmt("%.1f m (%.1f ft)", st.elevation_m, st.elevation_ft)});
  if (series.weather)
    rows.push_back({"Wind height", fmt("%g m%s", st.wind_height_m,
                                       st.wind_height_given           ? ""
                                       : !st.wind_height_from.empty() ? (" (from the " + st.wind_height_from +
                                                                         " profile)")
                                                                            .c_str()
                                                                      : " (default)")});
  rows.push_back({"Weather file", series.file});
  if (in.profile)
    rows.push_back({"Network profile", in.profile->title + " (" + in.profile->name + ", " + in.profile->source + ")"});
  const Date a = series.days.front().date, b = series.days.back().date;
  rows.push_back({"Study period", date_text(a) + " to " + date_text(b)});
  int used = 0;
  // Summed over reference 0 alone: adding the second reference would count the days twice.
  for (int m = 0; m < 12; ++m) used += fitted.fit.month[0][m].days_used;
  rows.push_back({"Days read", std::to_string(series.days.size())});
  rows.push_back({"Days used in the fit", std::to_string(used)});
  rows.push_back({"Days corrected", std::to_string(q.corrected_days) + " (kept with a value corrected)"});
  std::string why;  // the findings that drop days, by check
  for (int c = 0; c < kChecks; ++c) {
    int n = 0;
    // Counts are indexed by check, action and month. Only the Dropped action is added up here,
    // since corrected days have their own row above.
    for (int m = 0; m < 12; ++m) n += q.count[c][static_cast<int>(Action::Dropped)][m];
    if (n > 0) why += fmt("%s%s %d", why.empty() ? "" : ", ", check_name(static_cast<Check>(c)), n);
  }
  // The leading number is the count of flagged days, while the list after it counts findings by
  // check; the two are separate tallies. With --keep-flagged the days are still reported here,
  // with a remark that they stayed in the fit.
  rows.push_back({"Days dropped by quality control",
                  std::to_string(q.flagged_days) + (s.keep_flagged ? " (kept in the fit: --keep-flagged)" : "") +
                      (why.empty() ? "" : "; findings: " + why)});
  if (days.lacking_days > 0)
    rows.push_back({"Days lacking a value", std::to_string(days.lacking_days) + " (first: " + days.first_lacking + ")"});
  if (!series.missing_counts.empty()) rows.push_back({"No value", missing_counts_text(series.missing_counts)});
  // One row per reference, as a file may supply one of them as a column while the other is
  // calculated. The humidity source and the kind of Rso are named only for a calculated one.
  for (int r = 0; r < kReferences; ++r)
    rows.push_back({reference_name(static_cast<Reference>(r)),
                    series.given[r] ? std::string("from the file's column")
                                    : "ASCE-EWRI 2005 standardized, daily (humidity from " + series.humidity_source +
                                          (st.full_clear_sky ? ", Rso of Appendix D)" : ", Rso from the elevation)")});
  std::string given;
  for (const std::string& o : s.options_given) given += (given.empty() ? "" : " ") + o;
  rows.push_back({"Options given", given});
  rows.push_back({"Program", version_text("hgrvet-calibrate")});
  p.facts(rows);
}

// Shows the block text exactly as passed in, then three tables that explain it: fit statistics,
// totals per month and totals per year. The block lists ETrs before ETos, the tables the other way
// round.
void coefficient_section(html::Page& p, const Settings& s, const Fitted& fitted, const std::string& block) {
  const Fit& f = fitted.fit;
  p.heading(2, "The coefficients", "coefficients");
  // An empty s.into means the block stands alone; otherwise it took the place of block station_no
  // in that file, and the sentence says so.
  p.paragraph(s.into.empty() ? "The station block for COEFHGRV.DAT (description, ETrs row, ETos row), as written:"
                             : fmt("Block %d of %s replaced with (description, ETrs row, ETos row):", s.station_no,
                                   s.into.c_str()));
  p.preformatted(block, "block");
  // The heads fix the cell order: three cells for the month, four for each reference with ETos
  // first, then the note, 3 + 2 x 4 + 1 = 12. A cell added in the loop below needs a head in both
  // halves.
  html::Table t{"monthly",
                "Monthly coefficients: statistics of the calibrated daily values against ASCE over the days used, mm/day",
                {"Month", "Used", "Days", "ETos coef", "bias", "RMSE", "R2", "ETrs coef", "bias", "RMSE", "R2", "Note"},
                {}};
  for (int m = 0; m < 12; ++m) {
    std::vector<std::string> row{month_abbrev(m + 1), std::to_string(f.month[0][m].days_used),
                                 std::to_string(f.month[0][m].days)};
    std::string note;
    for (int r = 0; r < kReferences; ++r) {
      const MonthFit& mf = f.month[r][m];
      row.push_back(trim(hgrvet_fixed(mf.coef, 6, 3)));
      row.push_back(f3(mf.bias_mm));
      row.push_back(f3(mf.rmse_mm));
      row.push_back(f3(mf.r2));
      // A non-null filled says how the coefficient was obtained without a fit. The first reference
      // concerned opens the note with "not fitted: " and a second one follows after a comma.
      // from_month counts from 1, and 0 means that no source month is named.
      if (mf.filled != nullptr)
        note += std::string(note.empty() ? "not fitted: " : ", ") + reference_name(static_cast<Reference>(r)) + " " +
                mf.filled + (mf.from_month ? std::string(" (") + month_abbrev(mf.from_month) + ")" : std::string());
    }
    row.push_back(note);
    t.rows.push_back(row);
  }
  p.table(t);
  // Two cells for the month and five for each reference, 2 + 2 x 5 = 12. The "all" columns come
  // from f.all and the "used" columns from f.month, so the effect of the days left out can be read
  // along one row.
  html::Table all{"totals",
                  "Monthly totals, mm, over every computable day (the days left out included) and over the days used; "
                  "shift: the coefficient fitted with the days left out minus without, %",
                  {"Month", "Days", "ETos ASCE all", "calibrated all", "ASCE used", "calibrated used", "shift",
                   "ETrs ASCE all", "calibrated all", "ASCE used", "calibrated used", "shift"},
                  {}};
  for (int m = 0; m < 12; ++m) {
    const MonthAllDays& ad = f.all[m];
    std::vector<std::string> row{month_abbrev(m + 1), std::to_string(ad.days)};
    for (int r = 0; r < kReferences; ++r) {
      const MonthFit& mf = f.month[r][m];
      row.push_back(f1(ad.asce_mm[r]));
      row.push_back(f1(ad.cal_mm[r]));
      // The fit's means over the days used, times their count: the totals of those days.
      row.push_back(f1(mf.mean_asce_mm * mf.days_used));
      row.push_back(f1(mf.mean_cal_mm * mf.days_used));
      row.push_back(shift_text(f, r, m));
    }
    all.rows.push_back(row);
  }
  p.table(all);
  // Hargreaves has a single column because the uncalibrated total does not depend on the
  // reference; the two coefficients are what set ETos and ETrs apart.
  html::Table years{"years", "Totals per year, mm (Hargreaves: before the coefficients)",
                    {"Year", "Days used", "ETos ASCE", "calibrated", "ETrs ASCE", "calibrated", "Hargreaves"}, {}};
  for (const YearTotals& y : f.years)
    years.rows.push_back({fmt("%04d", y.year), std::to_string(y.days), f1(y.asce_mm[0]), f1(y.cal_mm[0]),
                          f1(y.asce_mm[1]), f1(y.cal_mm[1]), f1(y.raw_mm)});
  p.table(years);
}

// Draws two monthly charts, one scatter chart and one daily chart. Each figure's caption repeats
// its main numbers in words, so the result can also be read without the picture.
void chart_section(html::Page& p, const Settings& s, const Inputs& in, const Days& days, const Fitted& fitted) {
  const Fit& f = fitted.fit;
  const WeatherSeries& series = in.series;
  p.heading(2, "Charts", "charts");
  std::vector<std::string> months;
  for (int m = 1; m <= 12; ++m) months.push_back(month_abbrev(m));
  // Monthly totals of a mean year: the means over the days used times the month's mean length.
  for (int r = 0; r < kReferences; ++r) {
    const char* name = reference_name(static_cast<Reference>(r));
    html::LineChart c;
    c.title = fmt("%s: monthly ASCE, raw and calibrated Hargreaves totals, mm", name);
    c.y_label = "mm per month";
    c.x_labels = months;
    // The values are added below by position: 0 for ASCE, 1 for raw and 2 for calibrated.
    // Reordering this list without the pushes would put the wrong name on a line.
    c.series = {{"ASCE", kAsceBand, {}, false, false, 7},
                {"Hargreaves, raw", kColour[1], {}, true, true},
                {"Hargreaves, calibrated", kColour[2], {}, false, true}};
    std::string words;
    for (int m = 0; m < 12; ++m) {
      const MonthFit& mf = f.month[r][m];
      // February gets its average length over a four-year leap cycle, (3 x 28 + 29) / 4 = 28.25.
      // The other months have the same length in any year, so 2001 merely serves as a year to look
      // them up in. A July mean of 5 mm/day becomes 5 x 31 = 155 mm.
      const double len = m == 1 ? 28.25 : days_in_month(2001, m + 1);
      // A month without days used has no mean to scale. It still gets a slot in all three series,
      // which keeps twelve values under twelve labels, but it is left out of the caption.
      const bool any = mf.days_used > 0;
      c.series[0].values.push_back(any ? mf.mean_asce_mm * len : kNaN);
      c.series[1].values.push_back(any ? mf.mean_raw_mm * len : kNaN);
      c.series[2].values.push_back(any ? mf.mean_cal_mm * len : kNaN);
      if (any)
        words += fmt("%s%s ASCE %.0f, raw %.0f, calibrated %.0f", m ? "; " : "", month_abbrev(m + 1),
                     mf.mean_asce_mm * len, mf.mean_raw_mm * len, mf.mean_cal_mm * len);
    }
    c.description = "Mean month, mm: " + words + ".";
    p.figure(html::line_chart(c), c.title + " (the means over the days used times the month's length). " +
                                      c.description);
  }
  // Calibrated against ASCE per day used.
  html::ScatterChart sc;
  sc.title = "ETos: calibrated Hargreaves against ASCE, per day used, mm/day";
  sc.x_label = "ASCE ETos, mm/day";
  sc.y_label = "calibrated Hargreaves ETos, mm/day";
  sc.x.reserve(days.fit.size());
  sc.y.reserve(days.fit.size());
  for (const FitDay& d : days.fit) {
    // Written as a negation so that a NaN is skipped along with zero and negative values; a plain
    // test for <= 0 would let NaN through.
    if (!d.usable || !(d.etohgrv > 0)) continue;
    sc.x.push_back(d.asce_mm[0]);
    // The coefficient belongs to the day's own month: d.month counts from 1, the array from 0.
    sc.y.push_back(calibrated_mm(fitted.etos[static_cast<std::size_t>(d.month - 1)], d.etohgrv));
  }
  // The wording follows the chart's own limit, max_dots: above it the caption speaks of shaded
  // cells, up to and including it of single dots.
  sc.description = fmt("%zu days; %s. The dashed line is 1:1; bias, RMSE and R2 per month are in the table of "
                       "monthly coefficients.",
                       sc.x.size(), sc.x.size() > sc.max_dots ? "each cell shaded by its number of days" : "one dot a day");
  p.figure(html::scatter_chart(sc), sc.title + ". " + sc.description);
  // The days of one year.
  const int year = chosen_year(s, series);
  html::LineChart dc;
  dc.title = fmt("ETos per day of %d: ASCE and calibrated Hargreaves, mm/day", year);
  dc.y_label = "mm/day";
  dc.series = {{"ASCE", kColour[0], {}, false, false}, {"Hargreaves, calibrated", kColour[2], {}, false, false}};
  const int n = days_in_year(year);
  // One slot for each day of the year, filled in advance with empty labels and NaN. Days absent
  // from the data or not computable keep those values, so later days stay at their proper place on
  // the axis.
  dc.x_labels.assign(static_cast<std::size_t>(n), "");
  dc.series[0].values.assign(static_cast<std::size_t>(n), kNaN);
  dc.series[1].values.assign(static_cast<std::size_t>(n), kNaN);
  double sum_asce = 0, sum_cal = 0;
  int shown_days = 0;
  for (std::size_t i = 0; i < series.days.size(); ++i) {
    const WeatherDay& d = series.days[i];
    // The bounds on doy protect the writes below: k must lie within 0 to n - 1.
    if (d.date.year != year || d.doy < 1 || d.doy > n) continue;
    const auto k = static_cast<std::size_t>(d.doy - 1);
    // The month's name goes at its middle: 15 March of a common year is day 31 + 28 + 15 = 74,
    // slot 73. This comes before the computable test so that a 15th without a result still carries
    // its label.
    if (d.date.day == 15) dc.x_labels[k] = month_abbrev(d.date.month);
    // computable and fit have one entry per day of the series, in the same order, so i serves all
    // of them. The totals in the caption cover computable days only, whether or not the fit used
    // them.
    if (!days.computable[i]) continue;
    const FitDay& fd = days.fit[i];
    dc.series[0].values[k] = fd.asce_mm[0];
    dc.series[1].values[k] = calibrated_mm(fitted.etos[static_cast<std::size_t>(d.date.month - 1)], fd.etohgrv);
    sum_asce += dc.series[0].values[k];
    sum_cal += dc.series[1].values[k];
    ++shown_days;
  }
  dc.description = fmt("%d computable days of %d: ASCE ETos %.1f mm, calibrated Hargreaves %.1f mm in all.",
                       shown_days, year, sum_asce, sum_cal);
  p.figure(html::line_chart(dc), dc.title + " (--report-year). " + dc.description);
}

// Averages five kinds of input by calendar month and compares each mean with its range. Without
// weather data it writes nothing, not even the heading.
void input_section(html::Page& p, const Inputs& in, const Days& days) {
  const WeatherSeries& series = in.series;
  if (!series.weather) return;
  p.heading(2, "Inputs against the range of weather stations", "inputs");
  p.paragraph(kRangeSource);
  // Each year and month's mean of each input over its computable days.
  struct Month {
    int year, month, n = 0;
    // Indexed by the same input numbers as kRanges, because the loop below uses one k for both. A
    // new input needs a sum, a range and a place in that numbering.
    double sum[kInputs] = {};
  };
  std::vector<Month> months;
  for (std::size_t i = 0; i < series.days.size(); ++i) {
    const WeatherDay& d = series.days[i];
    // The month's entry is made before the computable test, so a month with no computable day
    // still appears on the axis, with n at 0. A month wholly absent from the series gets no entry.
    if (months.empty() || months.back().year != d.date.year || months.back().month != d.date.month)
      months.push_back({d.date.year, d.date.month});
    if (!days.computable[i]) continue;
    const AsceTerms& t = days.terms[i];
    Month& m = months.back();
    m.sum[Tmax] += d.tmax_c;
    m.sum[Tmin] += d.tmin_c;
    m.sum[Wind] += t.u2;
    // Minimum relative humidity is the actual vapour pressure over the saturation pressure at the
    // day's maximum temperature: 1.2 against 3.0 gives 40 %. The cap at 100 keeps air reported as
    // more than saturated from raising the mean.
    m.sum[RhMin] += std::min(100.0, 100.0 * t.ea / saturation_vapour_pressure(d.tmax_c));
    // Guards the division on days without clear-sky radiation; such a day adds 0 and still counts
    // in n.
    m.sum[RsRso] += t.rso > 0 ? d.rs_mj / t.rso : 0;
    ++m.n;
  }
  // Up to 24 months there is room for month names; from 25 on only each January is labelled, with
  // its year.
  const bool many = months.size() > 24;
  html::Table outside{"inputs-outside", "Months whose mean lies outside the range", {"Month", "Input", "Mean", "Range"},
                      {}};
  for (int k = 0; k < kInputs; ++k) {
    const InputRange& r = kRanges[k];
    html::LineChart c;
    c.title = fmt("%s, monthly mean%s", r.name, *r.unit ? fmt(", %s", r.unit).c_str() : "");
    c.y_label = r.unit;
    c.band = true;
    c.band_lo = r.lo;
    c.band_hi = r.hi;
    c.height = 200;
    c.series = {{"monthly mean", kColour[0], {}, false, true}};
    int out = 0;
    for (const Month& m : months) {
      // Each month by name and January by its year; past two years the years alone.
      c.x_labels.push_back(m.month == 1 ? std::to_string(m.year) : many ? std::string() : month_abbrev(m.month));
      const double mean = m.n > 0 ? m.sum[k] / m.n : kNaN;
      c.series[0].values.push_back(mean);
      // Both limits belong to the range: with 0.5 to 8, a mean of 8.0 passes and 8.1 is marked.
      // The test on n comes first, so a month without data is not reported as a finding.
      if (m.n > 0 && (mean < r.lo || mean > r.hi)) {
        ++out;
        // kMark is put in front of the mean to flag the cell. The month is written as year and
        // number, such as 2020-07, so rows of different years cannot be confused.
        outside.rows.push_back({fmt("%04d-%02d", m.year, m.month), r.name, std::string(1, kMark) + fmt("%.2f", mean),
                                number(r.lo) + " to " + number(r.hi)});
      }
    }
    c.description = fmt("%zu months; the range %s to %s %s is shaded; %d month%s outside it%s.", months.size(),
                        number(r.lo).c_str(), number(r.hi).c_str(), r.unit, out, out == 1 ? "" : "s",
                        out ? ", marked red" : "");
    p.figure(html::line_chart(c), c.title + ". " + c.description);
  }
  if (outside.rows.empty())
    p.paragraph("Every month's mean of every input lies within its range.");
  else
    p.table(outside);
}

// Goes from the summary to the detail: number of days, radiation envelope, counts per check and
// month, checks turned off, effect on the coefficients, and last a few sample days.
void qc_section(html::Page& p, const Settings& s, const Days& days, const Inputs& in, const Fitted& fitted) {
  const QcResult& q = days.qc;
  p.heading(2, "Quality control", "qc");
  p.paragraph(fmt("ASCE-EWRI 2005, Appendix D: %d day%s dropped (%s), %d day%s kept with a value corrected.",
                  q.flagged_days, q.flagged_days == 1 ? "" : "s",
                  s.keep_flagged ? "kept in the fit: --keep-flagged" : "left out of the fit", q.corrected_days,
                  q.corrected_days == 1 ? "" : "s"));
  // An envelope of 0 means there is none to report. The factor is compared with exactly 1.0, the
  // value that stands for radiation left as measured; any other value is printed as a correction.
  if (q.rs_envelope > 0)
    p.paragraph(fmt("Clear-day Rs/Rso envelope %.3f (median over %d month%s of the mean of the %d clearest days): %s.",
                    q.rs_envelope, q.rs_envelope_months, q.rs_envelope_months == 1 ? "" : "s", kRsEnvelopeTop,
                    q.rs_factor != 1.0 ? fmt("the pyranometer reads high, every Rs x %.4f", q.rs_factor).c_str()
                                       : "Rs as measured"));
  html::Table t{"qc-counts", "Days per check, action and month", {"Check", "Action"}, {}};
  for (int m = 1; m <= 12; ++m) t.head.push_back(month_abbrev(m));
  t.head.push_back("Total");
  t.head.push_back("Rule");
  for (int c = 0; c < kChecks; ++c)
    for (int a = 0; a < kActions; ++a) {
      int total = 0;
      for (int m = 0; m < 12; ++m) total += q.count[c][a][m];
      const Check check = static_cast<Check>(c);
      const bool on = s.qc(check);
      if (total == 0 && !on) continue;
      std::vector<std::string> row{check_name(check), action_name(static_cast<Action>(a))};
      for (int m = 0; m < 12; ++m) row.push_back(std::to_string(q.count[c][a][m]));
      row.push_back(std::to_string(total));
      row.push_back(check_rule(check, static_cast<Action>(a)));
      // Only combinations that occurred get a row, so the table stays short and an empty one can
      // be replaced by a sentence.
      if (total > 0) t.rows.push_back(row);
    }
  if (t.rows.empty())
    p.paragraph("No check found a day to correct or drop.");
  else
    p.table(t);
  // Names the skipped checks, as their absence from the table could otherwise be taken for a clean
  // result.
  std::string off;
  for (int c = 0; c < kChecks; ++c)
    if (!s.qc(static_cast<Check>(c))) off += (off.empty() ? "" : ", ") + std::string(check_name(static_cast<Check>(c)));
  if (!off.empty()) p.note("Checks turned off (--qc-skip): " + off + ".");
  html::Table shift{"qc-shift",
                    "How far the days left out move each coefficient: fitted with them minus without, % (a month "
                    "whose dropped days are weather like the rest barely moves)",
                    {"Reference"},
                    {}};
  for (int m = 1; m <= 12; ++m) shift.head.push_back(month_abbrev(m));
  for (int r = 0; r < kReferences; ++r) {
    std::vector<std::string> row{reference_name(static_cast<Reference>(r))};
    for (int m = 0; m < 12; ++m) row.push_back(shift_text(fitted.fit, r, m));
    shift.rows.push_back(row);
  }
  p.table(shift);
  // The first days of each kind.
  constexpr int kFirst = 5;
  html::Table first{"qc-first", fmt("The first %d days of each check and action", kFirst),
                    {"Date", "Check", "Action", "Value", "Limit", "Used instead"}, {}};
  // Counts the findings met so far for each pair of check and action. A pair seen for the first
  // time starts at 0, so the first five pass with n at 0 to 4 and the sixth, at 5, is skipped.
  std::map<std::pair<int, int>, int> seen;
  for (const Flag& fl : q.flags) {
    int& n = seen[{static_cast<int>(fl.check), static_cast<int>(fl.action)}];
    if (n++ >= kFirst) continue;
    // fl.day is an index into the series, not a day of the month or year, so the flags have to be
    // read with the same series they were made from.
    const WeatherDay& d = in.series.days[fl.day];
    const std::string unit = *fl.unit ? std::string(" ") + fl.unit : std::string();
    // The last cell is filled for corrected values only; a dropped day has no replacement value to
    // show.
    first.rows.push_back({date_text(d.date), check_name(fl.check), action_name(fl.action),
                          number(fl.value, 3) + unit, number(fl.limit, 3) + unit,
                          fl.action == Action::Corrected ? number(fl.corrected, 3) + unit : std::string()});
  }
  if (!first.rows.empty()) {
    p.table(first);
    std::string file;
    // Looks for the name of the findings file among the run's targets, so the closing sentence can
    // point to it; without one it says which option would write it.
    for (const Target& tg : s.targets)
      if (std::string(tg.option) == "qc-report") file = tg.name;
    p.paragraph(fmt("%zu findings in all; ", q.flags.size()) +
                (file.empty() ? std::string("--qc-report FILE.csv lists every one.") : "every one is in " + file + "."));
  }
}

// The ASCE values against the network's own reference ET, as the text report
// words them (network_check).
void network_table(html::Page& p, const WeatherSeries& series, const NetworkComparison& c) {
  if (!c.any()) return;
  html::Table t{"network",
                fmt("Against the network's own reference ET (days beyond %.1f mm are in the --qc-report file)",
                    kNetworkTolerance),
                {"Reference", "Network column", "Days", "Mean difference, mm/day", "Largest, mm/day", "On",
                 "Days beyond"},
                {}};
  for (int k = 0; k < kReferences; ++k) {
    // A reference the network does not supply gets no row. One that was compared but has no common
    // day does get a row, with dashes.
    if (!c.compared[k]) continue;
    const int over = c.beyond_of(k);
    const bool any = c.days[k] > 0;
    // The dashes also keep largest_day from being used as an index when no day was compared. The
    // differences carry their sign, so the direction of the deviation can be seen.
    t.rows.push_back({reference_name(static_cast<Reference>(k)), c.column[k], std::to_string(c.days[k]),
                      any ? fmt("%+.3f", c.shown_mean_diff(k)) : "-",
                      any ? fmt("%+.3f", c.largest[k]) : "-",
                      any ? date_text(series.days[c.largest_day[k]].date) : "-", std::to_string(over)});
  }
  p.table(t);
}

void validation_section(html::Page& p, const Settings& s, const Inputs& in, const Days& days, const Fitted& fitted) {
  p.heading(2, "Validation", "validation");
  // Comes before the early return below, because the comparison with the network does not depend
  // on --validate.
  network_table(p, in.series, days.network);
  if (!s.validate) {
    p.paragraph("Not asked for: --validate leave-one-year-out fits on the other years and reports each year.");
    return;
  }
  html::Table t{"validation",
                "Leave-one-year-out: each year against the coefficients fitted on the other years, mm/day",
                {"Year", "Days", "ETos bias", "RMSE", "R2", "ETrs bias", "RMSE", "R2"},
                {}};
  for (const YearCheck& c : fitted.validation)
    t.rows.push_back({fmt("%04d", c.year), std::to_string(c.days), f3(c.bias_mm[0]), f3(c.rmse_mm[0]), f3(c.r2[0]),
                      f3(c.bias_mm[1]), f3(c.rmse_mm[1]), f3(c.r2[1])});
  p.table(t);
  // Each year month by month: where a year that looks unlike the others differs.
  for (int r = 0; r < kReferences; ++r) {
    const char* name = reference_name(static_cast<Reference>(r));
    // The two tables come from the same loop, so each needs its own id on the page.
    html::Table m{r == 0 ? "validation-months-etos" : "validation-months-etrs",
                  fmt("Leave-one-year-out month by month, %s: bias / RMSE, mm/day (- without a usable day)", name),
                  {"Year"},
                  {}};
    for (int k = 1; k <= 12; ++k) m.head.push_back(month_abbrev(k));
    for (const YearCheck& c : fitted.validation) {
      // Whether a month has a usable day is asked once for both references, since month_days has
      // no reference index; bias and RMSE are looked up per reference.
      std::vector<std::string> row{fmt("%04d", c.year)};
      for (int k = 0; k < 12; ++k)
        row.push_back(c.month_days[k] > 0 ? f3(c.month_bias_mm[r][k]) + " / " + f3(c.month_rmse_mm[r][k])
                                          : std::string("-"));
      m.rows.push_back(row);
    }
    p.table(m);
  }
  html::LineChart c;
  c.title = "Leave-one-year-out: bias and RMSE of calibrated ETos per year, mm/day";
  c.y_label = "mm/day";
  // Only ETos, index 0, is charted; the ETrs figures are in the tables. The two series must keep
  // this order, as the loop fills them by position.
  c.series = {{"bias", kColour[1], {}, false, true}, {"RMSE", kColour[0], {}, false, true}};
  for (const YearCheck& y : fitted.validation) {
    c.x_labels.push_back(std::to_string(y.year));
    c.series[0].values.push_back(y.bias_mm[0]);
    c.series[1].values.push_back(y.rmse_mm[0]);
  }
  c.description = fmt("%zu years; the numbers are in the table above.", fitted.validation.size());
  p.figure(html::line_chart(c), c.title + ". " + c.description);
}

// Turns the findings, which arrive as lines of one text meant for the console, into a list without
// the program's name in front of each.
void plausibility_section(html::Page& p, const Settings& s, const Inputs& in, const Days& days) {
  p.heading(2, "Plausibility", "plausibility");
  std::vector<std::string> notes;
  std::size_t at = 0;
  const std::string& text = days.implausible_notes;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // The last line may lack its newline; it then ends with the text. Setting at to end + 1 moves
    // past the end and stops the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // The longer prefix has to be tried first, because the shorter one begins it: the other order
    // would leave "note: " at the front of the line. The break ensures that one prefix at most is
    // removed.
    for (const char* prefix : {"hgrvet-calibrate: note: ", "hgrvet-calibrate: "})
      if (line.rfind(prefix, 0) == 0) {
        line.erase(0, std::string(prefix).size());
        break;
      }
    if (!line.empty()) notes.push_back(line);
    at = end + 1;
  }
  if (in.series.weather && !s.station.wind_height_given)
    notes.push_back("Wind taken as measured at 2 m (--wind-height not given); a network that measures at 3 m would "
                    "change the coefficients.");
  if (notes.empty()) {
    p.paragraph("No finding: the months, the years and the coefficients look like a calibrated station's.");
    return;
  }
  // Printed only when there are findings, since the empty case has already returned; it tells the
  // reader that the run continued by request.
  if (s.accept_implausible) p.note("The run went on with these findings (--accept-implausible):");
  p.list(notes);
}

}  // namespace

// Runs the sections one after another on the same page object, and finish() comes last because it
// delivers the completed document. The block is passed in ready-made, so the page shows the
// caller's text instead of formatting the coefficients a second time.
std::string html_report(const Settings& s, const Inputs& in, const Days& days, const Fitted& fitted,
                        const std::string& block) {
  html::Page p("Calibration of " + s.station.name, version_text("hgrvet-calibrate"));
  run_section(p, s, in, days, fitted);
  coefficient_section(p, s, fitted, block);
  chart_section(p, s, in, days, fitted);
  input_section(p, in, days);
  qc_section(p, s, days, in, fitted);
  validation_section(p, s, in, days, fitted);
  plausibility_section(p, s, in, days);
  return p.finish();
}

}  // namespace hgrvet::calibrate
