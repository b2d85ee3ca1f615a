#include "kit/weather/fill.h"

#include <algorithm>
#include <map>

#include "kit/cli/failure.h"
#include "kit/cli/text_out.h"
#include "kit/weather/daily_file.h"
#include "kit/weather/faults.h"

namespace hgrvet::kit {

namespace {

// The daily file's value of a quantity, in the unit the file carries.
double& field(WeatherDay& d, Quantity q) {
  switch (q) {
    case Quantity::Tmax:
      return d.tmax_f;
    case Quantity::Tmin:
      return d.tmin_f;
    case Quantity::Tavg:
      return d.tavg_f;
    default:
      return d.precip_mm;
  }
}

std::string days_text(const WeatherDay& a, const WeatherDay& b, std::size_t n) {
  return n == 1 ? date_text(a.date)
                : date_text(a.date) + " to " + date_text(b.date) + " (" + std::to_string(n) + " days)";
}

// A run of days that lack a value: [i, j) of the years' days.
struct Run {
  std::size_t i, j;
  int line;    // the line a message names
  int column;  // 1-based; 0 for the date column of absent days
  bool edge;   // at the start or end of the years: nothing to fill from on one side
  std::string text;
};

}  // namespace

const char* filled_text(Filled how) {
  switch (how) {
    case Filled::Midpoint:
      return "midpoint of max and min";
    case Filled::NotMeasured:
      return "not measured: 0.00";
    default:
      return "interpolated";
  }
}

std::string filled_day_text(const FilledDay& f, const Columns& cols) {
  std::string t = date_text(f.date) + (f.absent() ? std::string(" (no row):") : " (line " + std::to_string(f.line) + "):");
  for (std::size_t k = 0; k < f.quantities.size(); ++k)
    t += std::string(k ? ", " : " ") + cols[f.quantities[k]].name + " " + filled_text(f.how[k]);
  return t;
}

DailyExport export_daily(const Station& st, const WeatherSeries& s, const Columns& cols, int max_fill) {
  Faults faults;
  DailyExport out = export_daily(st, s, cols, max_fill, &faults);
  faults.raise_if_any();
  return out;
}

DailyExport export_daily(const Station& st, const WeatherSeries& s, const Columns& cols, int max_fill, Faults* found) {
  Faults& faults = *found;
  DailyExport out;
  if (s.days.empty() || !whole_years(s, &out.first, &out.last)) {
    // A file none of whose rows could be read has its faults told already.
    if (s.days.empty() && !faults.empty()) return out;
    const int line = s.days.empty() ? 1 : s.days.front().line;
    faults.add("years", line, place(s.file, line),
               "the file holds no whole calendar year (1 January to 31 December), so there is no daily file to "
               "write");
    return out;
  }
  // Every day of the years; a day without a row lacks every value.
  std::vector<Quantity> quantities{Quantity::Tmax, Quantity::Tmin};
  if (s.has_tavg) quantities.push_back(Quantity::Tavg);
  if (s.has_precip) quantities.push_back(Quantity::Precip);
  unsigned absent_mask = 0;
  for (Quantity q : quantities) absent_mask |= 1u << static_cast<int>(q);
  // The days of the years; the daily file is made from them alone.
  WeatherSeries full;
  full.days.reserve(static_cast<std::size_t>(out.last - out.first + 1) * 366);
  std::size_t k = 0;
  for (; k < s.days.size() && s.days[k].date.year < out.first; ++k) {
  }
  if (k > 0) out.left_out.push_back({s.days.front().date, s.days[k - 1].date});
  for (Date d{out.first, 1, 1}; d.year <= out.last; d = next_day(d)) {
    while (k < s.days.size() && s.days[k].date < d) ++k;
    if (k < s.days.size() && s.days[k].date == d) {
      full.days.push_back(s.days[k]);
    } else {
      WeatherDay w;
      w.date = d;
      w.doy = day_of_year(d.year, d.month, d.day);
      w.missing = absent_mask;
      full.days.push_back(w);
    }
  }
  while (k < s.days.size() && s.days[k].date.year <= out.last) ++k;
  if (k < s.days.size()) out.left_out.push_back({s.days[k].date, s.days.back().date});

  const std::size_t n = full.days.size();
  // The line of the first row at or after day i (the last row when none),
  // where an absent day is reported.
  auto next_line = [&](std::size_t i) {
    for (; i < n; ++i)
      if (full.days[i].line != 0) return full.days[i].line;
    return s.days.back().line;
  };
  std::map<std::string, std::vector<Run>> runs;  // by kind, in the order found
  std::vector<std::string> kinds;
  auto add_run = [&](const std::string& kind, const Run& r) {
    if (!runs.count(kind)) kinds.push_back(kind);
    runs[kind].push_back(r);
  };
  // The values filled on each day that has any, and how, by the day's index.
  struct DayFills {
    std::vector<Quantity> quantities;
    std::vector<Filled> how;
  };
  std::map<std::size_t, DayFills> fills;
  auto fill = [&fills](std::size_t m, Quantity q, Filled how) {
    DayFills& f = fills[m];
    f.quantities.push_back(q);
    f.how.push_back(how);
  };
  const unsigned temperatures = (1u << static_cast<int>(Quantity::Tmax)) | (1u << static_cast<int>(Quantity::Tmin));
  // Days without a row, reported once per run.
  for (std::size_t i = 0; i < n;) {
    if (full.days[i].line != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && full.days[j].line == 0) ++j;
    const bool edge = i == 0 || j == n;
    if (edge || j - i > static_cast<std::size_t>(max_fill))
      add_run("absent", Run{i, j, next_line(j), cols.date_column().index + 1, edge,
                            days_text(full.days[i], full.days[j - 1], j - i) +
                                (j - i == 1 ? " is not in the file" : " are not in the file")});
    i = j;
  }
  // The maximum and minimum come first: an average temperature is then the
  // midpoint of that day's, filled or not.
  for (Quantity q : quantities) {
    const unsigned bit = 1u << static_cast<int>(q);
    if (q == Quantity::Tavg && max_fill > 0) {
      for (std::size_t m = 0; m < n; ++m) {
        WeatherDay& d = full.days[m];
        if (!(d.missing & bit) || (d.missing & temperatures)) continue;
        d.tavg_f = (d.tmax_f + d.tmin_f) / 2.0;
        d.missing &= ~bit;
        fill(m, q, Filled::Midpoint);
      }
    }
    for (std::size_t i = 0; i < n;) {
      if (!(full.days[i].missing & bit)) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < n && (full.days[j].missing & bit)) ++j;
      const std::size_t len = j - i;
      const bool edge = i == 0 || j == n;
      const bool short_run = len <= static_cast<std::size_t>(max_fill);
      if (q == Quantity::Precip && short_run) {
        // Rain is never made up: the day is written without any, and listed.
        for (std::size_t m = i; m < j; ++m) {
          field(full.days[m], q) = 0.0;
          full.days[m].missing &= ~bit;
          fill(m, q, Filled::NotMeasured);
        }
      } else if (q != Quantity::Tavg && q != Quantity::Precip && !edge && short_run) {
        const double a = field(full.days[i - 1], q), b = field(full.days[j], q);
        for (std::size_t m = i; m < j; ++m) {
          field(full.days[m], q) = a + (b - a) * static_cast<double>(m - i + 1) / static_cast<double>(len + 1);
          full.days[m].missing &= ~bit;
          fill(m, q, Filled::Interpolated);
        }
      } else {
        // The rows of the run that stand in the file (absent days are reported above).
        std::size_t first = i;
        while (first < j && full.days[first].line == 0) ++first;
        if (first < j)
          // Only an interpolation needs a day on either side.
          add_run("missing:" + cols[q].name,
                  Run{i, j, full.days[first].line, cols[q].index + 1, edge && q != Quantity::Precip,
                      "no value on " + days_text(full.days[i], full.days[j - 1], len)});
      }
      i = j;
    }
  }
  for (const auto& [i, f] : fills) {
    WeatherDay& d = full.days[i];
    if (!s.has_tavg) d.tavg_f = (d.tmax_f + d.tmin_f) / 2.0;
    // The temperatures in degrees C follow the filled degrees F, for the
    // check of the maximum against the minimum.
    d.tmax_c = (d.tmax_f - 32.0) / 1.8;
    d.tmin_c = (d.tmin_f - 32.0) / 1.8;
    out.filled.push_back(FilledDay{d.date, d.line, f.quantities, f.how});
  }

  for (const std::string& kind : kinds) {
    // One --fill for the whole group: the longest run that a day on either
    // side could fill from.
    std::size_t longest = 0;
    for (const Run& r : runs[kind])
      if (!r.edge) longest = std::max(longest, r.j - r.i);
    const std::string hint = longest == 0 ? std::string()
                                          : "--fill " + std::to_string(longest) + " would fill " +
                                                (runs[kind].size() == 1 && longest == 1 ? "it" : "them");
    for (const Run& r : runs[kind]) {
      const Quantity q = kind == "absent" ? Quantity::Date : Quantity::kCount;
      const std::string name = q == Quantity::Date ? cols.date_column().name : kind.substr(8);
      faults.add(kind, r.line, place(s.file, r.line, r.column, name),
                 r.text + (r.edge ? " (at the " + std::string(r.i == 0 ? "start" : "end") +
                                        " of the years written: no day on that side to fill from)"
                                  : ""),
                 hint);
    }
  }
  const ColumnUse& tx = cols[Quantity::Tmax];
  for (std::size_t i = 0; i < n; ++i) {
    const WeatherDay& d = full.days[i];
    if ((d.missing | d.bad) & temperatures) continue;
    if (!(d.tmax_c < d.tmin_c)) continue;
    const int line = d.line != 0 ? d.line : next_line(i);
    faults.add("below", line, place(s.file, line, tx.index + 1, tx.name),
               "the maximum " + number(d.tmax_f, 2) + " F is below the minimum " + number(d.tmin_f, 2) + " F on " +
                   date_text(d.date) + (d.line != 0 ? "" : " (a filled day)") + ", which ends hgrvet's run");
  }
  if (!faults.empty()) return out;

  std::vector<DailyRecord> records;
  records.reserve(full.days.size());
  DailyRecords record;
  out.records.reserve(full.days.size());
  for (const WeatherDay& d : full.days) {
    const DailyRecord& r = records.emplace_back(record(d));
    out.records.push_back(WrittenDay{d.date.year, d.date.month, d.date.day, d.doy, r.PCP, r.TMX, r.TMN, r.TAV});
  }
  out.text = daily_file_text(st, full, records, out.first, out.last);
  out.days = full.days.size();
  return out;
}

}  // namespace hgrvet::kit
