#include "tools/calibrate/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/weather/calendar.h"
#include "kit/hgrvet/number_text.h"
#include "kit/base/text_out.h"

namespace hgrvet::calibrate {

std::string report_table(const Station& st, const WeatherSeries& s, const Fit& f) {
  return report_table(st, s, f, ReportExtras{});
}

namespace {
// The station, the weather read and where each reference comes from.
void run_lines(std::string& o, const Station& st, const WeatherSeries& s, const ReportExtras& x) {
  o += fmt("Station   %s\n", st.name.c_str());
  if (!st.latitude_given.empty())
    o += fmt("Latitude  %s degrees, written as the fields %d %d %d (%.7f degrees as hgrvet takes it)\n",
             st.latitude_given.c_str(), st.lat[0], st.lat[1], st.lat[2], static_cast<double>(st.xltd));
  else
    o += fmt("Latitude  %d %d %d (%.7f degrees as hgrvet takes it)\n", st.lat[0], st.lat[1], st.lat[2],
             static_cast<double>(st.xltd));
  o += fmt("Elevation %.1f m (%.1f ft)\n", st.elevation_m, st.elevation_ft);
  const Date a = s.days.front().date, b = s.days.back().date;
  if (!s.layout.empty()) o += "Layout    " + s.layout + "\n";
  o += fmt("Weather   %s: %zu days, %04d-%02d-%02d to %04d-%02d-%02d", s.file.c_str(), s.days.size(), a.year,
           a.month, a.day, b.year, b.month, b.day);
  int span = 0;
  for (Date d = a; !(b < d); d = next_day(d)) ++span;
  if (span > static_cast<int>(s.days.size())) o += fmt(" (%d days of the span absent)", span - static_cast<int>(s.days.size()));
  o += "\n";
  if (!s.missing_counts.empty())
    o += "No value  " + missing_counts_text(s.missing_counts) + " (--missing)\n";
  if (!x.average.empty()) o += "Average   " + x.average + "\n";
  if (x.lacking_days > 0)
    o += fmt("Missing   %d day%s lack a value the fit needs and are left out (first: %s)\n", x.lacking_days,
             x.lacking_days == 1 ? "" : "s", x.first_lacking.c_str());
  for (int r = 0; r < kReferences; ++r) {
    const char* name = reference_name(static_cast<Reference>(r));
    if (s.given[r])
      o += fmt("%s      from the file's column\n", name);
    else
      o += fmt("%s      ASCE-EWRI 2005 standardized, daily (humidity from %s, wind at %g m%s)\n", name,
               s.humidity_source.c_str(), st.wind_height_m,
               st.wind_height_given          ? ""
               : !st.wind_height_from.empty() ? (" from the " + st.wind_height_from + " profile; --wind-height overrides it").c_str()
                                              : " (default)");
  }
  o += x.network;
}

// What quality control found, per check, action and month, with the rule.
void qc_lines(std::string& o, const QcResult& q, const ReportExtras& x) {
  o += "\nQuality control (ASCE-EWRI 2005, Appendix D): ";
  if (q.flagged_days == 0 && q.corrected_days == 0) o += "no finding\n";
  if (q.flagged_days > 0)
    o += fmt("%d day%s flagged, %s", q.flagged_days, q.flagged_days == 1 ? "" : "s",
             x.keep_flagged ? "kept in the fit (--keep-flagged)" : "left out of the fit");
  if (q.corrected_days > 0)
    o += fmt("%s%d day%s kept with a value corrected", q.flagged_days > 0 ? "; " : "", q.corrected_days,
             q.corrected_days == 1 ? "" : "s");
  if (q.flagged_days > 0 || q.corrected_days > 0) o += "\n";
  if (q.rs_envelope > 0)
    o += fmt("Clear-day Rs/Rso envelope %.3f (median over %d month%s of the mean of the %d clearest days): %s\n",
             q.rs_envelope, q.rs_envelope_months, q.rs_envelope_months == 1 ? "" : "s", kRsEnvelopeTop,
             q.rs_factor != 1.0 ? fmt("above %.2f, the pyranometer reads high: every Rs x %.4f", kRsEnvelopeHigh,
                                      q.rs_factor)
                                      .c_str()
                                : fmt("at most %.2f, Rs as measured", kRsEnvelopeHigh).c_str());
  if (q.flagged_days > 0 || q.corrected_days > 0) {
    o += "Check                     Action   ";
    for (int m = 1; m <= 12; ++m) o += fmt(" %3s", month_abbrev(m));
    o += "  Total  Rule\n";
    for (int c = 0; c < kChecks; ++c)
      for (int a = 0; a < kActions; ++a) {
        int total = 0;
        for (int m = 0; m < 12; ++m) total += q.count[c][a][m];
        if (total == 0) continue;
        o += fmt("%-25s %-9s", check_name(static_cast<Check>(c)), action_name(static_cast<Action>(a)));
        for (int m = 0; m < 12; ++m) o += fmt(" %3d", q.count[c][a][m]);
        o += fmt("  %5d  %s\n", total, check_rule(static_cast<Check>(c), static_cast<Action>(a)));
      }
    bool bad_range = false;
    for (int m = 0; m < 12; ++m)
      bad_range = bad_range || q.count[static_cast<int>(Check::TmaxBelowTmin)][static_cast<int>(Action::Dropped)][m] > 0;
    if (x.keep_flagged && bad_range)
      o += "Days with tmax below tmin stay out: hgrvet's Hargreaves value needs tmax >= tmin.\n";
  }
}

// Each month's coefficients with their statistics, and every computable
// day's totals with the shift the days left out make.
void month_lines(std::string& o, const Fit& f) {
  o += "\nMonthly coefficients (statistics of the calibrated daily values against ASCE, mm/day)\n";
  o += "Month  Used  Days |  ETos coef    bias    RMSE      R2 |  ETrs coef    bias    RMSE      R2\n";
  for (int m = 0; m < 12; ++m) {
    o += fmt("%-5s %5d %5d", month_abbrev(m + 1), f.month[0][m].days_used, f.month[0][m].days);
    std::string note;
    for (int r = 0; r < kReferences; ++r) {
      const MonthFit& mf = f.month[r][m];
      o += fmt(" |     %s %7.3f %7.3f %7.3f", hgrvet_fixed(mf.coef, 6, 3).c_str(), shown(mf.bias_mm),
               shown(mf.rmse_mm), shown(mf.r2));
      if (mf.filled == nullptr) continue;
      // A month that could not be fitted says where its coefficient came from.
      std::string from = mf.from_month ? std::string(" (") + month_abbrev(mf.from_month) + ")" : std::string();
      note += std::string(note.empty() ? "  not fitted: " : ", ") + reference_name(static_cast<Reference>(r)) + " " +
              mf.filled + from;
    }
    o += note + "\n";
  }
  o += "\nEvery computable day, the days left out included (mm; shift: the coefficient fitted with them minus "
       "without, %)\n";
  o += "Month  Days |  ETos ASCE  calibrated    shift |  ETrs ASCE  calibrated    shift\n";
  for (int m = 0; m < 12; ++m) {
    const MonthAllDays& a = f.all[m];
    o += fmt("%-5s %5d", month_abbrev(m + 1), a.days);
    for (int r = 0; r < kReferences; ++r) {
      o += fmt(" | %10.1f %11.1f", a.asce_mm[r], a.cal_mm[r]);
      const bool fitted = f.month[r][m].filled == nullptr && f.month[r][m].ratio > 0 && a.ratio[r] > 0;
      o += fitted ? fmt(" %+7.2f%%", shown_pct(dropped_shift_pct(f, r, m))) : std::string("        -");
    }
    o += "\n";
  }
}

// The totals per year, and the validation of each year when it was asked for.
void year_lines(std::string& o, const Fit& f, const ReportExtras& x) {
  o += "\nTotals per year, mm (Hargreaves: before the coefficients)\n";
  o += "Year  Days |  ETos ASCE  calibrated |  ETrs ASCE  calibrated | Hargreaves\n";
  for (const YearTotals& y : f.years) {
    // A year whose days are not all used: absent, lacking a value or flagged.
    const int unused = days_in_year(y.year) - y.days;
    o += fmt("%04d  %4d | %10.1f %11.1f | %10.1f %11.1f | %10.1f", y.year, y.days, y.asce_mm[0], y.cal_mm[0],
             y.asce_mm[1], y.cal_mm[1], y.raw_mm);
    o += unused > 0 ? fmt("  (%d day%s of the year not used)\n", unused, unused == 1 ? "" : "s") : std::string("\n");
  }
  if (x.validation) {
    o += "\nLeave-one-year-out validation (each year against the coefficients fitted on the other years, mm/day)\n";
    o += "Year  Days |  ETos bias    RMSE      R2 |  ETrs bias    RMSE      R2\n";
    for (const YearCheck& c : *x.validation)
      o += fmt("%04d  %4d |  %9.3f %7.3f %7.3f |  %9.3f %7.3f %7.3f\n", c.year, c.days, shown(c.bias_mm[0]),
               shown(c.rmse_mm[0]), shown(c.r2[0]), shown(c.bias_mm[1]), shown(c.rmse_mm[1]), shown(c.r2[1]));
  }
}
}  // namespace

std::string report_table(const Station& st, const WeatherSeries& s, const Fit& f, const ReportExtras& x) {
  std::string o;
  run_lines(o, st, s, x);
  if (x.qc) qc_lines(o, *x.qc, x);
  month_lines(o, f);
  year_lines(o, f, x);
  return o;
}

std::string report_svg(const Station& st, const Fit& f) {
  const int W = 760, panel_h = 300, top = 50, left = 60, plot_w = 640, plot_h = 220;
  const int H = top + 2 * panel_h + 20;
  double ymax = 0;
  for (int r = 0; r < kReferences; ++r)
    for (int m = 0; m < 12; ++m) {
      const MonthFit& mf = f.month[r][m];
      ymax = std::max({ymax, mf.mean_asce_mm, mf.mean_raw_mm, mf.mean_cal_mm});
    }
  double step = 1;
  while (ymax / step > 8) step *= 2;
  const double yscale = std::ceil(ymax / step) * step;
  std::string o;
  o += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  o += fmt("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
           "font-family=\"sans-serif\" font-size=\"12\">\n",
           W, H, W, H);
  o += fmt("<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n", W, H);
  o += fmt("<text x=\"%d\" y=\"24\" font-size=\"15\" font-weight=\"bold\">%s: monthly mean reference ET, mm/day</text>\n",
           left, xml_escape(st.name).c_str());
  // The calibrated means equal the ASCE means by construction: ASCE is drawn
  // as a wide pale band with dots, the calibrated line thin on top of it.
  struct Series {
    const char* label;
    const char* colour;
    int width;
    const char* dash;
  } const series[3] = {{"ASCE", "#9cb9e8", 7, ""},
                       {"Hargreaves, raw", "#b0641c", 2, " stroke-dasharray=\"5,4\""},
                       {"Hargreaves, calibrated", "#1d6b2e", 2, ""}};
  for (int r = 0; r < kReferences; ++r) {
    const int y0 = top + r * panel_h;
    const int base = y0 + 20 + plot_h;
    o += fmt("<g>\n<text x=\"%d\" y=\"%d\" font-weight=\"bold\">%s</text>\n", left, y0 + 12,
             r == 0 ? "ETos (short reference)" : "ETrs (tall reference)");
    for (double v = 0; v <= yscale + 1e-9; v += step) {
      const double y = base - v / yscale * plot_h;
      o += fmt("<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n", left, y, left + plot_w, y);
      o += fmt("<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%g</text>\n", left - 6, y + 4, v);
    }
    o += fmt("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n", left, base, left + plot_w, base);
    o += fmt("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n", left, base, left, base - plot_h);
    auto xpos = [&](int m) { return left + plot_w * (m + 0.5) / 12.0; };
    for (int m = 0; m < 12; ++m)
      o += fmt("<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", xpos(m), base + 16, month_abbrev(m + 1));
    for (int k = 0; k < 3; ++k) {
      std::string pts;
      for (int m = 0; m < 12; ++m) {
        const MonthFit& mf = f.month[r][m];
        const double v = k == 0 ? mf.mean_asce_mm : k == 1 ? mf.mean_raw_mm : mf.mean_cal_mm;
        pts += fmt("%s%.1f,%.1f", m ? " " : "", xpos(m), base - v / yscale * plot_h);
      }
      o += fmt("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"%d\"%s points=\"%s\"/>\n", series[k].colour,
               series[k].width, series[k].dash, pts.c_str());
      if (k == 0)
        for (int m = 0; m < 12; ++m)
          o += fmt("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4.5\" fill=\"#1f4e9c\"/>\n", xpos(m),
                   base - f.month[r][m].mean_asce_mm / yscale * plot_h);
      const int ly = y0 + 12;
      const int lx = left + 200 + k * 150;
      o += fmt("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"%s\" stroke-width=\"%d\"%s/>\n", lx, ly - 4,
               lx + 24, ly - 4, series[k].colour, series[k].width, series[k].dash);
      if (k == 0) o += fmt("<circle cx=\"%d\" cy=\"%d\" r=\"4.5\" fill=\"#1f4e9c\"/>\n", lx + 12, ly - 4);
      o += fmt("<text x=\"%d\" y=\"%d\">%s</text>\n", lx + 30, ly, series[k].label);
    }
    o += "</g>\n";
  }
  o += "</svg>\n";
  return o;
}

}  // namespace hgrvet::calibrate
