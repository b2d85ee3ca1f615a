#include "kit/check/check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "kit/hgrvet/calendar.h"
#include "kit/hgrvet/et_calls.h"
#include "kit/hgrvet/hgrvet_files.h"
#include "kit/hgrvet/library_call.h"
#include "kit/output/input_file.h"
#include "kit/weather/calendar.h"
#include "kit/weather/placeholders.h"
#include "kit/weather/plausible_limits.h"
#include "kit/base/units.h"
#include "kit/hgrvet/station.h"
#include "kit/base/text_out.h"

namespace hgrvet::kit {

namespace {

// --- Words for what the run-time's readers found ---

std::string describe(const rt::Fault& f) {
  const std::string first = f.inserts.empty() ? std::string() : f.inserts[0];
  switch (f.msg) {
    case rt::Msg::InvalidCharacter:
      return "\"" + first + "\" cannot be part of a number";
    case rt::Msg::IntegerRange:
      return first + " is outside the range of a whole number";
    case rt::Msg::RealRange:
      return first + " is outside the range of a REAL number";
    case rt::Msg::CharacterForNumber:
      return "a quoted text where a number belongs";
    case rt::Msg::ComplexConstant:
      return "\"(\" where a number belongs";
    case rt::Msg::RepeatCount:
      return "a repeat count (N*) that is not a positive number";
    case rt::Msg::EndOfFile:
      return "the file ends";
    default:
      return f.message;
  }
}

// The line and column where the n-th value (0-based) of a statement stands,
// repeat counts and null values counted as the READ counts them.
std::pair<int, int> locate_value(const LineFile& file, const Statement& st, int n) {
  const std::vector<ListValue> items = list_values(file, st, n + 1);
  if (static_cast<int>(items.size()) > n) {
    const ListValue& v = items[static_cast<std::size_t>(n)];
    return {v.line, v.column};
  }
  return {st.first_line, 1};
}

// The index of the value a READ stopped in at (line, column): the first of the
// values that start at the last value start on that line at or before the
// column (a repeated value stops the READ at its first copy). -1 when none.
int value_at(const std::vector<ListValue>& items, int line, int column) {
  int found = -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ListValue& v = items[i];
    if (v.line != line || v.column > column || v.text.empty()) continue;
    if (found < 0 || v.column > items[static_cast<std::size_t>(found)].column) found = static_cast<int>(i);
  }
  return found;
}

// The numbers of the weather reader's default --missing list, as the REAL
// values hgrvet reads (-99.00 and -99 alike): what the companion programs
// take for no value is what the check calls a placeholder.
struct PlaceholderCodes {
  std::vector<float> values;
  float below = 0, above = 0;  // the codes nearest zero on either side: none lies between
};
PlaceholderCodes placeholder_codes() {
  PlaceholderCodes c;
  for (const double d : default_placeholder_values()) {
    const float f = static_cast<float>(d);
    c.values.push_back(f);
    if (f < 0 && (c.below == 0 || f > c.below)) c.below = f;
    if (f > 0 && (c.above == 0 || f < c.above)) c.above = f;
  }
  return c;
}
const PlaceholderCodes kPlaceholderCodes = placeholder_codes();

bool is_placeholder(float v) {
  if (v > kPlaceholderCodes.below && v < kPlaceholderCodes.above) return false;
  return std::find(kPlaceholderCodes.values.begin(), kPlaceholderCodes.values.end(), v) !=
         kPlaceholderCodes.values.end();
}

const char* field_words(int field) {
  static const char* const kWords[kDayFields] = {"year",
                                                 "month",
                                                 "day of the month",
                                                 "day of the year",
                                                 "precipitation",
                                                 "maximum temperature",
                                                 "minimum temperature",
                                                 "average temperature"};
  return kWords[field];
}

std::string day_range(int year, int first, int last) {
  if (first == last) return "day " + std::to_string(first) + " of " + std::to_string(year);
  return "days " + std::to_string(first) + " to " + std::to_string(last) + " of " + std::to_string(year);
}

std::string missing_days(int year, int first, int last) {
  return day_range(year, first, last) + (first == last ? " is missing" : " are missing");
}

// A run of consecutive daily values on one straight line, within one unit of
// the last decimal (the daily file's 0.01): what an interpolation across a
// gap leaves. The values are taken in hundredths; a line through the run's
// first value stays possible while the slopes its later values allow (each
// value within one hundredth) still overlap, so every value is looked at once.
// std::llround(x) for |x| below 2^52, worked out here (a value of the line
// is below 1e8 hundredths): the whole part toward zero, and one more away
// from zero when the part left, exact at these sizes, is at least a half.
long long hundredths_of(double x) {
  long long whole = static_cast<long long>(x);
  const double rest = x - static_cast<double>(whole);
  if (rest >= 0.5) ++whole;
  if (rest <= -0.5) --whole;
  return whole;
}

struct LinePoint {
  // The record's lines (a record judged for its values raised no fault):
  // plain numbers, so that a point is copied cheaply as the line moves on.
  int first_line = 0, last_line = 0;
  int year = 0, month = 0, day = 0;
  long long hundredths = 0;
  Statement statement() const { return Statement{first_line, last_line, std::nullopt}; }
};
struct StraightRun {
  LinePoint first, last;
  int days = 0;
};
class StraightLine {
 public:
  // The next day's value; a finished run of at least kStraightLineDays days
  // goes to `runs`.
  void add(const LinePoint& p, std::vector<StraightRun>* runs) {
    if (run_.days > 0) {
      const double dv = static_cast<double>(p.hundredths - run_.first.hundredths);
      const double k = run_.days;
      const double lo = std::max(lo_, (dv - 1) / k), hi = std::min(hi_, (dv + 1) / k);
      if (lo <= hi + 1e-9) {
        lo_ = lo;
        hi_ = hi;
        before_last_ = run_.last;
        run_.last = p;
        ++run_.days;
        return;
      }
      breaks_at(p, runs);
      return;
    }
    start(p);
  }
  void end(std::vector<StraightRun>* runs) {
    if (run_.days >= kStraightLineDays) runs->push_back(run_);
    run_.days = 0;
  }

 private:
  // The line breaks at p; the next one may start at the last day on it, or
  // at the one before when the run held more than two days (that day may
  // have fitted this line by chance and belong to the next). Out of add()'s
  // way, so that a day on the line costs add() alone.
  [[gnu::noinline]] void breaks_at(const LinePoint& p, std::vector<StraightRun>* runs) {
    const bool back = run_.days > 2;
    end(runs);  // the run's days stay where they are
    if (!back) {
      start_pair(run_.last, p);
      return;
    }
    start_pair(before_last_, run_.last);
    add(p, runs);
  }
  // A run of the two days a and b, as start(a) then add(b) leave it: any
  // two values lie on a line, the slopes within one hundredth of theirs.
  // a and b may be the run's own days: each is read before it is replaced.
  void start_pair(const LinePoint& a, const LinePoint& b) {
    const double dv = static_cast<double>(b.hundredths - a.hundredths);
    run_.first = before_last_ = a;
    run_.last = b;
    run_.days = 2;
    lo_ = dv - 1;
    hi_ = dv + 1;
  }
  void start(const LinePoint& p) {
    run_.first = run_.last = p;
    run_.days = 1;
    lo_ = -1e300;
    hi_ = 1e300;
  }
  StraightRun run_;
  LinePoint before_last_;
  double lo_ = 0, hi_ = 0;
};

class DailyCheck {
 public:
  DailyCheck(const std::string& name, std::string bytes, const std::vector<WrittenDay>* written = nullptr)
      : name_(name), file_(std::move(bytes)), input_(file_), written_(written) {}

  std::vector<Finding> run() {
    if (file_.lines() == 0) {
      error(1, 0, "the file is empty: hgrvet stops at its first READ (end of file)");
      return done();
    }
    const DailyHeader h = input_.read_header();
    extent_.name = h.name;
    if (!header(h)) return done();
    extent_.begin = h.begin;
    extent_.end1 = h.end1;
    days(h);
    together();
    return done();
  }

  const DailyExtent& extent() const { return extent_; }
  // The file's text, given back once the check is done.
  std::string take_bytes() { return file_.take_bytes(); }

 private:
  void add(int line, int column, bool warning, std::string text) {
    found_.push_back(Finding{name_, line, column, warning, std::move(text)});
  }
  void error(int line, int column, std::string text) { add(line, column, false, std::move(text)); }
  void warn(int line, int column, std::string text) { add(line, column, true, std::move(text)); }

  std::vector<Finding> done() {
    std::stable_sort(found_.begin(), found_.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return found_;
  }

  // A READ that raised a report: its line, column and words.
  void read_fault(const Statement& st, const std::string& what) {
    const rt::Fault& f = *st.fault;
    if (f.msg == rt::Msg::EndOfFile) {
      error(file_.lines(), 0, "the file ends before " + what + ": hgrvet stops at the end of the file");
      return;
    }
    const int line = st.last_line;
    error(line, fault_column(f, file_.record(line)), what + ": " + describe(f));
  }

  // A daily record whose READ stopped at a value it cannot read: which value,
  // its text and the reader's reason.
  void unreadable_value(const Statement& st) {
    const int line = st.last_line;
    const int column = fault_column(*st.fault, file_.record(line));
    const std::vector<ListValue> items = list_values(file_, st, kDayFields);
    const int index = value_at(items, line, column);
    std::string what = "daily record";
    if (index >= 0)
      what = std::string("the ") + field_words(index) + " " + std::string(items[static_cast<std::size_t>(index)].text);
    error(line, column, what + " cannot be read: " + describe(*st.fault) + "; hgrvet stops here");
  }

  // The three header parts. False when the daily records cannot be judged.
  bool header(const DailyHeader& h) {
    if (h.name_lat.fault) {
      read_fault(h.name_lat, "the latitude line (header line 2, three I2 fields DDMMSS)");
      return false;
    }
    const int lat_line = h.name_lat.last_line;
    const std::string_view name_rec = file_.record(h.name_lat.first_line);
    if (name_rec.size() > 28)
      warn(h.name_lat.first_line, 29, "the station name is longer than 28 characters: hgrvet keeps \"" + h.name + "\"");
    const std::string_view lat_rec = file_.record(lat_line);
    const std::size_t extra = lat_rec.find_first_not_of(' ', std::min<std::size_t>(lat_rec.size(), 6));
    if (extra != std::string_view::npos)
      warn(lat_line, static_cast<int>(extra) + 1,
           "text after column 6 is not read: hgrvet reads the latitude as the fields " + std::to_string(h.lat[0]) +
               ", " + std::to_string(h.lat[1]) + ", " + std::to_string(h.lat[2]) +
               " in columns 1-2, 3-4 and 5-6 (write 40 35 12 as 403512)");
    static const char* const kPart[3] = {"degrees", "minutes", "seconds"};
    for (int i = 1; i < 3; ++i) {
      const int v = h.lat[static_cast<std::size_t>(i)];
      if (v < 0 || v > 59)
        warn(lat_line, 2 * i + 1,
             std::string("latitude ") + kPart[i] + " field " + std::to_string(v) +
                 " is outside 0..59: hgrvet adds it as it stands");
    }
    xltd_ = hgrvet_latitude(h.lat[0], h.lat[1], h.lat[2]);

    if (h.period.fault) {
      read_fault(h.period, "the elevation and study period (header line 3: ELEV BEGIN END1)");
      return false;
    }
    const int period_line = h.period.last_line;
    static const char* const kItem[3] = {"ELEV (elevation)", "BEGIN (first year)", "END1 (last year)"};
    const bool given[3] = {h.elev_given, h.begin_given, h.end_given};
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
      if (given[i]) continue;
      error(period_line, 0, std::string(kItem[i]) + " has no value (a slash or null value): hgrvet stops");
      ok = false;
    }
    if (!ok) return false;
    if (h.end1 < h.begin) {
      error(period_line, locate_value(file_, h.period, 2).second,
            "the study period " + std::to_string(h.begin) + " to " + std::to_string(h.end1) +
                " is empty: hgrvet writes no daily line");
      return false;
    }
    const std::int64_t years = static_cast<std::int64_t>(h.end1) - h.begin + 1;
    const std::int64_t most = file_.lines() / 365 + 2;
    if (years > most) {
      error(period_line, locate_value(file_, h.period, 2).second,
            "the study period " + std::to_string(h.begin) + " to " + std::to_string(h.end1) + " has " +
                std::to_string(years) + " years, but the file has only " + std::to_string(file_.lines()) + " lines");
      return false;
    }
    // DAYLIT at this latitude, for both year lengths: a latitude beyond the
    // polar circles has days without sunset, where hgrvet's day length stops.
    try {
      LibraryCalls calls;
      for (int n : {365, 366}) ra_[n - 365] = daylit_ra(xltd_, n);
    } catch (const LibraryFault&) {
      error(lat_line, 1,
            "latitude " + number(xltd_, 4) +
                " is beyond the polar circles: hgrvet's day length stops (square root of a negative number in "
                "DAYLIT)");
      polar_ = true;
    }
    return true;
  }

  // The next daily record: read from the text, or the next of the records
  // written, whose READ stores the values it was written from.
  bool next_record(DayRecord* r) {
    if (written_ == nullptr) return input_.read_day(r);
    if (next_written_ >= written_->size()) return false;
    const WrittenDay& w = (*written_)[next_written_];
    r->st = Statement{};
    r->st.first_line = r->st.last_line = static_cast<int>(next_written_) + 4;
    r->NY = w.NY;
    r->IM = w.IM;
    r->ID = w.ID;
    r->JD = w.JD;
    r->PCP = w.PCP;
    r->TMX = w.TMX;
    r->TMN = w.TMN;
    r->TAV = w.TAV;
    r->given.fill(true);
    ++next_written_;
    return true;
  }

  // Where the walk through the study period stands: the year and its day
  // the next record stands for, and what the records so far left to say.
  struct Walk {
    std::size_t yi = 0;  // the year of the study period, an index of `years`
    int doy = 1;         // its day
    bool first_record = true;
    int after_period = 0, after_line = 0;  // records past the period, and the first one's line
    int last_record_line = 0;
  };

  // The daily records against the study period, day after day.
  void days(const DailyHeader& h) {
    // Records written one a line follow a header of three lines.
    if (written_ != nullptr &&
        (input_.next_line() != 4 || static_cast<std::size_t>(file_.lines()) != written_->size() + 3))
      written_ = nullptr;
    const std::vector<YearDays> years = study_years(h.begin, h.end1);
    Walk w;
    DayRecord r;
    while (next_record(&r)) {
      if (r.st.fault && r.st.end_of_file()) {
        ends_in_record(r, w.yi < years.size());
        break;
      }
      w.last_record_line = r.st.last_line;
      if (w.yi < years.size()) record(r, years, &w);
      else if (w.after_period++ == 0) w.after_line = r.st.first_line;
    }
    flush_year_run();
    period_not_ended(h, years, w);
    records_after_period(h, w);
  }

  // What the days together show: the months' and years' plausibility, and
  // runs of temperatures on a straight line.
  void together() {
    warmest_month();
    average_outside_extremes();
    wettest_years();
    if (written_ == nullptr) straight_lines();
  }

  // No more values: blank lines at the end, or a record cut short.
  void ends_in_record(const DayRecord& r, bool in_period) {
    bool any = false;
    for (bool g : r.given) any = any || g;
    if (any && in_period)
      error(r.st.first_line, 0, "the file ends in the middle of a daily record: hgrvet stops at the end of the file");
  }

  // A record of the study period: the day it stands for found, and its values
  // judged.
  void record(const DayRecord& r, const std::vector<YearDays>& years, Walk* w) {
    if (r.st.fault) unreadable_value(r.st);
    const bool first = w->first_record;
    w->first_record = false;
    if (!take_day(r, years, w)) {
      if (w->yi >= years.size() && w->after_period++ == 0) w->after_line = r.st.first_line;
      return;
    }
    const YearDays& y = years[w->yi];
    note_year(r, y);
    if (!r.st.fault) day_values(r, y, w->doy, first);
    ++extent_.days;
    if (++w->doy > y.days) {
      ++w->yi;
      w->doy = 1;
    }
  }

  // Whether the record stands for the day the walk is at, the walk moved on
  // past the days and years it shows missing; false for a surplus record.
  bool take_day(const DayRecord& r, const std::vector<YearDays>& years, Walk* w) {
    // The day this record stands for.
    const int jd = r.given[kJD] ? r.JD : w->doy;
    if (!r.given[kJD] && !r.st.fault)
      error(r.st.first_line, 0,
            "the record gives no day of the year (it ends early with a slash or a null value): hgrvet stops");
    while (w->yi < years.size()) {
      const YearDays& y = years[w->yi];
      if (jd == w->doy) return true;
      const bool same_year = !r.given[kNY] || r.NY == y.year;
      if (!same_year && r.NY > y.year) {
        year_missing(r, y, w->doy);
        ++w->yi;
        w->doy = 1;
        continue;
      }
      const auto [line, col] = locate_value(file_, r.st, kJD);
      if (r.NY < y.year && !same_year && w->yi > 0 && years[w->yi - 1].year == r.NY && jd > years[w->yi - 1].days) {
        error(line, col,
              "day of the year " + std::to_string(jd) + " does not exist: hgrvet gives " + std::to_string(r.NY) +
                  " " + std::to_string(years[w->yi - 1].days) + " days (surplus record)");
      } else if (r.NY < y.year && !same_year) {
        error(line, col,
              "record of " + std::to_string(r.NY) + ", day " + std::to_string(jd) + ", where hgrvet expects " +
                  day_range(y.year, w->doy, w->doy) + ": surplus record");
      } else if (jd > y.days || jd < 1) {
        error(line, col,
              "day of the year " + std::to_string(jd) + " does not exist: hgrvet gives " + std::to_string(y.year) +
                  " " + std::to_string(y.days) + " days");
      } else if (jd > w->doy) {
        error(line, col,
              missing_days(y.year, w->doy, jd - 1) + ": hgrvet expects day " + std::to_string(w->doy) +
                  " here and stops (day numbers do not match)");
        w->doy = jd;
        return true;
      } else {
        error(line, col,
              "day " + std::to_string(jd) + " again (or out of order): hgrvet expects " +
                  day_range(y.year, w->doy, w->doy) + " here and stops (day numbers do not match)");
      }
      return false;  // the record is surplus
    }
    return false;
  }

  // A record of a later year: the rest of year y, from day doy, is missing.
  void year_missing(const DayRecord& r, const YearDays& y, int doy) {
    const auto [line, col] = locate_value(file_, r.st, kNY);
    if (doy == 1) {
      error(line, col,
            std::to_string(y.year) + " (" + std::to_string(y.days) + " days) is missing: hgrvet expects day 1 of " +
                std::to_string(y.year) + " here");
    } else {
      error(line, col,
            missing_days(y.year, doy, y.days) + ": " + std::to_string(r.NY) +
                " starts here and hgrvet stops (day numbers do not match)");
    }
  }

  // A record whose year is not the one hgrvet processes it as: a run of such
  // records (the same two years) is one warning at its first record.
  void note_year(const DayRecord& r, const YearDays& y) {
    if (!r.given[kNY] || r.NY == y.year) {
      flush_year_run();
      return;
    }
    if (year_run_.count > 0 && (year_run_.ny != r.NY || year_run_.year != y.year)) flush_year_run();
    if (year_run_.count++ == 0) {
      year_run_.line = r.st.first_line;
      year_run_.ny = r.NY;
      year_run_.year = y.year;
    }
  }
  void flush_year_run() {
    if (year_run_.count == 0) return;
    warn(year_run_.line, 1,
         std::to_string(year_run_.count) + " record" + (year_run_.count == 1 ? "" : "s") + " of " +
             std::to_string(year_run_.ny) + " from here are processed as " + std::to_string(year_run_.year) +
             ": hgrvet writes its own year and never compares the record's");
    year_run_.count = 0;
  }

  // The file ended before the study period did: the days and years it lacks.
  void period_not_ended(const DailyHeader& h, const std::vector<YearDays>& years, const Walk& w) {
    if (w.yi >= years.size()) return;
    std::string missing;
    int count = 0;
    for (std::size_t k = w.yi; k < years.size(); ++k) {
      const YearDays& y = years[k];
      const int from = k == w.yi ? w.doy : 1;
      count += y.days - from + 1;
      if (!missing.empty()) missing += ", ";
      missing +=
          from == 1 ? std::to_string(y.year) + " (" + std::to_string(y.days) + " days)" : day_range(y.year, from, y.days);
    }
    const int line = w.last_record_line > 0 ? w.last_record_line : file_.lines();
    error(line, 0,
          "the file ends here, but the study period runs to " + std::to_string(h.end1) + ": " + missing +
              (count > 1 ? " are" : " is") + " missing; hgrvet stops at the end of the file");
  }

  void records_after_period(const DailyHeader& h, const Walk& w) {
    if (w.after_period == 0) return;
    warn(w.after_line, 1,
         std::to_string(w.after_period) + " record" + (w.after_period == 1 ? "" : "s") +
             " after the last day of the study period (" + std::to_string(h.end1) +
             ") are never read: is the header's last year right?");
  }

  // The plausibility of the averages and the precipitation, by the weather
  // reader's bounds (plausible_limits.h): degrees C under the file's F put a
  // month's mean average below its mean minimum; mm under its inches a year
  // above the wettest stations' 12,000 mm.
  void average_outside_extremes() {
    const double margin = kAverageMarginC * 1.8;
    int first = -1, months = 0, below = 0;
    for (int m = 0; m < 12; ++m) {
      if (trio_days_[m] < 10) continue;
      const double tav = trio_sum_[m][2] / trio_days_[m];
      const bool low = tav < trio_sum_[m][1] / trio_days_[m] - margin;
      if (!low && !(tav > trio_sum_[m][0] / trio_days_[m] + margin)) continue;
      if (first < 0) first = m;
      ++months;
      below += low;
    }
    if (first < 0) return;
    const auto mean = [&](int k) { return number(static_cast<float>(trio_sum_[first][k] / trio_days_[first]), 1); };
    add(first_tav_.first, first_tav_.second, false,
        "in " + std::to_string(months) + (months == 1 ? " month" : " months") +
            fmt(" the mean average temperature lies more than %.1f F (%.0f C) outside the mean minimum to maximum (",
                margin, kAverageMarginC) +
            month_name(first + 1) + ": average " + mean(2) + " F, minimum " + mean(1) + " F, maximum " + mean(0) +
            " F): " +
            (below == months ? "the averages look like degrees C; hgrvet's daily file holds degrees F"
                             : "check the average temperatures"));
    found_.back().implausible = true;
  }

  void wettest_years() {
    for (const PrecipYear& y : precip_years_) {
      if (y.days < 330) continue;
      const double total_in = y.sum / y.days * y.length;
      if (!(total_in * kMmPerInch > kWettestYearMm)) continue;
      const std::string text = fmt("%.2f in (%.0f mm)", total_in, total_in * kMmPerInch);
      add(y.line, y.column, false,
          std::to_string(y.year) + ": the precipitation of the year comes to " + text +
              ", more than the wettest stations' yearly " + grouped(static_cast<long>(kWettestYearMm)) +
              " mm: it looks like mm; hgrvet's daily file holds inches");
      found_.back().implausible = true;
    }
  }

  // Degrees C in a file that must hold degrees F pass every daily limit, yet
  // the warmest month's mean maximum gives them away: below kWarmestMaxLowF or
  // above kWarmestMaxHighF (plausible_limits.h). A month counts with at least
  // 10 maxima.
  void warmest_month() {
    int warmest = -1;
    for (int m = 0; m < 12; ++m)
      if (tmax_days_[m] >= 10 && (warmest < 0 || tmax_sum_[m] / tmax_days_[m] > tmax_sum_[warmest] / tmax_days_[warmest]))
        warmest = m;
    if (warmest < 0) return;
    const double mean = tmax_sum_[warmest] / tmax_days_[warmest];
    if (mean >= kWarmestMaxLowF && mean <= kWarmestMaxHighF) return;
    add(first_tmax_.first, first_tmax_.second, false,
          "the warmest month's mean maximum is " + number(static_cast<float>(mean), 1) + " F (" +
              month_name(warmest + 1) + "), " +
              (mean < kWarmestMaxLowF ? fmt("below %.0f F: the temperatures look like degrees C", kWarmestMaxLowF)
                                      : fmt("above %.0f F: the temperatures are not degrees F", kWarmestMaxHighF)) +
              "; hgrvet's daily file holds degrees F");
    found_.back().implausible = true;
  }

  // A week or more of temperatures on a straight line looks filled, not
  // measured: one warning per run of days, naming every field on that line
  // over the same days.
  void straight_lines() {
    static const char* const kNames[3] = {"maximum", "minimum", "average"};
    for (std::size_t t = 0; t < 3; ++t) lines_[t].end(&straight_[t]);
    std::vector<bool> told[3];
    for (std::size_t t = 0; t < 3; ++t) told[t].assign(straight_[t].size(), false);
    for (std::size_t t = 0; t < 3; ++t) {
      for (std::size_t i = 0; i < straight_[t].size(); ++i) {
        if (told[t][i]) continue;
        const StraightRun& run = straight_[t][i];
        std::vector<const char*> fields{kNames[t]};
        for (std::size_t u = t + 1; u < 3; ++u)
          for (std::size_t j = 0; j < straight_[u].size(); ++j)
            if (!told[u][j] && straight_[u][j].first.first_line == run.first.first_line &&
                straight_[u][j].last.first_line == run.last.first_line) {
              told[u][j] = true;
              fields.push_back(kNames[u]);
            }
        std::string which;
        for (std::size_t k = 0; k < fields.size(); ++k)
          which += std::string(k == 0 ? "" : k + 1 == fields.size() ? " and " : ", ") + fields[k];
        auto date = [](const LinePoint& p) { return fmt("%04d-%02d-%02d", p.year, p.month, p.day); };
        const auto [line, col] = locate_value(file_, run.first.statement(), kTMX + static_cast<int>(t));
        warn(line, col,
             "the " + which + " temperature" + (fields.size() > 1 ? "s lie" : " lies") + " on a straight line for " +
                 std::to_string(run.days) + " days, " + date(run.first) + " to " + date(run.last) +
                 " (lines " + std::to_string(run.first.first_line) + " to " +
                 std::to_string(run.last.first_line) +
                 "): that looks filled, not measured, and hgrvet takes it as the weather; give those days measured "
                 "values, or leave their years out of the file");
        found_.back().straight_line = true;
      }
    }
  }

  // The record's fields of PCP, TMX, TMN and TAV.
  static constexpr int value_fields[4] = {kPCP, kTMX, kTMN, kTAV};

  // The temperatures of consecutive records, for runs on a straight line.
  void follow_lines(const DayRecord& r, const YearDays& y, int month, int day, const float values[4],
                    unsigned placeholder) {
    const bool follows = extent_.days == line_index_ + 1;
    line_index_ = extent_.days;
    for (int k = 1; k < 4; ++k) {
      const std::size_t t = static_cast<std::size_t>(k - 1);
      const float v = values[k];
      // A placeholder or a value left out is no day of the line.
      const bool on = r.given[static_cast<std::size_t>(value_fields[k])] && std::isfinite(v) &&
                      std::fabs(v) < 1e6f && (placeholder & (1u << k)) == 0;
      if (!follows || !on) lines_[t].end(&straight_[t]);
      if (on)
        lines_[t].add(LinePoint{r.st.first_line, r.st.last_line, y.year, month, day,
                                hundredths_of(static_cast<double>(v) * 100.0)},
                      &straight_[t]);
    }
  }

  // "(YEAR, day N)": the day of a finding's words.
  static std::string when(const YearDays& y, int doy) {
    return "(" + std::to_string(y.year) + ", day " + std::to_string(doy) + ")";
  }

  // A record read without a fault, as hgrvet will take it: the fields it
  // leaves out, its date, its values' limits, the sums of the months and
  // years, and the day's Hargreaves value.
  void day_values(const DayRecord& r, const YearDays& y, int doy, bool first) {
    fields_left_out(r, y, doy, first);
    // The month and day of the day of the year, as IDATE gives them: the
    // dates of the whole year taken when its first record is judged.
    if (dates_year_ != &y) {
      dates_ = dates_of(y);
      dates_year_ = &y;
    }
    const int month = dates_[static_cast<std::size_t>(doy - 1)].first;
    const int day = dates_[static_cast<std::size_t>(doy - 1)].second;
    date_against_day(r, y, doy, month, day);
    const float values[4] = {r.PCP, r.TMX, r.TMN, r.TAV};
    const ValueMarks marks = judge_values(r, y, doy, month, values);
    add_to_sums(r, y, month, values, marks.usable);
    // The temperatures of consecutive records, for runs on a straight line:
    // a file the kit has just written carries the values it was given, and
    // whether they look filled is a warning for the user of a file, not of
    // its writer.
    if (written_ == nullptr) follow_lines(r, y, month, day, values, marks.placeholder);
    if (polar_ || !r.given[kTMX] || !r.given[kTMN] || !r.given[kTAV]) return;
    hargreaves_of_day(r, y, doy, marks.not_finite);
  }

  // Fields left without a value by a slash or a null value: the first
  // record's are undefined, a later record's keep the previous day's values.
  void fields_left_out(const DayRecord& r, const YearDays& y, int doy, bool first) {
    const bool all_given = r.given[kIM] && r.given[kID] && r.given[kPCP] && r.given[kTMX] && r.given[kTMN] && r.given[kTAV];
    if (all_given) return;
    std::string kept;
    int first_kept = -1;
    for (int f : {kIM, kID, kPCP, kTMX, kTMN, kTAV}) {
      if (r.given[static_cast<std::size_t>(f)]) continue;
      if (first && f != kID) {
        error(r.st.first_line, 0,
              std::string("the first record gives no ") + field_words(f) + " (" + day_field_name(f) +
                  "): hgrvet stops (undefined value) " + when(y, doy));
      } else {
        if (first_kept < 0) first_kept = f;
        kept += kept.empty() ? "" : ", ";
        kept += field_words(f);
      }
    }
    if (!kept.empty()) {
      const auto [line, col] = locate_value(file_, r.st, first_kept);  // the null value, or the slash that leaves it
      warn(line, col,
           "no " + kept + " (the record ends early with a slash or a null value): hgrvet keeps the previous day's " +
               when(y, doy));
    }
  }

  // The record's month and day against the day of the year (month m, day d).
  void date_against_day(const DayRecord& r, const YearDays& y, int doy, int m, int d) {
    if (!r.given[kIM]) return;
    if (r.IM < 1 || r.IM > 12) {
      const auto [line, col] = locate_value(file_, r.st, kIM);
      error(line, col,
            "month " + std::to_string(r.IM) + " is outside 1..12: hgrvet stops at that month's coefficient " +
                when(y, doy));
      return;
    }
    if (r.IM == m && (!r.given[kID] || r.ID == d)) {
      date_run_ = 0;
      return;
    }
    // A run of such records (a shifted or constant date column) is one
    // warning at its first record, with the count.
    if (date_run_ > 0 && r.st.first_line == last_date_line_) {
      ++date_run_;
      last_date_line_ = r.st.last_line + 1;
      found_[date_run_index_].text = date_run_text_ + " (and the next " + std::to_string(date_run_ - 1) +
                                     (date_run_ == 2 ? " record)" : " records)");
      return;
    }
    const auto [line, col] = locate_value(file_, r.st, kIM);
    date_run_text_ = "month and day " + std::to_string(r.IM) + " " + std::to_string(r.ID) + " are not day " +
                     std::to_string(doy) + " of " + std::to_string(y.year) + " (" + std::to_string(d) + " " +
                     month_name(m) + ")" +
                     (r.IM != m ? std::string(": hgrvet uses the ") + month_name(r.IM) + " coefficients" : "");
    warn(line, col, date_run_text_);
    date_run_ = 1;
    date_run_index_ = found_.size() - 1;
    last_date_line_ = r.st.last_line + 1;
  }

  // What judge_values found of a record's four values.
  struct ValueMarks {
    bool not_finite = false;   // a value already named as NaN or infinite
    unsigned usable = 0;       // one bit per value within the limits and no placeholder
    unsigned placeholder = 0;  // one bit per finite value that is a placeholder
  };

  // Each value given: not a number, a placeholder, beyond the limits of the
  // earth's weather, or usable (a maximum counted for its month).
  ValueMarks judge_values(const DayRecord& r, const YearDays& y, int doy, int month, const float values[4]) {
    ValueMarks marks;
    for (int k = 0; k < 4; ++k) {
      if (!r.given[static_cast<std::size_t>(value_fields[k])]) continue;
      const float v = values[k];
      // The place of a value is looked up only for a finding.
      if (!std::isfinite(v)) {
        marks.not_finite = true;
        const auto [line, col] = locate_value(file_, r.st, value_fields[k]);
        warn(line, col,
             std::string("the ") + field_words(value_fields[k]) + " is " + (std::isnan(v) ? "NaN" : "infinite") +
                 ": hgrvet computes with it " + when(y, doy));
      } else if (is_placeholder(v)) {
        marks.placeholder |= 1u << k;
        const auto [line, col] = locate_value(file_, r.st, value_fields[k]);
        warn(line, col,
             number(v, 1) + " looks like a missing-value placeholder: hgrvet takes it as the " +
                 field_words(value_fields[k]) + (k == 0 ? "" : " in degrees F") + " " + when(y, doy));
      } else if (k == 0 ? (v < 0.0f || v > kMaxPrecipIn) : (v < kMinTempF || v > kMaxTempF)) {
        beyond_limits(r, y, doy, k, v);
      } else {
        marks.usable |= 1u << k;
        if (k == 1) {
          tmax_sum_[month - 1] += v;
          ++tmax_days_[month - 1];
          if (first_tmax_.first == 0) first_tmax_ = locate_value(file_, r.st, kTMX);
        }
      }
    }
    return marks;
  }

  // Value k of the record, v, is beyond what the weather of the earth gives;
  // the precipitation is also printed as the output's F6.2 field, which ends
  // at 999.99.
  [[gnu::cold]] [[gnu::noinline]] void beyond_limits(const DayRecord& r, const YearDays& y, int doy, int k, float v) {
    const auto [line, col] = locate_value(file_, r.st, value_fields[k]);
    const std::string text = fmt("%.6g", static_cast<double>(v));
    error(line, col,
          std::string("the ") + field_words(value_fields[k]) + " " + text +
              (k == 0 ? " in is outside 0 to " + fixed_text(kMaxPrecipIn, 2) + " in (2,000 mm)"
                      : " F is outside " + fixed_text(kMinTempF, 0) + " to " + fixed_text(kMaxTempF, 0) + " F") +
              (k == 0 && !(v < 999.995f && v > -99.995f) ? ", and wider than the output's F6.2 field (hgrvet "
                                                           "writes ******)"
                                                         : "") +
              " " + when(y, doy));
  }

  // The usable values into the month's sums of the three temperatures and
  // the year's precipitation.
  void add_to_sums(const DayRecord& r, const YearDays& y, int month, const float values[4], unsigned usable) {
    if ((usable & 14u) == 14u) {
      double* sum = trio_sum_[month - 1];
      sum[0] += values[1];
      sum[1] += values[2];
      sum[2] += values[3];
      if (trio_days_[month - 1]++ == 0 && first_tav_.first == 0) first_tav_ = locate_value(file_, r.st, kTAV);
    }
    if (usable & 1u) {
      if (precip_year_ != &y) {
        const auto [line, col] = locate_value(file_, r.st, kPCP);
        precip_years_.push_back({y.year, y.days, 0, 0, line, col});
        precip_year_ = &y;
      }
      PrecipYear& p = precip_years_.back();
      p.sum += values[0];
      ++p.days;
    }
  }

  // The day's Hargreaves value as hgrvet computes it: a maximum below the
  // minimum stops at the square root of the range.
  void hargreaves_of_day(const DayRecord& r, const YearDays& y, int doy, bool not_finite) {
    float base = 0;
    try {
      LibraryCalls calls;
      base = hargreaves_value(ra_[static_cast<std::size_t>(y.days - 365)][static_cast<std::size_t>(doy - 1)], r.TMX,
                              r.TMN, r.TAV);
    } catch (const LibraryFault&) {
      const auto [line, col] = locate_value(file_, r.st, kTMX);
      error(line, col, "maximum " + number(r.TMX, 2) + " is below minimum " + number(r.TMN, 2) + " " + when(y, doy));
      return;
    }
    // ETos and ETrs are the base value times coefficients near 1, printed in
    // F7.3 fields, which hold -99.999 to 999.999; beyond that, or not a
    // number at all, the output line holds no number hgrvet-summary reads.
    if (!not_finite && !(std::fabs(base) < 999.9995f)) {
      const auto [line, col] = locate_value(file_, r.st, kTMX);
      error(line, col,
            std::string("the day's reference ET ") +
                (std::isfinite(base) ? "does not fit the output's F7.3 fields: hgrvet writes *******"
                                     : std::string("comes to ") + (std::isnan(base) ? "NaN" : "Inf") +
                                           ": hgrvet writes that word") +
                " for ETos and ETrs " + when(y, doy));
    }
  }

  // The run of records of another year than the one they are processed as.
  struct YearRun {
    int line = 0, count = 0, ny = 0, year = 0;
  } year_run_;
  // Runs of temperatures on a straight line, per field (maximum, minimum,
  // average), and the index of the last record fed to them.
  StraightLine lines_[3];
  std::vector<StraightRun> straight_[3];
  int line_index_ = -2;
  double tmax_sum_[12] = {};
  int tmax_days_[12] = {};
  std::pair<int, int> first_tmax_{0, 0};  // where the first maximum stands
  // Per month the maxima, minima and averages of the days that hold all three.
  double trio_sum_[12][3] = {};  // per month: maximum, minimum, average
  int trio_days_[12] = {};
  std::pair<int, int> first_tav_{0, 0};
  struct PrecipYear {
    int year, length;
    double sum;
    int days, line, column;  // days with a value; where the year's first stands
  };
  std::vector<PrecipYear> precip_years_;
  const YearDays* precip_year_ = nullptr;  // the year precip_years_.back() holds

  std::string name_;
  LineFile file_;
  DailyInput input_;
  const std::vector<WrittenDay>* written_;  // the records as written, when the file was made by the kit
  std::size_t next_written_ = 0;
  float xltd_ = 0;
  bool polar_ = false;
  std::array<std::array<float, 366>, 2> ra_{};
  const YearDays* dates_year_ = nullptr;  // the year whose dates dates_ holds
  YearDates dates_{};
  std::vector<Finding> found_;
  DailyExtent extent_;
  // The run of records whose month and day are not their day of the year.
  int date_run_ = 0;
  std::size_t date_run_index_ = 0;
  int last_date_line_ = 0;  // the line after the run's last record
  std::string date_run_text_;
};

}  // namespace

namespace {
// Saved as UTF-16 (PowerShell's >, Notepad's "Unicode"), with a byte-order
// mark or without, every second byte of hgrvet's file is a NUL, which hgrvet
// takes as part of the values: nothing of the file can be judged.
std::optional<Finding> utf16_finding(const std::string& file, std::string_view bytes) {
  if (text_form(bytes) == TextForm::Bytes) return std::nullopt;
  return Finding{file, 1, 1, false, "the file is UTF-16: save it as ANSI or UTF-8 (hgrvet reads bytes)"};
}

// The check of a daily file's text, handed to the check (and handed back
// through `bytes_back`, when given, unchanged).
std::vector<Finding> check_daily_file(const std::string& file, std::string bytes, DailyExtent* extent,
                                      const std::vector<WrittenDay>* written, std::string* bytes_back = nullptr) {
  const bool bom = bytes.starts_with("\xEF\xBB\xBF");
  std::vector<Finding> found;
  if (const auto utf16 = utf16_finding(file, bytes)) {
    found = {*utf16};
    if (bytes_back != nullptr) *bytes_back = std::move(bytes);
    return found;
  }
  DailyCheck c(file, std::move(bytes), written);
  found = c.run();
  if (bom)
    found.insert(found.begin(), Finding{file, 1, 1, true,
                                        "the file starts with a UTF-8 byte-order mark, which hgrvet keeps in the "
                                        "station name: save it without one (ANSI, or UTF-8 without BOM)"});
  if (extent != nullptr) *extent = c.extent();
  if (bytes_back != nullptr) *bytes_back = c.take_bytes();
  return found;
}
}  // namespace

std::vector<Finding> check_daily(const std::string& file, const std::string& bytes, DailyExtent* extent) {
  return check_daily_file(file, bytes, extent, nullptr);
}

std::vector<Finding> check_written_daily(const std::string& file, std::string& bytes,
                                         const std::vector<WrittenDay>& days) {
  return check_daily_file(file, std::move(bytes), nullptr, &days, &bytes);
}

std::vector<Finding> check_coefficients(const std::string& name, const std::string& bytes, int station) {
  if (const auto utf16 = utf16_finding(name, bytes)) return {*utf16};
  std::vector<Finding> out;
  const LineFile file(bytes);
  const CoefFile c = read_coefficient_file(file);
  if (c.stop) {
    const Statement& st = *c.stop;
    const int block = static_cast<int>(c.blocks.size()) + 1;
    if (st.end_of_file()) {
      out.push_back({name, std::max(file.lines(), 1), 0, false,
                     "the file ends in station block " + std::to_string(block) +
                         ": hgrvet needs 15 blocks of a description line and two rows of 12 coefficients, and stops "
                         "at the end of the file"});
    } else {
      const int line = st.last_line;
      out.push_back({name, line, fault_column(*st.fault, file.record(line)), false,
                     "station block " + std::to_string(block) + ": " + describe(*st.fault) + ": hgrvet stops here"});
    }
  }
  if (station >= 1 && station <= static_cast<int>(c.blocks.size())) {
    const CoefBlock& b = c.blocks[static_cast<std::size_t>(station - 1)];
    for (const CoefRow* row : {&b.etrs, &b.etos}) {
      const char* ref = row == &b.etrs ? "ETrs" : "ETos";
      for (int m = 0; m < kMonths; ++m) {
        const float v = row->v[static_cast<std::size_t>(m)];
        const auto [line, col] = locate_value(file, row->st, m);
        const std::string what = std::string(ref) + " coefficient of station " + std::to_string(station) + " for " +
                                 month_name(m + 1) + " is " + number(v, 3);
        if (!std::isfinite(v) || v <= 0.0f)
          out.push_back({name, line, col, true,
                         what + ": every " + month_name(m + 1) + " day gets " + ref + " 0.000 or no number"});
        else if (v >= 100.0f)
          out.push_back({name, line, col, true, what + ": hgrvet's output header shows it as ******"});
      }
    }
  }
  return out;
}

namespace {
std::string trimmed(const std::string& t) {
  const std::size_t e = t.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : t.substr(0, e + 1);
}
}  // namespace

std::string station_block_mismatch(const std::vector<std::string>& descriptions, int station,
                                   const std::string& daily_name, const std::string& choose) {
  if (station < 1 || station > static_cast<int>(descriptions.size())) return {};
  const std::string chosen = trimmed(descriptions[static_cast<std::size_t>(station - 1)]);
  const std::string name = trimmed(daily_name);
  if (same_station_name(chosen, name)) return {};
  std::string matches;
  int count = 0, first = 0;
  for (std::size_t i = 0; i < descriptions.size(); ++i) {
    const std::string d = trimmed(descriptions[i]);
    if (station_name_words(d).empty() || !same_station_name(d, name)) continue;
    if (count++ == 0) first = static_cast<int>(i) + 1;
    matches += (matches.empty() ? "" : ", ") + std::to_string(i + 1) + " (\"" + d + "\")";
  }
  return "block " + std::to_string(station) + " is \"" + chosen + "\", which shares no word with the daily file's station \"" +
         name + "\": hgrvet would give it that block's coefficients; " +
         (count == 0 ? "no block's description shares a word with it: " + choose +
                           " the block calibrated for it, or calibrate one (hgrvet-calibrate --into --station)"
                     : std::string(count == 1 ? "block " : "blocks ") + matches + (count == 1 ? " shares" : " share") +
                           " one: " + choose + " " + std::to_string(first) +
                           (count == 1 ? std::string() : " or another of them"));
}

std::vector<Finding> check_station_block(const std::string& name, const std::string& bytes, int station,
                                         const std::string& daily_name, const std::string& choose) {
  if (utf16_finding(name, bytes)) return {};  // named as UTF-16 already: its blocks cannot be read
  const LineFile file(bytes);
  const CoefFile c = read_coefficient_file(file);
  std::vector<std::string> descriptions;
  for (const CoefBlock& b : c.blocks) descriptions.push_back(b.text);
  const std::string text = station_block_mismatch(descriptions, station, daily_name, choose);
  if (text.empty()) return {};
  return {Finding{name, c.blocks[static_cast<std::size_t>(station - 1)].description.first_line, 1, true, text}};
}

std::string finding_line(const Finding& f) {
  // A finding about a whole line names its first column.
  return place(f.file, f.line, f.column > 0 ? f.column : 1) + ": " + (f.warning ? "warning: " : "") + f.text;
}

}  // namespace hgrvet::kit
