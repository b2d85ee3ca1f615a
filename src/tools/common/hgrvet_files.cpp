/*
 * Reads hgrvet's daily input file, coefficient file and output file from lines already held in a
 * LineFile. The two input formats go through the files:: read routines inside read_statement,
 * whose Statement tells the last line it used, so the next statement starts one line further on.
 * DailyInput keeps that position in next_ between calls, so read_header has to run before the
 * first read_day. The output file is checked by fixed columns instead, and the first line that
 * does not fit ends the reading with a Failure naming its place.
 */
#include "tools/common/hgrvet_files.h"

#include <cmath>

#include "files/coefficients.h"
#include "files/daily_input.h"
#include "runtime/checks.h"
#include "runtime/number_in.h"
#include "run/statements.h"
#include "tools/common/tool.h"

namespace hgrvet::tools {

// The index is not checked: field has to be in 0..kDayFields-1, in the order read_day uses for
// DayRecord::given.
const char* day_field_name(int field) {
  static const char* const kNames[kDayFields] = {"NY", "IM", "ID", "JD", "PCP", "TMX", "TMN", "TAV"};
  return kNames[field];
}

DailyHeader DailyInput::read_header() {
  DailyHeader h;
  files::Blk2 blk2;
  rt::Array<std::int32_t, 3> LLAT{"LLAT"};
  rt::Var<std::int32_t> I{"I"};
  blk2.NAME.mark();
  LLAT.mark();
  h.name_lat = read_statement(file_, next_, files::kInputUnit,
                              [&] { files::read_station_header(blk2, LLAT, I, run::line::kReadHeader); });
  // The position moves on before the fault is looked at, so it stands after the failed statement
  // too.
  next_ = h.name_lat.last_line + 1;
  h.name = std::string(blk2.NAME.v.trimmed());
  for (int i = 0; i < 3; ++i) h.lat[static_cast<std::size_t>(i)] = LLAT.raw(i + 1);
  // After a fault on the name and latitude the period is not read and its fields keep their
  // defaults, so name_lat.fault has to be tested before h.period is used.
  if (h.name_lat.fault) return h;

  rt::Var<float> ELEV{"ELEV"};
  rt::Var<std::int32_t> BEGIN{"BEGIN"}, END1{"END1"};
  // The marks go on before the read: is_undefined finds them afterwards in a variable that got no
  // value, and so a field left out is told from a zero.
  ELEV.mark();
  BEGIN.mark();
  END1.mark();
  h.period = read_statement(file_, next_, files::kInputUnit,
                            [&] { files::read_study_period(ELEV, BEGIN, END1, run::line::kReadPeriod); });
  next_ = h.period.last_line + 1;
  h.elev = ELEV.v;
  h.begin = BEGIN.v;
  h.end1 = END1.v;
  h.elev_given = !rt::is_undefined(ELEV.v);
  h.begin_given = !rt::is_undefined(BEGIN.v);
  h.end_given = !rt::is_undefined(END1.v);
  return h;
}

bool DailyInput::read_day(DayRecord* out) {
  // The end of the file returns false and leaves *out alone. A record that faults still returns
  // true, with the fault in its st, so a caller has to test both.
  if (next_ > file_.lines()) return false;
  files::DailyRecord d;
  d.NY.mark();
  d.IM.mark();
  d.ID.mark();
  d.JD.mark();
  d.PCP.mark();
  d.TMX.mark();
  d.TMN.mark();
  d.TAV.mark();
  DayRecord r;
  r.st = read_statement(file_, next_, files::kInputUnit, [&] { files::read_day(d, run::line::kReadDay); });
  next_ = r.st.last_line + 1;
  r.NY = d.NY.v;
  r.IM = d.IM.v;
  r.ID = d.ID.v;
  r.JD = d.JD.v;
  r.PCP = d.PCP.v;
  r.TMX = d.TMX.v;
  r.TMN = d.TMN.v;
  r.TAV = d.TAV.v;
  // Same order as the names in day_field_name, so one index serves for both.
  const bool given[kDayFields] = {!rt::is_undefined(r.NY),  !rt::is_undefined(r.IM),  !rt::is_undefined(r.ID),
                                  !rt::is_undefined(r.JD),  !rt::is_undefined(r.PCP), !rt::is_undefined(r.TMX),
                                  !rt::is_undefined(r.TMN), !rt::is_undefined(r.TAV)};
  for (int i = 0; i < kDayFields; ++i) r.given[static_cast<std::size_t>(i)] = given[i];
  *out = r;
  return true;
}

// A station takes three statements: its description, its COEF row and its COEF1 row. The first
// fault ends the reading with the statement kept in out.stop, and the station it fell in is not
// added, so blocks holds complete stations only.
CoefFile read_coefficient_file(const LineFile& file) {
  CoefFile out;
  files::Blk2 blk2;
  files::Blk4 blk4;
  rt::Var<std::int32_t> J{"J"};
  int next = 1;
  // Each call starts where the one before ended, so the order of the calls is the order of the
  // records in the file.
  auto run = [&](auto&& read) {
    Statement st = read_statement(file, next, files::kCoefUnit, read);
    next = st.last_line + 1;
    if (st.fault) out.stop = st;
    return st;
  };
  for (std::int32_t I = 1; I <= kStations; ++I) {
    CoefBlock b;
    b.description = run([&] { files::read_description(blk2, I, run::line::kReadStation); });
    if (out.stop) break;
    b.text.assign(blk2.STATION.raw(I).view());
    b.etrs.st = run([&] { files::read_coefficient_row(blk4.COEF, J, I, run::line::kReadCoef); });
    if (out.stop) break;
    b.etos.st = run([&] { files::read_coefficient_row(blk4.COEF1, J, I, run::line::kReadCoef1); });
    if (out.stop) break;
    for (int m = 1; m <= kMonths; ++m) {
      // The library arrays count months from 1 and the vectors of the block from 0.
      b.etrs.v[static_cast<std::size_t>(m - 1)] = blk4.COEF.raw(m, I);
      b.etos.v[static_cast<std::size_t>(m - 1)] = blk4.COEF1.raw(m, I);
    }
    out.blocks.push_back(b);
  }
  return out;
}

namespace {
// 4 + 5 + 2*4 + 2*7 + 6 = 37, which is also where the last entry of kDailyFields ends (31 + 6).
constexpr std::size_t kDailyLineWidth = 37;  // (I4,I5,2I4,2F7.3,F6.2)
constexpr std::size_t kCoefLineWidth = 72;   // (12F6.3)

// column is 1-based, so callers add 1 to a Field's start.
[[noreturn]] void not_output(const std::string& file, int line, std::size_t column, const std::string& why) {
  throw Failure(at(file, line, static_cast<int>(column)) + ": " + why);
}

// A field of (I4,I5,2I4,2F7.3,F6.2): its first column (0-based) and width,
// and for a fixed-point field its decimals (0 for an integer).
struct Field {
  std::size_t start, width;
  int decimals;
  const char* what;
};
// The four integers come first and the three fixed-point fields last: read_output_file picks
// ints[k] for k below 4 and fixeds[k - 4] from there on. Each start is the sum of the widths
// before it.
constexpr Field kDailyFields[7] = {{0, 4, 0, "year"},   {4, 5, 0, "day of the year"}, {9, 4, 0, "month"},
                                   {13, 4, 0, "day"},   {17, 7, 3, "ETos"},           {24, 7, 3, "ETrs"},
                                   {31, 6, 2, "precipitation"}};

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
  // after stays -1 until the point is met and then counts the digits behind it. For "  0.123" with
  // 3 decimals v ends as 123 and after as 3.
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
  // Text without a point leaves after at -1 and is refused, as are too few or too many decimals.
  if (after != decimals || digits == 0) return false;
  *value = neg ? -v : v;
  return true;
}
}  // namespace

OutputFile read_output_file(const LineFile& file, const std::string& name) {
  OutputFile out;
  if (file.lines() < 2) not_output(name, file.lines() + 1, 1, "ends before the two header lines of hgrvet's output file");
  out.name = std::string(file.record(1).substr(0, 28));
  while (!out.name.empty() && out.name.back() == ' ') out.name.pop_back();
  // Only the width of the coefficient line is checked; its twelve values are not read.
  if (file.record(2).size() != kCoefLineWidth)
    not_output(name, 2, 1,
               "not the coefficient line of hgrvet's output file (" + std::to_string(file.record(2).size()) +
                   " characters; hgrvet writes 12 fields of 6)");
  // A file of just the two header lines passes and gives an empty days, which callers have to
  // expect.
  for (int n = 3; n <= file.lines(); ++n) {
    const std::string_view rec = file.record(n);
    if (rec.size() != kDailyLineWidth)
      not_output(name, n, 1,
                 "not a daily line of hgrvet's output file (" + std::to_string(rec.size()) +
                     " characters; hgrvet writes 37)");
    OutputLine d;
    d.line = n;
    std::int32_t* ints[4] = {&d.year, &d.doy, &d.month, &d.day};
    std::int64_t* fixeds[3] = {&d.eto_th, &d.etr_th, &d.pcp_hu};
    for (int k = 0; k < 7; ++k) {
      const Field& f = kDailyFields[k];
      const std::string_view text = rec.substr(f.start, f.width);
      // Tested before the conversion so that an overflowed field gets its own message and not the
      // general one below.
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

}  // namespace hgrvet::tools
