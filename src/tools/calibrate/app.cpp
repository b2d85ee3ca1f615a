#include "tools/calibrate/app.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "kit/output/input_file.h"
#include "kit/weather/asce.h"
#include "kit/weather/plausibility.h"
#include "kit/weather/profiles.h"
#include "tools/calibrate/coef_file.h"
#include "tools/calibrate/coef_range.h"
#include "tools/calibrate/day_values.h"
#include "kit/weather/columns.h"
#include "kit/weather/csv.h"
#include "kit/weather/daily_file.h"
#include "kit/base/failure.h"
#include "kit/weather/fill.h"
#include "tools/calibrate/fit.h"
#include "tools/calibrate/hargreaves_base.h"
#include "tools/calibrate/html_report.h"
#include "kit/hgrvet/number_text.h"
#include "kit/output/output_file.h"
#include "tools/calibrate/qc.h"
#include "tools/calibrate/report.h"
#include "kit/hgrvet/station.h"
#include "kit/base/text_out.h"
#include "kit/base/units.h"
#include "kit/weather/reading_options.h"
#include "kit/weather/weather.h"
#include "runtime/platform.h"

namespace hgrvet::calibrate {


namespace {


Station station_from(const Args& o) {
  // The three required options are tested in this order, so the message names the first one
  // missing. Like the rest of the parsing, this relies on usage() not returning: the o.get calls
  // below take the options as present.
  for (const char* k : {"name", "lat", "elev"})
    if (!o.has(k)) usage(std::string("missing option --") + k);
  Station st = station_from_texts(o.get("name"), o.get("lat"), o.get("elev"));
  if (o.has("wind-height")) {
    const auto h = parse_number(o.get("wind-height"));
    // The test for no number comes first, so *h is read just when there is one. Both ends are
    // accepted, 0.5 as well as 100.
    if (!h || *h < 0.5 || *h > 100) usage("--wind-height " + o.get("wind-height") + ": give metres, 0.5 to 100");
    st.wind_height_m = *h;
    // Kept apart from the height itself because write_outputs prints a note when the height was
    // left to the default. A user who gives --wind-height 2 gets the same computation but no note.
    st.wind_height_given = true;
  }
  if (o.has("rso")) {
    const std::string& form = o.get("rso");
    if (form != "simple" && form != "full") usage("--rso " + quote_text(form) + ": give simple or full");
    st.full_clear_sky = form == "full";
  }
  return st;
}

// --missing-months keep|nearest|VALUE: what a month that cannot be fitted gets.
// The rule only: keep's values are those of the --into block, read later.
MissingMonths missing_months_from(const Args& o) {
  MissingMonths mm;
  if (!o.has("missing-months")) return mm;
  const std::string& v = o.get("missing-months");
  if (v == "keep") {
    if (!o.has("into")) usage("--missing-months keep takes the values of the --into block: give --into and --station");
    mm.rule = MissingMonths::Rule::Keep;
  } else if (v == "nearest") {
    mm.rule = MissingMonths::Rule::Nearest;
  } else {
    const auto x = parse_number(v);
    const std::optional<float> c = x ? coefficient_in_layout(*x) : std::nullopt;
    if (!c)
      usage("--missing-months " + quote_text(v) + ": give keep, nearest or a coefficient " + kLayoutRange +
            " (what the block's (12F6.3) rows hold)");
    mm.rule = MissingMonths::Rule::Value;
    mm.value = *c;
  }
  return mm;
}

// --qc-skip: the checks turned off, by their names.
QcChecks qc_checks(const Args& o) {
  QcChecks checks;
  if (!o.has("qc-skip")) return checks;
  for (const std::string& name : split_list(o.get("qc-skip"))) {
    const Check c = check_named(name);
    // check_named answers kCount for a name it does not know. The message then lists the names
    // from check_name, so a check added to the enum shows up there without a change here.
    if (c == Check::kCount) {
      std::string known;
      for (int k = 0; k < kChecks; ++k) known += std::string(k ? ", " : "") + check_name(static_cast<Check>(k));
      usage("--qc-skip " + quote_text(name) + ": not a check; give one or more of " + known);
    }
    // Entries are addressed by the enum's value, and one that is already off stays off, so a name
    // given twice does no harm.
    checks.on[static_cast<int>(c)] = false;
  }
  return checks;
}

// Makes 72 characters: twelve fields of six, with no separator of their own. A value such as
// 10.000 fills its field and touches the one before it. The parameter is a plain pointer despite
// the [12], so the caller must supply twelve values.
std::string row_text(const float v[12]) {
  std::string s;
  for (int m = 0; m < 12; ++m) s += hgrvet_fixed(v[m], 6, 3);
  return s;
}

// Works on its own copy and takes blanks off the end only. Text that is empty or all blanks gives
// an empty string; the test for empty has to come before back(), which needs a character to look
// at.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A description as read (28 characters) with its control bytes shown
// escaped, so that the listing stays one line per row.
std::string escape_description(const std::string& d) {
  // Borrows the escaping of quote_text and cuts off the quote at each end. This holds as long as
  // quote_text adds exactly one character on either side; with a result shorter than two
  // characters the unsigned length would wrap.
  const std::string q = quote_text(d);
  return q.substr(1, q.size() - 2);
}

std::string list_blocks(const std::string& file) {
  TextForm form = TextForm::Bytes;
  const std::string bytes = read_text_file(file, "coefficient file", &form);
  const std::vector<StationBlock> blocks = read_coefficient_file(bytes, file);
  std::string o = file + ": " + std::to_string(blocks.size()) + " station blocks as hgrvet reads them";
  // Read as its text here, but hgrvet itself takes the bytes of the file.
  o += form == TextForm::Bytes ? "\n" : " once saved as UTF-8 (the file is UTF-16, which hgrvet does not read)\n";
  o += "Block  Line  Description                   Jan   Feb   Mar   Apr   May   Jun   Jul   Aug   Sep   Oct   Nov   Dec\n";
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const StationBlock& b = blocks[i];
    o.append(fmt("%5zu %5d  ", i + 1, b.line))
        .append(escape_description(b.description))
        .append(" ETrs")
        .append(row_text(b.etrs))
        .append("\n");
    o.append(41, ' ').append("ETos").append(row_text(b.etos)).append("\n");
  }
  return o;
}

// A value of the --export-asce table: three decimals, as printf's "%.3f".
// The decimals of every number of the --export-asce file.
constexpr int kCsvDecimals = 3;

}  // namespace

Settings parse_settings(const Args& o) {
  Settings s;
  s.csv = o.positional.empty() ? std::string() : o.positional[0];
  if (s.csv.empty()) usage("no weather file named: hgrvet-calibrate --name TEXT --lat LAT --elev VALUE WEATHER.csv");
  s.station = station_from(o);
  s.reading = weather_options(o);
  s.aliases = column_aliases(o);
  if (o.has("profile")) s.profile = o.get("profile");
  s.date_format_given = o.has("date-format");
  if (o.has("min-days")) s.min_days = static_cast<int>(option_integer(o, "min-days", 0, kMostMinDays));
  s.fill_run = fill_option(o);
  if (o.has("fill") && !o.has("export-daily"))
    usage("--fill fills the gaps of the daily file: it goes with --export-daily");
  if (o.has("validate") && o.get("validate") != "leave-one-year-out")
    usage("--validate " + quote_text(o.get("validate")) + ": the one method is leave-one-year-out");
  s.validate = o.has("validate");
  s.keep_flagged = o.has("keep-flagged");
  s.accept_implausible = o.has("accept-implausible");
  s.qc = qc_checks(o);
  s.missing = missing_months_from(o);
  if (o.has("into") != o.has("station")) usage(o.has("into") ? "--into needs --station N" : "--station needs --into FILE");
  if (o.has("station")) s.station_no = static_cast<int>(option_integer(o, "station", 1, kStations));
  if (o.has("into")) s.into = o.get("into");
  if (o.has("report-year")) {
    if (!o.has("report")) usage("--report-year chooses the year the HTML report draws: it goes with --report FILE.html");
    s.report_year = static_cast<int>(option_integer(o, "report-year", 1, 9999));
  }
  for (const auto& [option, values] : o.lists)
    for (const std::string& v : values) s.options_given.push_back("--" + option + (v.empty() ? "" : " " + v));
  for (const std::string& p : o.positional) s.options_given.push_back(p);

  // Every target is checked before anything is read: a device, a FIFO, a
  // read-only file or a file with other hard links is refused at once.
  for (const char* k : {"chart", "export-daily", "export-asce", "qc-report", "report", "into"})
    if (o.has(k)) s.targets.push_back({k, o.get(k)});
  FilesInUse files;
  files.input(s.csv, "the weather file");
  int to_stdout = 0;
  for (const Target& t : s.targets) {
    if (t.to_stdout()) {
      if (std::string(t.option) == "into") usage("--into needs a coefficient file, not standard output");
      if (++to_stdout > 1) usage("only one output may go to standard output (-): write the others to files");
      continue;
    }
    if (std::string(t.option) == "into") {
      platform::FileInfo info;
      platform::SysError e;
      if (platform::file_ops().info(t.name.c_str(), &info, &e) && info.kind == platform::FileKind::Missing)
        throw Failure(t.name + ": no such coefficient file: --into replaces a block of an existing one, so "
                      "correct the name or copy a coefficient file (COEFHGRV.DAT) there first");
    }
    // --into is read and replaced by design; every other clash is refused.
    files.output(t.name, std::string("--") + t.option);
    check_target(t.name);
  }
  return s;
}

Inputs read_inputs(const Settings& s) {
  Inputs in;
  if (!s.into.empty()) {
    // The block is written back into the file's bytes, which hgrvet reads as
    // they are: a UTF-16 file is refused, for hgrvet could read it neither
    // before nor after.
    TextForm form = TextForm::Bytes;
    in.into_bytes = read_text_file(s.into, "coefficient file", &form);
    if (form != TextForm::Bytes)
      throw Failure(s.into + ": the file is UTF-16, which hgrvet does not read: save it as UTF-8 (or ANSI), then run "
                             "--into again");
    in.replaced = read_coefficient_file(in.into_bytes, s.into)[static_cast<std::size_t>(s.station_no - 1)];
  }
  ProfiledTable t = read_profiled_table(read_text_file(s.csv), s.csv, s.profile, s.date_format_given, s.aliases,
                                        s.reading);
  in.table = std::move(t.table);
  in.columns = t.columns;
  in.series = read_weather(in.table, in.columns, t.options);
  in.series.layout = t.note;
  in.profile = std::move(t.profile);
  return in;
}

void take_profile_wind(Settings* s, const Inputs& in) {
  if (!in.profile || in.profile->wind_height_m <= 0 || s->station.wind_height_given) return;
  s->station.wind_height_m = in.profile->wind_height_m;
  s->station.wind_height_from = in.profile->title;
}

Days check_days(const Settings& s, const Inputs& in) {
  const WeatherSeries& series = in.series;
  const Station& st = s.station;
  Days out;
  out.qc = quality_control(series, st, s.qc);
  out.missing = s.missing;
  if (out.missing.rule == MissingMonths::Rule::Keep)
    for (int m = 0; m < 12; ++m) {
      out.missing.kept[0][m] = in.replaced.etos[m];
      out.missing.kept[1][m] = in.replaced.etrs[m];
    }
  out.records.reserve(series.days.size());
  out.fit.reserve(series.days.size());
  out.terms.reserve(series.days.size());
  out.computable.reserve(series.days.size());
  out.other_etohgrv.reserve(series.days.size());
  std::vector<double> etos_of_day;  // the reference ETos of each day, -1 when it has none
  etos_of_day.reserve(series.days.size());
  // RA once a year, the station's sun terms once a day of the year, Rs by the
  // correction of a pyranometer that reads high.
  DayValues values(st, out.qc.rs_factor);
  for (std::size_t i = 0; i < series.days.size(); ++i) {
    const WeatherDay& d = series.days[i];
    out.records.push_back(values.record(d));
    const DailyRecord& r = out.records.back();
    FitDay f;
    f.year = d.date.year;
    f.month = d.date.month;
    const Quantity lacking = lacking_for_fit(series, d);
    if (lacking != Quantity::kCount && out.lacking_days++ == 0)
      out.first_lacking = date_text(d.date) + ", line " + std::to_string(d.line) + ", " + in.columns[lacking].name;
    // hgrvet's Hargreaves value needs tmax >= tmin (its square root of the range).
    const bool computable = lacking == Quantity::kCount && r.TMX >= r.TMN;
    out.computable.push_back(computable);
    f.computable = computable;
    f.usable = computable && (!out.qc.flagged[i] || s.keep_flagged);
    float other = 0;
    const float ra_day = values.ra(d);
    if (computable) {
      try {
        f.etohgrv = hgrvet_etohgrv(ra_day, r.TMX, r.TMN, r.TAV);
        if (series.has_tavg) {
          // The other convention, as the daily file would carry it.
          WeatherDay mid = d;
          mid.tavg_f = (d.tmax_f + d.tmin_f) / 2.0;
          other = hgrvet_etohgrv(ra_day, r.TMX, r.TMN, values.record(mid).TAV);
        }
      } catch (const Failure& e) {
        throw Failure(place(series.file, d.line) + ": " + e.what());
      }
    }
    out.other_etohgrv.push_back(other);
    const AsceTerms terms = values.terms(d);  // Rs corrected for a pyranometer that reads high
    out.terms.push_back(terms);
    for (int k = 0; k < kReferences; ++k)
      f.asce_mm[k] = series.given[k] ? d.given_mm[k] : computable ? asce_et(terms, static_cast<Reference>(k)) : 0.0;
    etos_of_day.push_back(computable ? f.asce_mm[0] : -1.0);
    out.fit.push_back(f);
  }
  // Data that pass every daily limit may still be labelled with the wrong
  // unit: the months and years are looked at before anything is fitted.
  std::vector<Implausible> implausible = implausible_columns(series, in.columns, st);
  for (const Implausible& x : implausible_years(series, in.columns, etos_of_day)) implausible.push_back(x);
  // The fitted coefficients themselves, against the range calibrated stations show.
  for (const Implausible& x : implausible_coefficients(series, in.columns, st, out.qc.rs_factor, out.fit, s.min_days))
    implausible.push_back(x);
  refuse_implausible(implausible, s.accept_implausible, "hgrvet-calibrate", &out.implausible_notes);
  out.network = compare_with_network(series, in.columns, out.fit, out.computable);
  return out;
}

Fitted fit_days(const Settings& s, const Days& days) {
  Fitted out;
  try {
    // Sees every day, with the usable mark deciding which count. The validation below gets the
    // same minimum and the same rule for missing months, so it judges the procedure that made
    // these coefficients.
    out.fit = fit_coefficients(days.fit, s.min_days, days.missing);
  } catch (const Failure& f) {
    throw Failure(s.csv + ": " + f.what());
  }
  if (s.validate) {
    try {
      out.validation = leave_one_year_out(days.fit, s.min_days, days.missing);
    } catch (const Failure& f) {
      throw Failure(s.csv + ": " + f.what());
    }
  }
  for (std::size_t m = 0; m < 12; ++m) {
    // Month index 0 is January. Reference 0 goes to etos and 1 to etrs; swapping them would still
    // compile and give the short reference the tall one's coefficients.
    out.etos[m] = out.fit.month[0][m].coef;
    out.etrs[m] = out.fit.month[1][m].coef;
  }
  return out;
}

namespace {
// Which average temperature hgrvet gets, and with a tavg column what the other
// convention would make of the calibrated ETos over the days used.
std::string average_note(const WeatherSeries& series, const Columns& cols, const Days& days, const Fitted& fitted) {
  if (!series.has_tavg) return "(max+min)/2: the file has no average temperature column";
  double given = 0, other = 0;
  std::vector<int> years;
  for (std::size_t i = 0; i < days.fit.size(); ++i) {
    const FitDay& f = days.fit[i];
    if (!f.usable) continue;
    const float coef = fitted.etos[static_cast<std::size_t>(f.month - 1)];
    given += calibrated_mm(coef, f.etohgrv);
    other += calibrated_mm(coef, days.other_etohgrv[i]);
    if (years.empty() || years.back() != f.year) years.push_back(f.year);
  }
  if (years.empty() || !(given > 0)) return cols[Quantity::Tavg].name + " from the file, as hgrvet reads it";
  const double n = static_cast<double>(years.size());
  return fmt(
      "%s from the file, as hgrvet reads it; with (max+min)/2 instead, the calibrated ETos of the days "
      "used would be %.1f mm a year instead of %.1f (%+.1f %%)",
      cols[Quantity::Tavg].name.c_str(), other / n, given / n, (other - given) / given * 100.0);
}
}  // namespace

namespace {

// What the text report says beside the fit: quality control, the days that
// lack an input, the validation, the average temperature and the network's
// own reference ET.
ReportExtras report_extras(const Settings& s, const Inputs& in, const Days& days, const Fitted& fitted) {
  ReportExtras extras;
  extras.qc = &days.qc;
  extras.keep_flagged = s.keep_flagged;
  extras.lacking_days = days.lacking_days;
  extras.first_lacking = days.first_lacking;
  if (s.validate) extras.validation = &fitted.validation;
  extras.average = average_note(in.series, in.columns, days, fitted);
  extras.network = network_report(in.series, days.network);
  return extras;
}

// An output's text and the line that names it once it is in place.
struct Output {
  std::string text, note;
};

Output qc_report_output(const Target& t, const WeatherSeries& series, const Days& days) {
  return {qc_report_csv(series, days.qc) + network_qc_rows(series, days.network),
          "Quality-control report: " + t.name + " (" + std::to_string(days.qc.flags.size()) + " findings" +
              (days.network.any() ? ", " + std::to_string(days.network.beyond.size()) +
                                        " days beyond the network's own reference ET"
                                  : std::string()) +
              ")\n"};
}

// hgrvet's daily input file of the whole years, with the days --fill filled
// listed.
Output export_daily_output(const Target& t, const Settings& s, const Inputs& in) {
  const WeatherSeries& series = in.series;
  const Columns& cols = in.columns;
  // The coefficients need no daily file: leaving it out is always a way on.
  const DailyExport x = export_daily(s.station, series, cols, s.fill_run,
                                     "; or leave out --export-daily: the coefficients are fitted without the daily "
                                     "file (--missing-months for a month they lack)");
  std::string note =
      "Daily input file " + t.name + ": years " + std::to_string(x.first) + " to " + std::to_string(x.last);
  if (s.fill_run > 0) {
    // Short gaps filled for the daily file only; the fit above never saw them.
    note += ", " + std::to_string(x.filled.size()) + " day" + (x.filled.size() == 1 ? "" : "s") + " filled (--fill " +
            std::to_string(s.fill_run) + ")";
  }
  note += "\n";
  for (const FilledDay& f : x.filled) note += "  " + filled_day_text(f, cols) + "\n";
  if (!series.has_precip) note += "  precipitation: not in the data; the file carries 0.00 for every day\n";
  return {x.text, note};
}

// The --export-asce table: per day the ASCE terms and reference ET, and the
// raw and calibrated Hargreaves values. Compiled apart from write_outputs,
// whose loop over the outputs costs its loop over the days some 25
// instructions a day when it is inlined there.
[[gnu::noinline]] std::string export_asce_text(const WeatherSeries& series, const Days& days, const Fitted& fitted) {
  const float* etrs = fitted.etrs.data();
  const float* etos = fitted.etos.data();
  std::string rows =
      "date,used,ra_mj_m2,rso_mj_m2,rs_rso,es_kpa,ea_kpa,u2_m_s,etos_asce_mm,etrs_asce_mm,hargreaves_raw_mm,"
      "etos_hargreaves_mm,etrs_hargreaves_mm\n";
  rows.reserve(rows.size() + series.days.size() * 96);  // a day's row is about 80 bytes
  {
    // The writer hands its last block to `rows` as it goes out of scope.
    BlockWriter row(rows);
    for (std::size_t i = 0; i < series.days.size(); ++i) {
      const WeatherDay& d = series.days[i];
      const FitDay& f = days.fit[i];
      const AsceTerms& tm = days.terms[i];
      const bool computable = days.computable[i];
      const bool w = series.weather && computable;
      // Each value laid out in place, a blank cell where it is not known.
      auto value = [&row](bool known, double v) {
        if (known) row.fixed<kCsvDecimals>(v);
      };
      char* const date = row.room_for(16);
      row.advance(static_cast<std::size_t>(put_date_text(date, d.date) - date));
      row.put(',');
      row.put(f.usable ? '1' : '0');
      row.put(',');
      row.fixed<kCsvDecimals>(tm.ra);
      row.put(',');
      row.fixed<kCsvDecimals>(tm.rso);
      row.put(',');
      value(w, d.rs_mj * days.qc.rs_factor / tm.rso);
      row.put(',');
      value(w, tm.es);
      row.put(',');
      value(w, tm.ea);
      row.put(',');
      value(w, tm.u2);
      row.put(',');
      for (int k = 0; k < kReferences; ++k) {
        value(computable, f.asce_mm[k]);
        row.put(',');
      }
      value(computable, f.etohgrv * kMmPerInch);
      for (int k = 0; k < kReferences; ++k) {
        row.put(',');
        if (computable)
          row.fixed<kCsvDecimals>(
              calibrated_mm(k == 0 ? etos[d.date.month - 1] : etrs[d.date.month - 1], f.etohgrv));
      }
      row.put('\n');
    }
  }
  return rows;
}

}  // namespace

namespace {

// The station block's text, made (and read back) once for the text report
// and the HTML report.
class BlockText {
 public:
  BlockText(const Station& st, const Fitted& fitted) : st_(st), fitted_(fitted) {}
  const std::string& operator()() {
    if (text_.empty()) text_ = block_text(st_.name, fitted_.etrs.data(), fitted_.etos.data(), "\n");
    return text_;
  }

 private:
  const Station& st_;
  const Fitted& fitted_;
  std::string text_;
};

// What staging the outputs leaves for the report: the lines naming the files,
// and the text of the one output that goes to standard output.
struct Staged {
  std::string notes, stdout_export;
};

// Every output's text made and staged in the order of the targets (the
// --into file renamed last); one given as - is kept for standard output.
Staged stage_outputs(const Settings& s, const Inputs& in, const Days& days, const Fitted& fitted, BlockText& block,
                     OutputSet& outputs) {
  const WeatherSeries& series = in.series;
  const Station& st = s.station;
  Staged staged;
  auto deliver = [&](const Target& t, const Output& o) {
    if (t.to_stdout()) {
      staged.stdout_export = o.text;
    } else {
      outputs.stage(t.name, o.text);
      staged.notes += o.note;
    }
  };
  for (const Target& t : s.targets) {
    const std::string opt = t.option;
    if (opt == "chart") {
      deliver(t, {report_svg(st, fitted.fit), "Chart: " + t.name + "\n"});
    } else if (opt == "report") {
      deliver(t, {html_report(s, in, days, fitted, block()), "HTML report: " + t.name + "\n"});
    } else if (opt == "qc-report") {
      deliver(t, qc_report_output(t, series, days));
    } else if (opt == "export-daily") {
      deliver(t, export_daily_output(t, s, in));
    } else if (opt == "export-asce") {
      deliver(t, {export_asce_text(series, days, fitted), "ASCE terms per day: " + t.name + "\n"});
    } else if (opt == "into") {
      // Renamed after every other output: a run ended part way never leaves
      // a new block beside the old files it was fitted with.
      outputs.stage(t.name,
                    replace_block(in.into_bytes, t.name, s.station_no, st.name, fitted.etrs.data(),
                                  fitted.etos.data()),
                    Rename::Last);
      staged.notes += "Block " + std::to_string(s.station_no) + " of " + t.name + " replaced (was " +
                      quote_text(trimmed(in.replaced.description)) + ")\n";
    }
  }
  return staged;
}

}  // namespace

RunResult write_outputs(const Settings& s, const Inputs& in, const Days& days, const Fitted& fitted,
                        OutputSet& outputs) {
  const Station& st = s.station;
  // The texts of every output, staged; standard output is written and checked
  // by the program's road before the renames.
  std::string report = report_table(st, in.series, fitted.fit, report_extras(s, in, days, fitted));
  BlockText block(st, fitted);
  const Staged staged = stage_outputs(s, in, days, fitted, block, outputs);
  // The lines naming the files are said once the files are in place (after
  // the renames), and what follows them in the report with them.
  std::string done = staged.notes.empty() ? std::string() : "\n" + staged.notes;
  if (s.into.empty()) {
    std::string& tail = staged.notes.empty() ? report : done;
    tail += "\nStation block for COEFHGRV.DAT (description, ETrs row, ETos row):\n";
    tail += block();
  }
  RunResult res;
  if (in.series.weather && !st.wind_height_given && st.wind_height_from.empty())
    res.err += "hgrvet-calibrate: note: wind taken as measured at 2 m (--wind-height not given); a network that "
               "measures at 3 m or 10 m would change the coefficients\n";
  res.err += days.implausible_notes;
  // With an output on standard output, the report goes to standard error.
  const bool export_on_stdout =
      std::any_of(s.targets.begin(), s.targets.end(), [](const Target& t) { return t.to_stdout(); });
  res.out = export_on_stdout ? staged.stdout_export : report;
  if (export_on_stdout) res.err = report + res.err;
  (export_on_stdout ? res.done_err : res.done_out) = done;
  return res;
}

namespace {

// The whole run: parse → read → check → fit → write, every target and input
// checked before anything is staged.
RunResult run_checked(const Args& o, OutputSet& outputs) {
  if (o.positional.size() > 1) usage("more than one weather file: " + o.positional[0] + " and " + o.positional[1] +
                                      ": give one, and quote a value that holds blanks (--name \"FALLON NV\", "
                                      "--missing \"NA,NO RECORD\")");
  if (o.has("list")) {
    for (const char* k : {"into", "chart", "export-daily", "export-asce", "qc-report", "report", "validate"})
      if (o.has(k)) usage(std::string("--list shows a file; it does not go with --") + k);
    if (!o.positional.empty()) usage("--list shows a coefficient file; it takes no weather file");
    RunResult res;
    res.out = list_blocks(o.get("list"));
    return res;
  }
  if (o.has("profile") && o.get("profile") == "list") {
    RunResult res;
    res.out = profiles_listing();
    return res;
  }
  Settings settings = parse_settings(o);
  // The coefficient file of --into is read, changed and renamed back under
  // its lock, so that runs changing other blocks at once each keep theirs.
  if (!settings.into.empty()) outputs.lock(settings.into);
  const Inputs inputs = read_inputs(settings);
  take_profile_wind(&settings, inputs);
  const Days days = check_days(settings, inputs);
  const Fitted fitted = fit_days(settings, days);
  return write_outputs(settings, inputs, days, fitted, outputs);
}

}  // namespace

RunResult run(const std::vector<std::string>& args, const StdoutSink& emit) {
  static const Program program{"hgrvet-calibrate", help_text(), options()};
  return run_program(program, args, run_checked, emit);
}

}  // namespace hgrvet::calibrate
