// The main program over files held in memory: the coefficient file, the
// console answers and the daily file of each row go in; the first diagnostic
// (its printed line, with the checked name, and the statement it names) and the
// exit status come out. A row is one line of input texts and one expectation;
// add one to pin down how the main sequence composes its statements.
#include "run/program.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "run/statements.h"
#include "support/capture.h"
#include "support/memory_files.h"

namespace hgrvet::run {
namespace {

// The coefficient file: 15 stations, each a description and two rows of 12.
std::string coefficient_file(int stations = 15) {
  std::string s;
  for (int i = 1; i <= stations; ++i) {
    s += "STATION " + std::to_string(i) + "\r\n";
    s += "1.0 1.0 1.0 1.0 1.1 1.1 1.1 1.1 1.2 1.2 1.2 1.2\r\n";
    s += "0.8 0.8 0.8 0.8 0.9 0.9 0.9 0.9 1.0 1.0 1.0 1.0\r\n";
  }
  return s;
}

// The daily input file: the three header parts, then one plain record per day
// of one common year; `records` puts other texts in place of some days.
struct DailyFile {
  std::string name = "TEST STATION";
  std::string latitude = "403512";
  std::string period = "1500.0 1991 1991";
  std::map<int, std::string> records{};  // day of the year -> the record in its place
  int days = 365;

  std::string text() const {
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::string s;
    for (const std::string* part : {&name, &latitude, &period}) s.append(*part).append("\r\n");
    int doy = 0;
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= kMonthDays[m - 1]; ++d) {
        if (++doy > days) return s;
        const auto other = records.find(doy);
        if (other != records.end()) {
          s.append(other->second);
        } else {
          s.append("1991 ").append(std::to_string(m)).append(" ").append(std::to_string(d)).append(" ");
          s.append(std::to_string(doy)).append(" 0.00 75.0 45.0 60.0");
        }
        s.append("\r\n");
      }
    }
    return s;
  }
};

std::string answers(const std::string& station) { return station + "\ndaily.txt\nout.txt\n"; }

// The printed lines of the diagnostics the rows reach, by catalogue number.
const std::map<int, std::string> kPrinted = {
    {21, "An endfile record was detected in a READ statement (unit={1})."},
    {173, "Invalid decimal character {1} was detected (unit={2})."},
    {176, "Real number ({1})is out of range (unit={2})."},
    {226, "In SQRT(x), x.lt.0.0 (x={1})."},
    {320, "The subscript or substring {1} is out of the specified range (reference value: {2}, "
          "specification value: {3})."},
    {323, "The variable ({1}) has an undefined value."},
};

// The first diagnostic of a run: its catalogue number, its inserts (the checked
// name first) and the statement named by its location line. Number 0: none.
struct Fault {
  int number = 0;
  std::vector<std::string> inserts{};
  rt::Site at{rt::ProgUnit::Main, 0};
};

struct Row {
  const char* what;
  std::string coefficients = coefficient_file();
  std::string answers = run::answers("1");
  DailyFile daily{};
  int status = 0;
  Fault fault{};
  int output_records = -1;  // records of the output file when the run ends; -1: not looked at
  std::vector<std::string> output_head{};  // its first records, without CR LF
};

std::string printed_line(const Fault& f) {
  std::string s = kPrinted.at(f.number);
  for (std::size_t k = 0; k < f.inserts.size(); ++k) {
    std::string marker = "{";
    marker.append(std::to_string(k + 1)).append("}");
    s.replace(s.find(marker), marker.size(), f.inserts[k]);
  }
  return s;
}

std::size_t records_of(const std::string& bytes) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++n;
  return n;
}

void run_rows(const std::vector<Row>& rows) {
  const std::string closing = "Program Completed\nPress Enter to Continue.\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test::Capture cap(row.answers);
    test::MemoryFiles fs({{"COEFHGRV.DAT", row.coefficients}, {"daily.txt", row.daily.text()}});
    auto program = std::make_unique<Program>();
    EXPECT_EQ(cap.run([&] { program->run(); }), row.status);
    if (row.fault.number == 0) {
      EXPECT_EQ(cap.err, closing);
    } else {
      EXPECT_EQ(cap.err.substr(0, cap.err.find('\n')), printed_line(row.fault));
      const std::string location = "\n Error occurs at or near line " + std::to_string(row.fault.at.line) +
                                   " of _MAIN__   \n" + closing;
      EXPECT_NE(cap.err.find(location), std::string::npos) << cap.err;
    }
    const std::string& out = fs.files["out.txt"];
    if (row.output_records >= 0) {
      EXPECT_EQ(records_of(out), static_cast<std::size_t>(row.output_records));
    }
    std::size_t at = 0;
    for (const std::string& want : row.output_head) {
      const std::size_t end = out.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << "no record for " << want;
      EXPECT_EQ(out.substr(at, end - at), want);
      at = end + 2;
    }
  }
}

TEST(ProgramRows, FirstDiagnosticAndStatus) {
  run_rows({
      {.what = "a whole year, no fault",
       .output_records = 2 + 365,
       .output_head = {"TEST STATION                ",
                       " 1.000 1.000 1.000 1.000 1.100 1.100 1.100 1.100 1.200 1.200 1.200 1.200"}},
      {.what = "station 15, the last column",
       .answers = answers("15"),
       .output_records = 2 + 365},
      {.what = "coefficient rows spanning records, with repeat counts",
       .coefficients = [] {
         std::string s;
         for (int i = 1; i <= 15; ++i) s.append("S").append(std::to_string(i)).append("\n6*1.0\n6*1.1\n12*0.9\n");
         return s;
       }(),
       .output_records = 2 + 365,
       .output_head = {"TEST STATION                ",
                       " 1.000 1.000 1.000 1.000 1.000 1.000 1.100 1.100 1.100 1.100 1.100 1.100"}},
      // The coefficient file.
      {.what = "no coefficient file: created empty, the first READ meets its end",
       .coefficients = "",
       .status = 12,
       .fault = {21, {" 2"}, line::kReadStation}},
      {.what = "a coefficient file of 14 stations",
       .coefficients = coefficient_file(14),
       .status = 12,
       .fault = {21, {" 2"}, line::kReadStation}},
      {.what = "an ETrs row of 11 values takes the first of the ETos row; the ETos READ meets a description",
       .coefficients = [] {
         std::string s = coefficient_file();
         s.replace(s.find(" 1.2\r\n"), 4, "");  // station 1's ETrs row loses its last value
         return s;
       }(),
       .status = 4,
       .fault = {173, {"s", " 2"}, line::kReadCoef1}},
      // The answers.
      {.what = "station 16",
       .answers = answers("16"),
       .status = 4,
       .fault = {320, {"COEF", "1,16", "1:12,1:15"}, line::kWriteCoefRow},
       .output_records = 1,
       .output_head = {"TEST STATION                "}},
      {.what = "station 0",
       .answers = answers("0"),
       .status = 4,
       .fault = {320, {"COEF", "1,0", "1:12,1:15"}, line::kWriteCoefRow}},
      {.what = "station -3",
       .answers = answers("-3"),
       .status = 4,
       .fault = {320, {"COEF", "1,-3", "1:12,1:15"}, line::kWriteCoefRow}},
      {.what = "a station number whose bytes are the undefined mark",
       .answers = answers("-1953789045"),
       .status = 4,
       .fault = {323, {"IFAC"}, line::kWriteCoefRow}},
      {.what = "\"/\" as the input file name",
       .answers = "1\n/\n",
       .status = 4,
       .fault = {323, {"DATA1"}, line::kOpenInput}},
      {.what = "the console input ends before the output file name",
       .answers = "1\ndaily.txt\n",
       .status = 12,
       .fault = {21, {" 5"}, line::kReadOutputName}},
      // The daily file.
      {.what = "a letter in the latitude",
       .daily = {.latitude = "4a3512"},
       .status = 4,
       .fault = {173, {"a", " 1"}, line::kReadHeader}},
      {.what = "the first daily record ends with \"/\" after three values",
       .daily = {.records = {{1, "1991 1 1 /"}}},
       .status = 4,
       .fault = {323, {"JD"}, line::kCompareDay}},
      {.what = "a later record ending after four values: its other items keep the day before's values",
       .daily = {.records = {{2, "1991 1 2 2 /"}}},
       .output_records = 2 + 365},
      {.what = "a later record ending after three values: JD keeps the day before's number, a mismatch",
       .daily = {.records = {{2, "1991 1 2 /"}}},
       .status = 4,
       .output_records = 2 + 1},
      {.what = "a day number that does not match: the mismatch message, no diagnostic",
       .daily = {.records = {{1, "1991 1 1 2 0.00 75.0 45.0 60.0"}}},
       .status = 4,
       .output_records = 2},
      {.what = "a letter in a temperature",
       .daily = {.records = {{3, "1991 1 3 3 0.00 7x.0 45.0 60.0"}}},
       .status = 4,
       .fault = {173, {"x", " 1"}, line::kReadDay},
       .output_records = 2 + 2},
      {.what = "a temperature beyond the REAL range",
       .daily = {.records = {{1, "1991 1 1 1 0.00 1e39 45.0 60.0"}}},
       .status = 8,
       .fault = {176, {"1e39", " 1"}, line::kReadDay},
       .output_records = 2},
      {.what = "month 13",
       .daily = {.records = {{1, "1991 13 1 1 0.00 75.0 45.0 60.0"}}},
       .status = 4,
       .fault = {320, {"COEF", "13,1", "1:12,1:15"}, line::kEtr},
       .output_records = 2},
      {.what = "maximum temperature below minimum",
       .daily = {.records = {{1, "1991 1 1 1 0.00 32.0 41.0 36.5"}}},
       .status = 8,
       .fault = {226, {"-0.500000000e+01"}, line::kEtohgrv},
       .output_records = 2},
      {.what = "the daily file ends one day early",
       .daily = {.days = 364},
       .status = 12,
       .fault = {21, {" 1"}, line::kReadDay},
       .output_records = 2 + 364},
  });
}

// Items of one statement are checked in the order the statement lists them, so
// the first undefined item is the one reported, whatever the compiler.
TEST(ProgramRows, ItemsAreCheckedInStatementOrder) {
  run_rows({
      {.what = "header line 3 \"1500.0 /\": BEGIN and END1 undefined, BEGIN first",
       .daily = {.period = "1500.0 /"},
       .status = 4,
       .fault = {323, {"BEGIN"}, line::kWritePeriod}},
      {.what = "header line 3 \",,1991\": ELEV and BEGIN undefined, ELEV first",
       .daily = {.period = ",,1991"},
       .status = 4,
       .fault = {323, {"ELEV"}, line::kWritePeriod}},
      {.what = "the first daily record with ID and PCP null: ID first",
       .daily = {.records = {{1, "1991,1,,1,,35.8,8.6,22.2"}}},
       .status = 4,
       .fault = {323, {"ID"}, line::kWriteDay},
       .output_records = 2},
  });
}

}  // namespace
}  // namespace hgrvet::run
