#include "kit/weather/fill.h"

#include <algorithm>
#include <map>

#include "kit/base/failure.h"
#include "kit/base/text_out.h"
#include "kit/weather/calendar.h"
#include "kit/weather/daily_file.h"
#include "kit/weather/faults.h"
#include "kit/base/units.h"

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

// Each year of a series without a whole year: its days and what it lacks.
// "; 2019 has 214 of its 365 days (2019-04-01 to 2019-10-31), 151 lacking"
std::string partial_years_text(const WeatherSeries& s) {
  if (s.days.empty()) return {};
  constexpr std::size_t kNamed = 3;
  std::string t;
  std::size_t named = 0, more = 0;
  for (std::size_t i = 0; i < s.days.size();) {
    std::size_t j = i;
    while (j < s.days.size() && s.days[j].date.year == s.days[i].date.year) ++j;
    if (named < kNamed) {
      const int year = s.days[i].date.year, n = static_cast<int>(j - i), all = days_in_year(year);
      t += std::string(named == 0 ? ": " : "; ") + std::to_string(year) + " has " + std::to_string(n) + " of its " +
           std::to_string(all) + " days (" + date_text(s.days[i].date) + " to " + date_text(s.days[j - 1].date) +
           "), " + std::to_string(all - n) + " lacking";
      ++named;
    } else {
      ++more;
    }
    i = j;
  }
  if (more > 0) t += "; " + std::to_string(more) + " more partial year" + (more == 1 ? "" : "s");
  return t;
}

// The whole years of first..last that no gap in `unfillable` touches, as
// stretches of consecutive years: "2016 to 2018 and 2020".
std::string clean_years_text(int first, int last, const std::vector<bool>& touched, std::size_t* stretches) {
  std::string t;
  *stretches = 0;
  std::vector<std::pair<int, int>> spans;
  for (int y = first; y <= last; ++y) {
    if (touched[static_cast<std::size_t>(y - first)]) continue;
    if (!spans.empty() && spans.back().second == y - 1)
      spans.back().second = y;
    else
      spans.push_back({y, y});
  }
  for (std::size_t k = 0; k < spans.size(); ++k) {
    t += k == 0 ? "" : k + 1 == spans.size() ? " and " : ", ";
    t += spans[k].first == spans[k].second ? std::to_string(spans[k].first)
                                           : std::to_string(spans[k].first) + " to " + std::to_string(spans[k].second);
  }
  *stretches = spans.size();
  return t;
}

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

int fill_option(const Args& a) {
  if (!a.has("fill")) return 0;
  return static_cast<int>(option_integer(a, "fill", 0, kMaxFillDays,
                                         "gaps of up to a week: a straight line across a longer one is not the "
                                         "station's weather"));
}

DailyExport export_daily(const Station& st, const WeatherSeries& s, const Columns& cols, int max_fill,
                         const std::string& without) {
  Faults faults;
  DailyExport out = export_daily(st, s, cols, max_fill, &faults, without);
  faults.raise_if_any();
  return out;
}

DailyExport export_daily(const Station& st, const WeatherSeries& s, const Columns& cols, int max_fill, Faults* found,
                         const std::string& without) {
  Faults& faults = *found;
  DailyExport out;
  if (s.days.empty() || !whole_years(s, &out.first, &out.last)) {
    // A file none of whose rows could be read has its faults told already.
    if (s.days.empty() && !faults.empty()) return out;
    const int line = s.days.empty() ? 1 : s.days.front().line;
    faults.add("years", line, place(s.file, line),
               "the file holds no whole calendar year (1 January to 31 December), so there is no daily file to "
               "write" + partial_years_text(s),
               "add the rows of the days a year lacks to the CSV file (--fill fills only gaps of up to " +
                   std::to_string(kMaxFillDays) + " days between days that are there)" + without);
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
    const bool fillable = !edge && j - i <= static_cast<std::size_t>(kMaxFillDays);
    if (!fillable || j - i > static_cast<std::size_t>(max_fill))
      add_run(fillable ? "absent" : "long:absent",
              Run{i, j, next_line(j), cols.date_column().index + 1, edge,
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
        // Only an interpolation needs a day on either side; an average is
        // its day's midpoint however long the run.
        const bool side_needed = q != Quantity::Precip && q != Quantity::Tavg;
        const bool fillable =
            q == Quantity::Tavg || ((!edge || !side_needed) && len <= static_cast<std::size_t>(kMaxFillDays));
        if (first < j)
          add_run((fillable ? "missing:" : "long:missing:") + cols[q].name,
                  Run{i, j, full.days[first].line, cols[q].index + 1, edge && side_needed,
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
    d.tmax_c = fahrenheit_to_celsius(d.tmax_f);
    d.tmin_c = fahrenheit_to_celsius(d.tmin_f);
    out.filled.push_back(FilledDay{d.date, d.line, f.quantities, f.how});
  }

  // The whole years that no gap too long to fill touches, for the mend of
  // those that are.
  std::vector<bool> touched(static_cast<std::size_t>(out.last - out.first + 1), false);
  for (const std::string& kind : kinds) {
    if (kind.compare(0, 5, "long:") != 0) continue;
    for (const Run& r : runs[kind])
      for (int y = full.days[r.i].date.year; y <= full.days[r.j - 1].date.year; ++y)
        touched[static_cast<std::size_t>(y - out.first)] = true;
  }
  std::size_t stretches = 0;
  const std::string clean = clean_years_text(out.first, out.last, touched, &stretches);
  const std::string long_hint =
      "--fill fills only gaps of up to " + std::to_string(kMaxFillDays) + " days between days that are there; " +
      (stretches == 0 ? std::string("no whole year of the file is free of gaps it cannot fill: add the rows or values "
                                    "they lack to the CSV file")
                      : (stretches == 1 && clean.find(' ') == std::string::npos
                             ? clean + " is a whole year free of them: keep only its rows in the CSV file"
                             : "the whole years free of them are " + clean + ": keep only the rows of " +
                                   (stretches == 1 ? "those years" : "one run of them") + " in the CSV file")) +
      without;
  for (const std::string& kind : kinds) {
    const bool long_gap = kind.compare(0, 5, "long:") == 0;
    const std::string base = long_gap ? kind.substr(5) : kind;
    // One --fill for a group of short gaps: the longest; an average is the
    // midpoint of its day's extremes with any --fill.
    std::size_t longest = 1;
    for (const Run& r : runs[kind]) longest = std::max(longest, r.j - r.i);
    const bool average = base == "missing:" + cols[Quantity::Tavg].name && s.has_tavg;
    const std::string hint =
        long_gap ? long_hint
                 : "--fill " + std::to_string(average ? 1 : longest) + " would fill " +
                       (runs[kind].size() == 1 && (average || longest == 1) ? "it" : "them") +
                       (average ? " (the midpoint of the day's max and min)" : "");
    for (const Run& r : runs[kind]) {
      const Quantity q = base == "absent" ? Quantity::Date : Quantity::kCount;
      const std::string name = q == Quantity::Date ? cols.date_column().name : base.substr(8);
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
                   date_text(d.date) + (d.line != 0 ? "" : " (a filled day)") + ", which ends hgrvet's run",
               "correct the day in the CSV file, or see that --column gives tmax and tmin their own headers");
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
