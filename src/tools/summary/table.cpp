#include "tools/summary/table.h"

#include "tools/summary/html_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>

#include "kit/base/text_out.h"
#include "kit/batch/batch_record.h"
#include "kit/check/check.h"
#include "kit/hgrvet/hgrvet_files.h"
#include "kit/batch/manifest.h"
#include "kit/output/file_names.h"
#include "kit/output/input_file.h"
#include "kit/output/output_file.h"
#include "kit/base/units.h"
#include "runtime/platform.h"
#include "runtime/platform_process.h"

namespace hgrvet::tools::summary {

using kit::fmt;
using kit::xml_escape;

std::vector<StationYear> station_years(const OutputFile& f, const std::string& output) {
  std::vector<StationYear> out;
  for (const OutputLine& d : f.days) {
    if (out.empty() || out.back().year != d.year) out.push_back(StationYear{f.name, output, d.year, {}});
    out.back().totals.add(d);
  }
  return out;
}

namespace {
// A CSV cell: quoted when it holds a comma, a quote or a line end.
std::string cell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string q = "\"";
  for (const char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}
}  // namespace

std::string stations_csv(const std::vector<StationYear>& rows, bool mm) {
  const char* unit = mm ? "mm" : "in";
  std::string o = fmt("station,output,year,days,etos_%s,etrs_%s,precip_%s\n", unit, unit, unit);
  for (const StationYear& r : rows) {
    o += cell(r.station);
    o += ',';
    o += cell(r.output);
    o += fmt(",%d,%d,", r.year, r.totals.days);
    o += et_text(r.totals.etos_th, mm);
    o += ',';
    o += et_text(r.totals.etrs_th, mm);
    o += ',';
    o += precip_text(r.totals.precip_hu, mm);
    o += '\n';
  }
  return o;
}

std::string stations_chart(const std::vector<StationYear>& rows, bool mm) {
  const double scale = mm ? 25.4 : 1.0;
  // One series per output file, in the order first met.
  std::vector<std::string> order;
  std::map<std::string, std::vector<const StationYear*>> series;
  int first_year = 0, last_year = 0;
  double top = 0;
  if (!rows.empty()) first_year = last_year = rows.front().year;
  for (const StationYear& r : rows) {
    if (!series.count(r.output)) order.push_back(r.output);
    series[r.output].push_back(&r);
    first_year = std::min(first_year, r.year);
    last_year = std::max(last_year, r.year);
    top = std::max(top, static_cast<double>(r.totals.etos_th) / 1000.0 * scale);
  }
  const double step = top <= 0 ? 1.0 : std::pow(10.0, std::floor(std::log10(top)));
  const double ytop = top <= 0 ? 1.0 : std::ceil(top / step) * step;
  const bool legend = order.size() <= 12;
  const int W = 1040, left = 70, right = legend ? 320 : 20, top_margin = 50, plot_h = 400, H = top_margin + plot_h + 50;
  const int plot_w = W - left - right;
  const int span = std::max(1, last_year - first_year);
  auto x = [&](int year) { return left + plot_w * static_cast<double>(year - first_year) / span; };
  auto y = [&](double v) { return top_margin + plot_h - v / ytop * plot_h; };
  const char* const palette[] = {"#1d6b2e", "#b0641c", "#1f4e9c", "#9c1f4e", "#6b5a1d", "#1d6b6b",
                                 "#5a1d9c", "#9c8a1f", "#3a3a3a", "#c0392b", "#16a085", "#7f8c8d"};
  std::string o = fmt(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
      "font-family=\"sans-serif\" font-size=\"12\">\n",
      W, H, W, H);
  o += fmt("<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n", W, H);
  o += fmt("<text x=\"%d\" y=\"26\" font-size=\"15\" font-weight=\"bold\">Annual ETos per station, %s (%zu "
           "output files)</text>\n",
           left, mm ? "mm" : "inches", order.size());
  // A dot at each year as well, where they are few enough to draw (one year alone has no line).
  const bool dots = rows.size() <= 5000;
  for (int k = 0; k <= 5; ++k) {
    const double v = ytop * k / 5.0;
    o += fmt("<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n", left, y(v), left + plot_w, y(v));
    o += fmt("<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%g</text>\n", left - 6, y(v) + 4, v);
  }
  const int label_every = std::max(1, span / 20);
  for (int yr = first_year; yr <= last_year; yr += label_every)
    o += fmt("<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\" font-size=\"10\">%d</text>\n", x(yr),
             top_margin + plot_h + 16, yr);
  o += fmt("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n", left, top_margin + plot_h,
           left + plot_w, top_margin + plot_h);
  for (std::size_t s = 0; s < order.size(); ++s) {
    const std::vector<const StationYear*>& points = series[order[s]];
    const char* colour = palette[s % std::size(palette)];
    const std::string title = xml_escape(points.front()->station + " (" + order[s] + ")");
    o += fmt("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" points=\"", colour);
    for (std::size_t i = 0; i < points.size(); ++i) {
      o += fmt("%s%.1f,%.1f", i ? " " : "", x(points[i]->year),
               y(static_cast<double>(points[i]->totals.etos_th) / 1000.0 * scale));
    }
    o += "\"><title>";
    o += title;
    o += "</title></polyline>\n";
    for (std::size_t i = 0; dots && i < points.size(); ++i)
      o += fmt("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2.5\" fill=\"%s\"/>\n", x(points[i]->year),
               y(static_cast<double>(points[i]->totals.etos_th) / 1000.0 * scale), colour);
    if (legend) {
      const int ly = top_margin + 10 + static_cast<int>(s) * 18;
      o += fmt("<rect x=\"%d\" y=\"%d\" width=\"20\" height=\"8\" fill=\"%s\"/>\n", left + plot_w + 12, ly - 8, colour);
      o += fmt("<text x=\"%d\" y=\"%d\">", left + plot_w + 38, ly);
      // The file's name as well: outputs of one weather file carry one station name.
      o += xml_escape(kit::name_of(kit::as_path(order[s]).filename()) + ": " + points.front()->station);
      o += "</text>\n";
    }
  }
  o += "</svg>\n";
  return o;
}

namespace {
// One output file of the run: as named, what makes it whole when it is not,
// and the manifest row that names it (its input gives the study period).
struct Source {
  std::string file;
  std::string mend;
  const kit::ManifestRow* row = nullptr;
};

// The study period of a manifest row's input, read with hgrvet's own READ
// statements of the daily file's header: BEGIN, END1 and the line of END1.
struct Period {
  int begin = 0, end1 = 0, line = 0;
};
Period input_period(const kit::ManifestRow& row, const std::string& manifest) {
  const std::string input = kit::name_of(row.input);
  const std::string whose = "the input of row " + std::to_string(row.number) + " of " + manifest +
                            ", whose output is held against its study period";
  std::string bytes;
  try {
    bytes = read_existing_file(input, "daily input file");
  } catch (const Failure& f) {
    throw Failure(std::string(f.what()) + " (" + whose + ")", f.status);
  }
  const LineFile lines(std::move(bytes));
  DailyInput daily(lines);
  const DailyHeader h = daily.read_header();
  if (!h.period_read()) {
    const Statement& st = h.lat_read() ? h.period : h.name_lat;
    throw Failure(place(input, st.last_line) + ": the study period cannot be read (" + whose + "); hgrvet-check " +
                  input + " names the fault");
  }
  return Period{h.begin, h.end1, h.period.last_line};
}

// The output files of the run: those named, then those of the manifest's
// rows; `mend` is what makes a missing one whole.
std::vector<Source> sources_of(const Args& a, const kit::Manifest& manifest, std::string* mend) {
  std::vector<Source> sources;
  for (const std::string& f : a.positional) sources.push_back(Source{f, kRunAgain, nullptr});
  *mend = "name only hgrvet's output files";
  if (!a.has("manifest")) return sources;
  const std::string& m = a.get("manifest");
  for (const kit::ManifestRow& r : manifest.rows)
    sources.push_back(Source{kit::name_of(r.output),
                             "run hgrvet again for row " + std::to_string(r.number) + " of " + m + " (hgrvet-batch " +
                                 m + " --only-missing)",
                             &r});
  *mend = "hgrvet-batch " + m + " --status shows each row's state, --only-missing runs the rest";
  return sources;
}

// Which of the table, the chart and the page go to standard output. The
// table goes there unless --csv names a file; at most one of them may.
struct OnStdout {
  bool table, chart, report;
  bool any() const { return table || chart || report; }
};
OnStdout on_stdout(const Args& a) {
  const OnStdout o{!a.has("csv") || a.get("csv") == "-", a.has("chart") && a.get("chart") == "-",
                   a.has("report") && a.get("report") == "-"};
  if (o.table && o.chart) usage("only one of the table and --chart may go to standard output (give --csv FILE)");
  if (o.report && (o.table || o.chart))
    usage("--report - takes standard output alone: give --csv FILE (and --chart FILE)");
  return o;
}

// Every file the run reads, and every file the manifest names, is no output
// of this program: a row's input and coefficient file are none either.
void refuse_outputs_in_use(const Args& a, const std::vector<Source>& sources, const kit::Manifest& manifest) {
  FilesInUse in_use;
  if (a.has("manifest")) in_use.input(a.get("manifest"), "the manifest");
  for (const Source& s : sources) in_use.input(s.file, "the output file");
  for (const kit::ManifestRow& r : manifest.rows) {
    const std::string row = " of manifest row " + std::to_string(r.number);
    in_use.input(kit::name_of(r.input), "the daily input" + row);
    in_use.input(kit::name_of(r.coef), "the coefficient file" + row);
  }
  for (const char* k : {"csv", "chart", "report"}) {
    if (!a.has(k) || a.get(k) == "-") continue;
    in_use.output(a.get(k), std::string("--") + k);
    check_target(a.get(k));
  }
  if (std::count_if(sources.begin(), sources.end(), [](const Source& s) { return s.file == "-"; }) > 1)
    usage("standard input (-) can be read only once: name the other output files by their names");
}

// One output named twice (two manifest rows, a name and a symbolic link to
// it, or two hard links of one file) would count its years twice in the
// table: each is refused, told by the name its links lead to and by the
// file's identity.
void refuse_named_twice(const std::vector<Source>& sources) {
  std::map<std::string, std::string> by_real;                            // resolved name -> as named
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> by_id;  // device, file -> as named
  for (const Source& s : sources) {
    if (s.file == "-") continue;
    std::string real;
    platform::SysError e;
    if (!platform::file_ops().resolve(s.file.c_str(), &real, &e)) real.clear();
    const platform::FileIdentity id = platform::file_identity(s.file);
    const std::string* other = nullptr;
    if (!real.empty() && by_real.count(real)) other = &by_real[real];
    if (!other && id.known && by_id.count({id.device, id.file})) other = &by_id[{id.device, id.file}];
    if (other)
      throw Failure(s.file + ": the same output file as " + *other +
                    ", named twice; its years would be counted twice (name each output once)");
    if (!real.empty()) by_real.emplace(real, s.file);
    if (id.known) by_id.emplace(std::make_pair(id.device, id.file), s.file);
  }
}

// Every output file that is not there, in one message with what mends it
// ("-" is standard input).
void refuse_missing(const std::vector<Source>& sources, const std::string& mend) {
  std::vector<std::string> missing;
  for (const Source& s : sources) {
    if (s.file == "-") continue;
    platform::FileInfo info;
    platform::SysError e;
    if (platform::file_ops().info(s.file.c_str(), &info, &e) && info.kind == platform::FileKind::Missing)
      missing.push_back(s.file);
  }
  if (!missing.empty())
    throw Failure(std::to_string(missing.size()) + " of the " + std::to_string(sources.size()) +
                  " output files are not there (" + missing.front() + (missing.size() > 1 ? ", ..." : "") + "); " +
                  mend);
}

// A row whose output its batch recorded, and whose station, input or
// coefficient block changed since (or whose output another run rewrote), is
// refused as a missing one is: the table would carry what the row no longer
// makes. An output with no record (made by hgrvet alone) is taken as it is.
void refuse_stale(const std::string& m, const kit::Manifest& manifest) {
  const std::string state = kit::state_folder_of(m);
  kit::SharedFiles shared;
  std::vector<std::string> stale;
  for (const kit::ManifestRow& r : manifest.rows) {
    const kit::Freshness f = kit::freshness(r, state, &shared);
    if (f.kind == kit::Freshness::kStale) stale.push_back("row " + std::to_string(r.number) + ": " + f.why);
  }
  if (!stale.empty())
    throw Failure(std::to_string(stale.size()) + " of the " + std::to_string(manifest.rows.size()) + " rows of " + m +
                  " are stale, their outputs made from what the rows no longer name (" + stale.front() +
                  (stale.size() > 1 ? "; ..." : "") + "); hgrvet-batch " + m +
                  " --only-missing makes them again, --status lists each");
}

// The station-years of every output, each held against its row's study
// period and labelled with its row's block where that is not the output's
// station (a warning in `report` says so).
std::vector<StationYear> read_rows(const Args& a, const std::vector<Source>& sources, std::string* report) {
  std::vector<StationYear> rows;
  std::map<std::string, Period> periods;  // by input, read once however many rows name it
  std::map<std::string, std::vector<std::string>> descriptions;  // each coefficient file's blocks, read once
  for (const Source& s : sources) {
    OutputFile f =
        read_whole_output(LineFile(read_unchanging_file(s.file, "output file", s.mend)), s.file, s.mend);
    if (s.row) {
      const std::string input = kit::name_of(s.row->input);
      auto it = periods.find(input);
      if (it == periods.end()) it = periods.emplace(input, input_period(*s.row, a.get("manifest"))).first;
      check_study_period(f, s.file, it->second.begin, it->second.end1, input, it->second.line, s.mend);
      // A row whose block is not the output's station, by the kit's
      // comparison of names: its label carries the block, and a note says so.
      const std::string coef = kit::name_of(s.row->coef);
      if (!descriptions.count(coef)) {
        // The table needs only the outputs: a coefficient file no longer
        // there (or not readable) leaves the label as it is.
        std::vector<std::string>& d = descriptions[coef];
        try {
          const LineFile c(read_existing_file(coef, "coefficient file"));
          for (const kit::CoefBlock& b : kit::read_coefficient_file(c).blocks) d.push_back(b.text);
        } catch (const Failure&) {
          d.clear();
        }
      }
      const int station = static_cast<int>(kit::parse_integer(s.row->station).value_or(0));
      const std::vector<std::string>& d = descriptions[coef];
      const std::string mismatch = kit::station_block_mismatch(d, station, f.name, "set the row's station to");
      if (!mismatch.empty()) {
        std::string block = d[static_cast<std::size_t>(station - 1)];
        block.erase(block.find_last_not_of(' ') + 1);
        f.name += " [block " + std::to_string(station) + ": " + block + "]";
        *report += "warning: " + s.file + ": " + mismatch + "\n";
      }
    }
    for (StationYear& r : station_years(f, s.file)) rows.push_back(std::move(r));
  }
  return rows;
}
}  // namespace

RunResult stations_run(const Args& a, bool mm, OutputSet& outputs) {
  kit::Manifest manifest;
  if (a.has("manifest")) manifest = kit::read_manifest(a.get("manifest"));
  std::string mend;
  const std::vector<Source> sources = sources_of(a, manifest, &mend);
  const OnStdout to = on_stdout(a);
  refuse_outputs_in_use(a, sources, manifest);
  refuse_named_twice(sources);
  refuse_missing(sources, mend);
  if (a.has("manifest")) refuse_stale(a.get("manifest"), manifest);
  std::string report;
  const std::vector<StationYear> rows = read_rows(a, sources, &report);
  RunResult res;
  const std::string table = stations_csv(rows, mm);
  const std::string what = std::to_string(sources.size()) + " output files, " + std::to_string(rows.size()) +
                           " station-years";
  if (to.table) {
    res.out = table;
  } else {
    outputs.stage(a.get("csv"), table);
    report += "Table of " + what + " written to " + a.get("csv") + "\n";
  }
  if (to.chart) {
    res.out = stations_chart(rows, mm);
  } else if (a.has("chart")) {
    outputs.stage(a.get("chart"), stations_chart(rows, mm));
    report += "Chart of " + what + " written to " + a.get("chart") + "\n";
  }
  if (to.report) {
    res.out = stations_report(rows, mm, sources.size());
  } else if (a.has("report")) {
    outputs.stage(a.get("report"), stations_report(rows, mm, sources.size()));
    report += "HTML report of " + what + " written to " + a.get("report") + "\n";
  }
  // With the table, the chart or the page on standard output, the notes are messages.
  put_report(&res, "hgrvet-summary", {}, to.any(), report);  // said after the renames
  return res;
}

}  // namespace hgrvet::tools::summary
