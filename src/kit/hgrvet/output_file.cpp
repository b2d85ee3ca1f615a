#include "kit/hgrvet/output_file.h"

#include <array>

#include "files/output_file.h"
#include "kit/cli/tool.h"
#include "runtime/number_in.h"
#include "runtime/platform_process.h"

namespace hgrvet::kit {

namespace {
constexpr std::size_t kCoefLineWidth = 12 * 6;  // (12F6.3)

[[noreturn]] void not_output(const std::string& file, int line, std::size_t column, const std::string& why) {
  throw Failure(at(file, line, static_cast<int>(column)) + ": " + why);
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

OutputFile read_output_file(const LineFile& file, const std::string& name) {
  OutputFile out;
  if (file.lines() < 2) {
    // The end of the file: the line after the last line end, or just past
    // the last character of a last line that has none.
    const std::string& b = file.bytes();
    const bool ends_line = b.empty() || b.back() == '\n';
    const int line = ends_line ? file.lines() + 1 : file.lines();
    const std::size_t column = ends_line ? 1 : file.span(line, line).size() + 1;
    not_output(name, line, column, "ends before the two header lines of hgrvet's output file");
  }
  // The name as hgrvet copied it from the daily file, in whatever code page
  // that was saved in: in UTF-8 for the reports, tables and charts it goes to.
  std::string_view name_field = file.record(1).substr(0, 28);
  while (!name_field.empty() && name_field.back() == ' ') name_field.remove_suffix(1);
  out.name = platform::text_utf8(name_field, 28);
  if (file.record(2).size() != kCoefLineWidth)
    not_output(name, 2, 1,
               "not the coefficient line of hgrvet's output file (" + std::to_string(file.record(2).size()) +
                   " characters; hgrvet writes 12 fields of 6)");
  for (int n = 3; n <= file.lines(); ++n) {
    const std::string_view rec = file.record(n);
    if (rec.size() != files::kDayLine)
      not_output(name, n, 1,
                 "not a daily line of hgrvet's output file (" + std::to_string(rec.size()) +
                     " characters; hgrvet writes " + std::to_string(files::kDayLine) + ")");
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
                       ": the value was too large for its field, so it cannot be summed");
      const bool ok = f.decimals == 0 ? rt::convert_integer(text, ints[k]).status == rt::ConvStatus::Ok
                                      : fixed_value(text, f.decimals, fixeds[k - 4]);
      if (!ok)
        not_output(name, n, f.start + 1,
                   std::string("the ") + f.what + " field \"" + std::string(text) +
                       "\" is not one hgrvet writes (columns " + std::to_string(f.start + 1) + "-" +
                       std::to_string(f.start + f.width) + ")");
    }
    out.days.push_back(d);
  }
  return out;
}

}  // namespace hgrvet::kit
