#include "kit/weather/fill.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "kit/base/failure.h"
#include "kit/base/text_out.h"
#include "kit/weather/calendar.h"
#include "kit/weather/daily_file.h"
#include "kit/weather/faults.h"
#include "kit/base/units.h"

namespace hgrvet::kit {

namespace {

// Each year of a series without a whole year: its days and what it lacks.
// "; 2019 has 214 of its 365 days (2019-04-01 to 2019-10-31), 151 lacking"
template <class Day, class List>
std::string partial_years_text(const BasicSeries<Day, List>& s) {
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

namespace {

// A date of the years written in four bytes: a year of four digits (every
// date the reader takes has one), a month, a day.
struct ShortDate {
  std::int16_t year = 0;
  std::uint8_t month = 0, day = 0;
  ShortDate() = default;
  explicit ShortDate(Date d)
      : year(static_cast<std::int16_t>(d.year)), month(static_cast<std::uint8_t>(d.month)),
        day(static_cast<std::uint8_t>(d.day)) {}
  operator Date() const { return Date{year, month, day}; }
};

// A day of the whole years written, as the daily file carries it: its four
// values in the file's units, what it lacks and which of its cells were
// faults. 48 bytes, not a copy of the series' day, and all the export needs
// of it once the days are taken: of its temperatures in degrees C only
// whether the maximum is below the minimum.
struct YearDay {
  double tmax_f = 0, tmin_f = 0, tavg_f = 0, precip_mm = 0;
  ShortDate date;
  int line = 0;                // the day's CSV line; 0 when it had no row
  std::uint16_t doy = 0;
  std::uint16_t missing = 0;   // as DailyDay::missing, less what was filled
  std::uint16_t bad = 0;       // as DailyDay::bad
  bool refilled = false;       // a value of it was filled
  bool below = false;          // the series' maximum in degrees C is below its minimum
};
static_assert(sizeof(YearDay) <= 48, "a year day is its four values and its place");

// The daily file's value of a quantity, in the unit the file carries.
double& field(YearDay& d, Quantity q) {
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

std::string days_text(const YearDay& a, const YearDay& b, std::size_t n) {
  return n == 1 ? date_text(a.date)
                : date_text(a.date) + " to " + date_text(b.date) + " (" + std::to_string(n) + " days)";
}

constexpr unsigned bit_of(Quantity q) { return 1u << static_cast<int>(q); }
constexpr unsigned kTemperatures = bit_of(Quantity::Tmax) | bit_of(Quantity::Tmin);

// The steps of export_daily, over the days of the whole years: the days
// taken, the absent ones reported, the gaps filled or reported, the filled
// days listed, the maxima below their minima found, and the file made.
template <class Day, class List>
class YearsExport {
 public:
  YearsExport(const BasicSeries<Day, List>& s, const Columns& cols, int max_fill, Faults& faults, DailyExport& out)
      : s_(s), cols_(cols), max_fill_(max_fill), faults_(faults), out_(out) {
    quantities_ = {Quantity::Tmax, Quantity::Tmin};
    if (s.has_tavg) quantities_.push_back(Quantity::Tavg);
    if (s.has_precip) quantities_.push_back(Quantity::Precip);
  }

  // Every day of the years; a day without a row lacks every value. The days
  // of the series outside them are kept as spans.
  void take_days() {
    // (The reader takes years of four digits only.)
    if (out_.first < INT16_MIN || out_.last > INT16_MAX)
      throw Failure("internal error: the years " + std::to_string(out_.first) + " to " + std::to_string(out_.last) +
                    " cannot be written");
    unsigned absent_mask = 0;
    for (Quantity q : quantities_) absent_mask |= bit_of(q);
    days_.reserve(static_cast<std::size_t>(out_.last - out_.first + 1) * 366);
    const auto date_at = [this](std::size_t i) { return date_of(s_.days, i); };
    std::size_t k = 0;
    for (; k < s_.days.size() && date_at(k).year < out_.first; ++k) {
    }
    if (k > 0) out_.left_out.push_back({date_at(0), date_at(k - 1)});
    for (Date d{out_.first, 1, 1}; d.year <= out_.last; d = next_day(d)) {
      while (k < s_.days.size() && date_at(k) < d) ++k;
      YearDay y;
      if (k < s_.days.size() && date_at(k) == d) {
        const DailyDay& w = s_.days[k];
        y = YearDay{w.tmax_f, w.tmin_f, w.tavg_f, w.precip_mm, ShortDate(w.date), w.line,
                    static_cast<std::uint16_t>(w.doy), w.missing, w.bad, false, w.tmax_c < w.tmin_c};
      } else {
        y.date = ShortDate(d);
        y.doy = static_cast<std::uint16_t>(day_of_year(d.year, d.month, d.day));
        y.missing = static_cast<std::uint16_t>(absent_mask);
      }
      days_.push_back(y);
    }
    while (k < s_.days.size() && date_at(k).year <= out_.last) ++k;
    if (k < s_.days.size()) out_.left_out.push_back({date_at(k), date_at(s_.days.size() - 1)});
    last_line_ = s_.days.back().line;
  }

  // Days without a row, reported once per run of them too long for --fill.
  void report_absent_days() {
    const std::size_t n = days_.size();
    for (std::size_t i = 0; i < n;) {
      if (days_[i].line != 0) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < n && days_[j].line == 0) ++j;
      const bool edge = i == 0 || j == n;
      const bool fillable = !edge && j - i <= static_cast<std::size_t>(kMaxFillDays);
      if (!fillable || j - i > static_cast<std::size_t>(max_fill_))
        add_run(fillable ? "absent" : "long:absent",
                Run{i, j, next_line(j), cols_.date_column().index + 1, edge,
                    days_text(days_[i], days_[j - 1], j - i) +
                        (j - i == 1 ? " is not in the file" : " are not in the file")});
      i = j;
    }
  }

  // The maximum and minimum come first: an average temperature is then the
  // midpoint of that day's, filled or not.
  void fill_gaps() {
    for (Quantity q : quantities_) {
      if (q == Quantity::Tavg && max_fill_ > 0) fill_midpoints();
      fill_runs(q);
    }
  }

  // Each filled day, listed with what was filled and how; its average and its
  // temperatures in degrees C follow the filled degrees F.
  void list_filled() {
    for (const auto& [i, f] : fills_) {
      YearDay& d = days_[i];
      if (!s_.has_tavg) d.tavg_f = (d.tmax_f + d.tmin_f) / 2.0;
      d.refilled = true;
      out_.filled.push_back(FilledDay{d.date, d.line, f.quantities, f.how});
    }
  }

  // Every gap not filled, one fault each, with the --fill that fills the
  // short ones and the whole years free of the long ones.
  void report_gaps(const std::string& without) {
    const std::string long_hint = long_gap_hint(without);
    for (const std::string& kind : kinds_) {
      const bool long_gap = kind.compare(0, 5, "long:") == 0;
      const std::string base = long_gap ? kind.substr(5) : kind;
      // One --fill for a group of short gaps: the longest; an average is the
      // midpoint of its day's extremes with any --fill.
      std::size_t longest = 1;
      for (const Run& r : runs_[kind]) longest = std::max(longest, r.j - r.i);
      const bool average = base == "missing:" + cols_[Quantity::Tavg].name && s_.has_tavg;
      const std::string hint =
          long_gap ? long_hint
                   : "--fill " + std::to_string(average ? 1 : longest) + " would fill " +
                         (runs_[kind].size() == 1 && (average || longest == 1) ? "it" : "them") +
                         (average ? " (the midpoint of the day's max and min)" : "");
      for (const Run& r : runs_[kind]) {
        const Quantity q = base == "absent" ? Quantity::Date : Quantity::kCount;
        const std::string name = q == Quantity::Date ? cols_.date_column().name : base.substr(8);
        faults_.add(kind, r.line, place(s_.file, r.line, r.column, name),
                    r.text + (r.edge ? " (at the " + std::string(r.i == 0 ? "start" : "end") +
                                           " of the years written: no day on that side to fill from)"
                                     : ""),
                    hint);
      }
    }
  }

  // A maximum below its day's minimum ends hgrvet's run: each is a fault.
  void report_maxima_below_minima() {
    const ColumnUse& tx = cols_[Quantity::Tmax];
    for (std::size_t i = 0; i < days_.size(); ++i) {
      const YearDay& d = days_[i];
      if ((d.missing | d.bad) & kTemperatures) continue;
      // The temperatures in degrees C of a filled day follow its filled
      // degrees F; any other day's are the series'.
      if (!(d.refilled ? fahrenheit_to_celsius(d.tmax_f) < fahrenheit_to_celsius(d.tmin_f) : d.below)) continue;
      const int line = d.line != 0 ? d.line : next_line(i);
      faults_.add("below", line, place(s_.file, line, tx.index + 1, tx.name),
                  "the maximum " + number(d.tmax_f, 2) + " F is below the minimum " + number(d.tmin_f, 2) + " F on " +
                      date_text(d.date) + (d.line != 0 ? "" : " (a filled day)") + ", which ends hgrvet's run",
                  "correct the day in the CSV file, or see that --column gives tmax and tmin their own headers");
    }
  }

  // The daily records as hgrvet's READ stores them, and the file's text.
  // The days are let go before the text is made: beside the records only
  // the four fields' hundredths of each line are held meanwhile (the date
  // and the day of the year are the record's).
  void write(const Station& st) {
    out_.records.reserve(days_.size());
    std::vector<Hundredths> fields;
    fields.reserve(days_.size());
    DailyRecords record;
    for (const YearDay& d : days_) {
      const DailyRecord r = record(d.precip_mm, d.tmax_f, d.tmin_f, d.tavg_f);
      out_.records.push_back(WrittenDay{d.date.year, d.date.month, d.date.day, d.doy, r.PCP, r.TMX, r.TMN, r.TAV});
      fields.push_back(Hundredths{narrow(r.pcp), narrow(r.tmx), narrow(r.tmn), narrow(r.tav)});
    }
    out_.days = days_.size();
    days_ = std::vector<YearDay>();
    DailyFileText text(st, out_.first, out_.last, fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const WrittenDay& w = out_.records[i];
      const Hundredths& h = fields[i];
      text.add(DailyLine{Date{w.NY, w.IM, w.ID}, w.JD, h.pcp, h.tmx, h.tmn, h.tav});
    }
    out_.text = text.take();
  }

 private:
  // A run of days that lack a value: [i, j) of the years' days.
  struct Run {
    std::size_t i, j;
    int line;    // the line a message names
    int column;  // 1-based; 0 for the date column of absent days
    bool edge;   // at the start or end of the years: nothing to fill from on one side
    std::string text;
  };
  // A line's four fields in hundredths: a value within its quantity's
  // physical limits needs at most seven digits.
  struct Hundredths {
    std::int32_t pcp, tmx, tmn, tav;
  };
  static std::int32_t narrow(std::int64_t h) {
    if (h < INT32_MIN || h > INT32_MAX) too_wide(h);
    return static_cast<std::int32_t>(h);
  }
  [[noreturn]] [[gnu::cold]] [[gnu::noinline]] static void too_wide(std::int64_t h) {
    throw Failure("internal error: the daily field of " + std::to_string(h) + " hundredths cannot be written");
  }
  // The values filled on a day, and how.
  struct DayFills {
    std::vector<Quantity> quantities;
    std::vector<Filled> how;
  };

  void add_run(const std::string& kind, const Run& r) {
    if (!runs_.count(kind)) kinds_.push_back(kind);
    runs_[kind].push_back(r);
  }
  void fill(std::size_t m, Quantity q, Filled how) {
    DayFills& f = fills_[m];
    f.quantities.push_back(q);
    f.how.push_back(how);
  }
  // The line of the first row at or after day i (the last row when none),
  // where an absent day is reported.
  int next_line(std::size_t i) const {
    for (; i < days_.size(); ++i)
      if (days_[i].line != 0) return days_[i].line;
    return last_line_;
  }

  // An average temperature missing on a day with both extremes: their midpoint.
  void fill_midpoints() {
    const unsigned bit = bit_of(Quantity::Tavg);
    for (std::size_t m = 0; m < days_.size(); ++m) {
      YearDay& d = days_[m];
      if (!(d.missing & bit) || (d.missing & kTemperatures)) continue;
      d.tavg_f = (d.tmax_f + d.tmin_f) / 2.0;
      d.missing &= ~bit;
      fill(m, Quantity::Tavg, Filled::Midpoint);
    }
  }

  // Each run of days that lack q: filled when --fill reaches it (rain never
  // made up, the extremes drawn between the days on either side), else
  // reported.
  void fill_runs(Quantity q) {
    const unsigned bit = bit_of(q);
    const std::size_t n = days_.size();
    for (std::size_t i = 0; i < n;) {
      if (!(days_[i].missing & bit)) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < n && (days_[j].missing & bit)) ++j;
      const std::size_t len = j - i;
      const bool edge = i == 0 || j == n;
      const bool short_run = len <= static_cast<std::size_t>(max_fill_);
      if (q == Quantity::Precip && short_run) {
        // Rain is never made up: the day is written without any, and listed.
        for (std::size_t m = i; m < j; ++m) {
          field(days_[m], q) = 0.0;
          days_[m].missing &= ~bit;
          fill(m, q, Filled::NotMeasured);
        }
      } else if (q != Quantity::Tavg && q != Quantity::Precip && !edge && short_run) {
        const double a = field(days_[i - 1], q), b = field(days_[j], q);
        for (std::size_t m = i; m < j; ++m) {
          field(days_[m], q) = a + (b - a) * static_cast<double>(m - i + 1) / static_cast<double>(len + 1);
          days_[m].missing &= ~bit;
          fill(m, q, Filled::Interpolated);
        }
      } else {
        report_unfilled(q, i, j, edge);
      }
      i = j;
    }
  }

  // A run of days lacking q that is not filled, named by its rows that stand
  // in the file (absent days are reported on their own).
  void report_unfilled(Quantity q, std::size_t i, std::size_t j, bool edge) {
    std::size_t first = i;
    while (first < j && days_[first].line == 0) ++first;
    if (first == j) return;
    const std::size_t len = j - i;
    // Only an interpolation needs a day on either side; an average is its
    // day's midpoint however long the run.
    const bool side_needed = q != Quantity::Precip && q != Quantity::Tavg;
    const bool fillable =
        q == Quantity::Tavg || ((!edge || !side_needed) && len <= static_cast<std::size_t>(kMaxFillDays));
    add_run((fillable ? "missing:" : "long:missing:") + cols_[q].name,
            Run{i, j, days_[first].line, cols_[q].index + 1, edge && side_needed,
                "no value on " + days_text(days_[i], days_[j - 1], len)});
  }

  // The mend of a gap too long to fill: the whole years that no such gap
  // touches.
  std::string long_gap_hint(const std::string& without) const {
    std::vector<bool> touched(static_cast<std::size_t>(out_.last - out_.first + 1), false);
    for (const std::string& kind : kinds_) {
      if (kind.compare(0, 5, "long:") != 0) continue;
      for (const Run& r : runs_.at(kind))
        for (int y = days_[r.i].date.year; y <= days_[r.j - 1].date.year; ++y)
          touched[static_cast<std::size_t>(y - out_.first)] = true;
    }
    std::size_t stretches = 0;
    const std::string clean = clean_years_text(out_.first, out_.last, touched, &stretches);
    return "--fill fills only gaps of up to " + std::to_string(kMaxFillDays) + " days between days that are there; " +
           (stretches == 0
                ? std::string("no whole year of the file is free of gaps it cannot fill: add the rows or values "
                              "they lack to the CSV file")
                : (stretches == 1 && clean.find(' ') == std::string::npos
                       ? clean + " is a whole year free of them: keep only its rows in the CSV file"
                       : "the whole years free of them are " + clean + ": keep only the rows of " +
                             (stretches == 1 ? "those years" : "one run of them") + " in the CSV file")) +
           without;
  }

  const BasicSeries<Day, List>& s_;
  const Columns& cols_;
  const int max_fill_;
  Faults& faults_;
  DailyExport& out_;
  std::vector<Quantity> quantities_;
  std::vector<YearDay> days_;
  int last_line_ = 0;  // the series' last row, where a gap at the end is reported
  std::map<std::string, std::vector<Run>> runs_;  // by kind, in the order found
  std::vector<std::string> kinds_;
  std::map<std::size_t, DayFills> fills_;  // by the day's index
};

// The whole years of the series; false, with the fault, when it has none.
template <class Day, class List>
bool take_whole_years(const BasicSeries<Day, List>& s, Faults& faults, const std::string& without, DailyExport* out) {
  if (!s.days.empty() && whole_years(s, &out->first, &out->last)) return true;
  // A file none of whose rows could be read has its faults told already.
  if (s.days.empty() && !faults.empty()) return false;
  const int line = s.days.empty() ? 1 : s.days.front().line;
  faults.add("years", line, place(s.file, line),
             "the file holds no whole calendar year (1 January to 31 December), so there is no daily file to "
             "write" + partial_years_text(s),
             "add the rows of the days a year lacks to the CSV file (--fill fills only gaps of up to " +
                 std::to_string(kMaxFillDays) + " days between days that are there)" + without);
  return false;
}

}  // namespace

namespace {
// export_daily's steps; the days of `let_go`, when given (the series itself),
// are let go once the years' days are taken from them.
template <class Day, class List>
DailyExport export_years(const Station& st, const BasicSeries<Day, List>& s, const Columns& cols, int max_fill, Faults* found,
                         const std::string& without, BasicSeries<Day, List>* let_go) {
  Faults& faults = *found;
  DailyExport out;
  if (!take_whole_years(s, faults, without, &out)) return out;
  YearsExport<Day, List> years(s, cols, max_fill, faults, out);
  years.take_days();
  if (let_go != nullptr) let_go->days = List();
  years.report_absent_days();
  years.fill_gaps();
  years.list_filled();
  years.report_gaps(without);
  years.report_maxima_below_minima();
  if (!faults.empty()) return out;
  years.write(st);
  return out;
}
}  // namespace

DailyExport export_daily(const Station& st, const WeatherSeries& s, const Columns& cols, int max_fill, Faults* found,
                         const std::string& without) {
  return export_years<WeatherDay, std::vector<WeatherDay>>(st, s, cols, max_fill, found, without, nullptr);
}

DailyExport export_daily_from(const Station& st, WeatherSeries* s, const Columns& cols, int max_fill, Faults* found) {
  return export_years(st, *s, cols, max_fill, found, {}, s);
}

DailyExport export_daily_from(const Station& st, DailySeries* s, const Columns& cols, int max_fill, Faults* found) {
  return export_years(st, *s, cols, max_fill, found, {}, s);
}

}  // namespace hgrvet::kit
