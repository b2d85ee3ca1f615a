#include "kit/hgrvet/output_file.h"

#include <algorithm>
#include <array>
#include <optional>

#include "files/output_file.h"
#include "kit/cli/tool.h"
#include "kit/hgrvet/calendar.h"
#include "kit/output/input_file.h"
#include "runtime/number_in.h"
#include "runtime/platform.h"
#include "runtime/platform_process.h"

namespace hgrvet::kit {

namespace {
constexpr std::size_t kCoefLineWidth = 12 * 6;  // (12F6.3)

[[noreturn]] void not_output(const std::string& file, int line, std::size_t column, const std::string& why) {
  throw Failure(place(file, line, static_cast<int>(column)) + ": " + why);
}

// The fields of the daily line as files/output_file.h lays them out, each with
// its first column (0-based) and what it holds.
struct Field {
  std::size_t start, width;
  int decimals;  // 0 for an integer field
  const char* what;
};
constexpr const char* kFieldWhat[7] = {"year", "day of the year", "month", "day", "ETos", "ETrs", "precipitation"};
constexpr std::array<Field, 7> daily_fields() {
  std::array<Field, 7> out{};
  std::size_t start = 0;
  for (std::size_t k = 0; k < 7; ++k) {
    const files::DayField& f = files::kDayFields[k];
    out[k] = Field{start, f.w, f.real ? static_cast<int>(f.d) : 0, kFieldWhat[k]};
    start += f.w;
  }
  return out;
}
constexpr std::array<Field, 7> kDailyFields = daily_fields();
static_assert(kDailyFields[6].start + kDailyFields[6].width == files::kDayLine, "the fields fill the daily line");

// The printed text of an Fw.d field as a count of its last digit: blanks,
// an optional minus sign, digits, the point and exactly d digits.
bool fixed_value(std::string_view text, int decimals, std::int64_t* value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool neg = false;
  if (i < text.size() && text[i] == '-') {
    neg = true;
    ++i;
  }
  std::int64_t v = 0;
  int after = -1, digits = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && after < 0) {
      after = 0;
    } else if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      ++digits;
      if (after >= 0) ++after;
    } else {
      return false;
    }
  }
  if (after != decimals || digits == 0) return false;
  *value = neg ? -v : v;
  return true;
}
}  // namespace

OutputFile read_output_file(const LineFile& file, const std::string& name, const std::string& mend) {
  const std::string then = mend.empty() ? std::string() : "; " + mend;
  OutputFile out;
  if (file.lines() < 2) {
    // The end of the file: the line after the last line end, or just past
    // the last character of a last line that has none.
    const std::string& b = file.bytes();
    const bool ends_line = b.empty() || b.back() == '\n';
    const int line = ends_line ? file.lines() + 1 : file.lines();
    const std::size_t column = ends_line ? 1 : file.span(line, line).size() + 1;
    not_output(name, line, column, "ends before the two header lines of hgrvet's output file" + then);
  }
  // The name as hgrvet copied it from the daily file, in whatever code page
  // that was saved in: in UTF-8 for the reports, tables and charts it goes to.
  std::string_view name_field = file.record(1).substr(0, 28);
  while (!name_field.empty() && name_field.back() == ' ') name_field.remove_suffix(1);
  out.name = platform::text_utf8(name_field, 28);
  if (file.record(2).size() != kCoefLineWidth)
    not_output(name, 2, 1,
               "not the coefficient line of hgrvet's output file (" + std::to_string(file.record(2).size()) +
                   " characters; hgrvet writes 12 fields of 6)" + then);
  for (int n = 3; n <= file.lines(); ++n) {
    const std::string_view rec = file.record(n);
    if (rec.size() != files::kDayLine)
      not_output(name, n, 1,
                 "not a daily line of hgrvet's output file (" + std::to_string(rec.size()) +
                     " characters; hgrvet writes " + std::to_string(files::kDayLine) + ")" + then);
    OutputLine d;
    d.line = n;
    std::int32_t* ints[4] = {&d.year, &d.doy, &d.month, &d.day};
    std::int64_t* fixeds[3] = {&d.eto_th, &d.etr_th, &d.pcp_hu};
    for (int k = 0; k < 7; ++k) {
      const Field& f = kDailyFields[k];
      const std::string_view text = rec.substr(f.start, f.width);
      if (text.find('*') != std::string_view::npos)
        not_output(name, n, f.start + 1,
                   std::string("hgrvet printed asterisks for the ") + f.what +
                       ": the value was too large for its field, so it cannot be summed; correct the day in the "
                       "daily input file and run hgrvet again");
      const bool ok = f.decimals == 0 ? rt::convert_integer(text, ints[k]).status == rt::ConvStatus::Ok
                                      : fixed_value(text, f.decimals, fixeds[k - 4]);
      if (!ok)
        not_output(name, n, f.start + 1,
                   std::string("the ") + f.what + " field \"" + std::string(text) +
                       "\" is not one hgrvet writes (columns " + std::to_string(f.start + 1) + "-" +
                       std::to_string(f.start + f.width) + ")" + then);
    }
    out.days.push_back(d);
  }
  return out;
}

namespace {
// Columns of the daily line's fields, for a message that names one.
constexpr int kYearColumn = 1;
constexpr int kDoyColumn = static_cast<int>(kDailyFields[1].start) + 1;
constexpr int kMonthColumn = static_cast<int>(kDailyFields[2].start) + 1;

std::string day_name(int year, int doy) { return std::to_string(year) + " day " + std::to_string(doy); }
std::string days_name(int year, int first, int last) {
  return first == last ? day_name(year, first)
                       : std::to_string(year) + " days " + std::to_string(first) + " to " + std::to_string(last);
}

// The end of the file is a whole line: the bytes end with CR LF.
void check_last_line_end(const LineFile& file, const std::string& name, const std::string& mend) {
  const std::string& b = file.bytes();
  if (b.size() >= 2 && b.compare(b.size() - 2, 2, "\r\n") == 0) return;
  const int n = file.lines();
  const std::size_t chars = file.record(n).size();
  const bool lf = !b.empty() && b.back() == '\n';
  not_output(name, n, chars + 1,
             std::string(lf ? "the last line ends with a line feed alone" : "the file ends inside its last line") +
                 " (" + std::to_string(chars) +
                 " characters, no CR LF after them); hgrvet ends every line with CR LF, so the file was cut "
                 "short or is still being written; " + mend);
}
}  // namespace

OutputFile read_whole_output(const LineFile& file, const std::string& name, const std::string& mend) {
  // A line that is not hgrvet's is named as read_output_file names it, with
  // the mend: a file hgrvet has only just begun, none at all, or another file.
  if (file.lines() > 2) check_last_line_end(file, name, mend);
  OutputFile f = read_output_file(file, name, mend);
  if (f.days.empty())
    throw Failure(name + ": holds no daily line (only the header lines of a run that wrote no day); " + mend);
  const std::vector<OutputLine>& days = f.days;
  const OutputLine& first = days.front();
  const OutputLine& last = days.back();
  auto fail = [&](const OutputLine& d, int column, const std::string& why) {
    not_output(name, d.line, static_cast<std::size_t>(column), why + "; " + mend);
  };
  if (first.doy != 1)
    fail(first, kDoyColumn,
         "the first daily line is " + day_name(first.year, first.doy) +
             "; hgrvet starts its output with day 1 of the study period's first year");
  // The years from the first line's on, as hgrvet's year loop sets them up,
  // made as the walk reaches them (so a run of lines makes them, never a year
  // field alone): a line is held against its year when that is a year the
  // walk has reached or the one after.
  std::vector<YearDays> years = study_years(first.year, first.year);
  auto year_of = [&](int year) -> std::optional<YearDays> {
    if (year < first.year) return std::nullopt;
    const std::size_t k = static_cast<std::size_t>(year - first.year);
    if (k >= years.size()) years = study_years(first.year, first.year + static_cast<int>(2 * k + 1));
    return years[k];
  };
  std::vector<int> year_start;  // the line of day 1 of each year met, from the first
  year_start.push_back(first.line);
  for (std::size_t i = 0; i < days.size(); ++i) {
    const OutputLine& d = days[i];
    std::optional<YearDays> y;
    if (i == 0) y = year_of(d.year);
    if (i > 0) {
      const OutputLine& p = days[i - 1];
      const YearDays py = *year_of(p.year);  // a year the walk has reached
      if (d.year <= p.year + 1) y = year_of(d.year);
      const bool year_ended = p.doy == py.days;
      const int next_year = year_ended ? p.year + 1 : p.year, next_doy = year_ended ? 1 : p.doy + 1;
      if (d.year != next_year || d.doy != next_doy) {
        const std::string after = " (the line before is " + day_name(p.year, p.doy) + ")";
        if (y && (d.doy < 1 || d.doy > y->days))
          fail(d, kDoyColumn,
               "day " + std::to_string(d.doy) + " of " + std::to_string(d.year) + ", a year of " +
                   std::to_string(y->days) + " days" + after);
        if (y && (d.year < p.year || (d.year == p.year && d.doy <= p.doy)))
          fail(d, kYearColumn,
               day_name(d.year, d.doy) + " again: line " +
                   std::to_string(year_start[static_cast<std::size_t>(d.year - first.year)] + d.doy - 1) +
                   " holds it; a day listed twice would be counted twice");
        if (!year_ended && d.year == p.year)
          fail(d, kDoyColumn, days_name(p.year, p.doy + 1, d.doy - 1) + " missing" + after);
        if (!year_ended && d.year > p.year)
          fail(d, kYearColumn,
               days_name(p.year, p.doy + 1, py.days) + " missing: " + std::to_string(p.year) + " has " +
                   std::to_string(py.days) + " days" + after);
        if (d.year == next_year)
          fail(d, kDoyColumn, days_name(d.year, 1, d.doy - 1) + " missing" + after);
        if (d.year > next_year)
          fail(d, kYearColumn,
               (d.year - 1 == next_year ? "the year " + std::to_string(next_year)
                                        : "the years " + std::to_string(next_year) + " to " + std::to_string(d.year - 1)) +
                   " missing" + after);
        fail(d, kYearColumn, day_name(d.year, d.doy) + " does not follow " + day_name(p.year, p.doy) +
                                 " (line " + std::to_string(p.line) + "); hgrvet writes " +
                                 day_name(next_year, next_doy) + " next");
      }
      if (d.doy == 1) year_start.push_back(d.line);
    }
    int month = 0, day = 0;
    date_of(*y, d.doy, &month, &day);
    if (d.month != month || d.day != day)
      fail(d, kMonthColumn,
           "month " + std::to_string(d.month) + " day " + std::to_string(d.day) + " for " + day_name(d.year, d.doy) +
               ", which hgrvet's calendar makes month " + std::to_string(month) + " day " + std::to_string(day) +
               " (hgrvet copies them from the input's record of that day)");
  }
  const YearDays ly = *year_of(last.year);
  if (last.doy != ly.days)
    fail(last, kDoyColumn,
         "the file ends with " + day_name(last.year, last.doy) + " of the " + std::to_string(ly.days) + " days of " +
             std::to_string(last.year) + ": it was cut short, or hgrvet is still writing it");
  return f;
}

void check_study_period(const OutputFile& f, const std::string& name, int begin, int end1, const std::string& input,
                        int period_line, const std::string& mend) {
  const OutputLine& first = f.days.front();
  const OutputLine& last = f.days.back();
  const std::string period = "the study period " + std::to_string(begin) + " to " + std::to_string(end1) + " of " +
                             place(input, period_line);
  if (first.year != begin)
    not_output(name, first.line, 1,
               "the output starts with " + std::to_string(first.year) + ", not with " + period +
                   ": not this input's output; " + mend);
  if (last.year != end1)
    not_output(name, last.line, 1,
               "the output ends with " + std::to_string(last.year) + ", not with " + period +
                   (last.year < end1 ? ": the years after it are missing; " : ": not this input's output; ") + mend);
}

std::string read_unchanging_file(const std::string& path, const char* what, const std::string& mend) {
  if (path == "-") return read_existing_file(path, what);
  namespace pf = platform;
  pf::FileInfo before;
  pf::SysError e;
  const bool known = pf::file_ops().info(path.c_str(), &before, &e) && before.kind == pf::FileKind::Regular;
  // A handle held from before the read to after it: the file's size at both
  // ends (the reading itself gives its own errors).
  pf::Handle h = pf::kNoHandle;
  std::int64_t at_open = -1;
  if (known && pf::file_ops().open_existing(path.c_str(), &h, &e) && !pf::ops().size(h, &at_open, &e)) at_open = -1;
  struct Closer {
    pf::Handle h;
    ~Closer() {
      pf::SysError ce;
      if (h != pf::kNoHandle) pf::ops().close(h, &ce);
    }
  } const closer{h};
  // The bytes as stored are held against the file's size; their text (a
  // file saved again as UTF-16 read as UTF-8) is what the reader gets.
  std::string bytes = read_existing_bytes(path, what);
  if (h == pf::kNoHandle || at_open < 0) return text_of(std::move(bytes), path);
  std::int64_t at_end = -1;
  pf::FileInfo after;
  const bool sized = pf::ops().size(h, &at_end, &e);
  const bool stamped = pf::file_ops().info(path.c_str(), &after, &e);
  const std::int64_t read = static_cast<std::int64_t>(bytes.size());
  if ((sized && (at_open != read || at_end != read)) || (stamped && after.modified != before.modified))
    throw Failure(path + ": changed while it was read (" + std::to_string(at_open) + " bytes when opened, " +
                  std::to_string(read) + " read, " + std::to_string(sized ? at_end : read) +
                  " at the end): a run is still writing it; wait for that run to end and read it again (if none is, " +
                  mend + ")");
  return text_of(std::move(bytes), path);
}

}  // namespace hgrvet::kit
