// Shared pieces of the end-to-end tests of hgrvet-calibrate: a scratch folder
// per test, the built executable run in it through a POSIX shell, and the
// synthetic station whose reference ET is known.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit/hgrvet/hgrvet_files.h"
#include "kit/weather/asce.h"
#include "kit/weather/calendar.h"
#include "tools/calibrate/hargreaves_base.h"
#include "kit/hgrvet/number_text.h"
#include "support/file_text.h"

namespace hgrvet::calibrate::e2e {

namespace fs = std::filesystem;

using hgrvet::test::slurp;
using hgrvet::test::spit;

// Wraps the text in single quotes for the shell. A quote inside it closes the string, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'. An empty string becomes '' and still
// counts as an argument.
inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct RunResult {
  int status = -1;
  std::string out, err;
};

// A scratch folder per test: `dir` is where the tool runs; captures live beside it.
class Scratch {
 public:
  Scratch() : Scratch(std::getenv("HGRVET_TEST_TMP") ? fs::path(std::getenv("HGRVET_TEST_TMP")) : fs::temp_directory_path()) {}
  // A scratch folder below another base folder.
  explicit Scratch(const fs::path& base) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = base / (std::string("calibrate_") + info->test_suite_name() + "_" + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "work");
  }
  fs::path dir() const { return root_ / "work"; }
  fs::path operator/(const std::string& name) const { return dir() / name; }

  // The cd comes first, so a relative `exe` is looked up from the work folder. Standard input is a
  // file even when `input` is empty, so a program that reads it meets end of file instead of
  // waiting on a terminal.
  RunResult run(const std::string& exe, const std::vector<std::string>& args, const std::string& input = "") const {
    std::string cmd = "cd " + quote(dir().string()) + " && " + quote(exe);
    for (const auto& a : args) cmd.append(1, ' ').append(quote(a));
    spit(root_ / "stdin", input);
    cmd += " <" + quote((root_ / "stdin").string()) + " >" + quote((root_ / "stdout").string()) + " 2>" +
           quote((root_ / "stderr").string());
    const int raw = std::system(cmd.c_str());
    RunResult r;
    // std::system returns a wait status, not the exit code: exit 2 arrives as 512 on Linux. A
    // shell that did not exit normally gives -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(root_ / "stdout");
    r.err = slurp(root_ / "stderr");
    return r;
  }
  RunResult calibrate(const std::vector<std::string>& args) const { return run(HGRVET_CALIBRATE_EXE, args); }

  // Every file of the folder with its bytes and permissions, to show that a
  // failed run changed nothing.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir()))
      m[e.path().filename().string()] =
          slurp(e.path()) + "|" + std::to_string(static_cast<int>(fs::status(e.path()).permissions()));
    return m;
  }

 private:
  fs::path root_;
};

inline const fs::path kExamples = fs::path(HGRVET_SOURCE_DIR) / "examples";

// The synthetic station: two years, 2019 and the leap year 2020, whose
// reference ET is a known factor per month times hgrvet's Hargreaves value.
inline const double kEtosFactor[12] = {0.850, 0.875, 0.910, 0.955, 1.020, 1.065, 1.100, 1.085, 1.040, 0.990, 0.930, 0.880};
inline const double kEtrsFactor[12] = {1.150, 1.185, 1.230, 1.275, 1.330, 1.385, 1.420, 1.405, 1.360, 1.300, 1.240, 1.190};
// Twelve fields of six characters, so month m starts at 6 * (m - 1): July at 36. The tests slice
// the rows this way, and the digits must agree with the factor arrays above.
inline const char* const kEtrsRow = " 1.150 1.185 1.230 1.275 1.330 1.385 1.420 1.405 1.360 1.300 1.240 1.190";
inline const char* const kEtosRow = " 0.850 0.875 0.910 0.955 1.020 1.065 1.100 1.085 1.040 0.990 0.930 0.880";
inline const char* const kName = "SYNTHETIC STATION (SAMPLE)";
// Degrees, minutes and seconds of the --lat value in station_args(). If the two differ, the tool
// computes other base values and the factors no longer come back.
inline const int kLat[3] = {40, 35, 12};

struct SyntheticDay {
  Date date;
  int doy;
  std::string tmx, tmn, tav, pcp;
  double etos_mm, etrs_mm;
};

// Both end dates are included; `from` after `to` gives no days. The short waves run on n, counted
// from `from`, so the same date has other temperatures in a range that starts elsewhere.
inline std::vector<SyntheticDay> synthetic_days(Date from, Date to) {
  std::vector<SyntheticDay> days;
  const float xltd = hgrvet_latitude(kLat[0], kLat[1], kLat[2]);
  std::array<float, 366> ra{};
  int ra_year = 0;
  int n = 0;
  for (Date d = from; !(to < d); d = next_day(d), ++n) {
    // The table is rebuilt when the year changes, because its length follows the year: 365 or 366
    // days. Starting ra_year at 0 forces the first build.
    if (d.year != ra_year) ra = hgrvet_ra_table(xltd, days_in_year(ra_year = d.year));
    const int doy = day_of_year(d.year, d.month, d.day);
    const double season = std::sin(2 * 3.14159265358979 * (doy - 105) / 365.0);
    const double tmax = 64 + 26 * season + 6 * std::sin(n * 1.7);
    // Keeps tmin 12 to 24 degrees below tmax; the average, at most 1.5 off the midpoint, stays
    // between them.
    const double tmin = tmax - 18 - 6 * std::cos(n * 0.9);
    char buf[4][32];
    std::snprintf(buf[0], 32, "%.1f", tmax);
    std::snprintf(buf[1], 32, "%.1f", tmin);
    std::snprintf(buf[2], 32, "%.1f", (tmax + tmin) / 2 + 1.5 * std::sin(n * 0.3));
    std::snprintf(buf[3], 32, "%.2f", n % 9 == 0 ? 0.37 : 0.0);
    SyntheticDay s{d, doy, buf[0], buf[1], buf[2], buf[3], 0, 0};
    // The base value is computed from the rounded cell text, not from the doubles, so it rests on
    // the same numbers the tool reads from the CSV.
    const float base = hgrvet_etohgrv(ra[static_cast<std::size_t>(doy - 1)], hgrvet_read_real(s.tmx),
                                      hgrvet_read_real(s.tmn), hgrvet_read_real(s.tav));
    // Inches to millimetres: a January base of 0.2 gives 0.850 * 0.2 * 25.4 = 4.318 mm.
    s.etos_mm = kEtosFactor[d.month - 1] * base * 25.4;
    s.etrs_mm = kEtrsFactor[d.month - 1] * base * 25.4;
    days.push_back(s);
  }
  return days;
}

inline std::string synthetic_csv(const std::vector<SyntheticDay>& days) {
  std::string csv = "date,tmax_f,tmin_f,tavg_f,precip_in,etos_mm,etrs_mm,quality\r\n";
  char buf[256];
  for (const SyntheticDay& s : days) {
    // %.17g lets the reference ET survive the trip through text without loss.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d,%s,%s,%s,%s,%.17g,%.17g,ok\r\n", s.date.year, s.date.month,
                  s.date.day, s.tmx.c_str(), s.tmn.c_str(), s.tav.c_str(), s.pcp.c_str(), s.etos_mm, s.etrs_mm);
    csv += buf;
  }
  return csv;
}

// Tests overwrite args[3], the latitude value, so the order matters.
inline std::vector<std::string> station_args() {
  return {"--name", kName, "--lat", "40:35:12", "--elev", "1500ft"};
}
inline std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& more) {
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

// Splits at \n only, so lines of a CRLF file keep their \r. A final newline adds no empty line.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// A coefficient file as an --into run left it, read with hgrvet's own READs
// (the kit's reader, the statements hgrvet runs): all 15 blocks read without a
// fault; block `station` holds `description` and the two rows given as text
// (12 numbers each, each read here with strtod and rounded to REAL, the value
// a list-directed READ of a three-decimal number gives); every other block
// reads as it did in `before`.
inline void expect_block_read_back(const std::string& before, const std::string& after, int station,
                                   const std::string& description, const std::string& etrs_row,
                                   const std::string& etos_row) {
  const kit::LineFile old_lines{before}, new_lines{after};
  const kit::CoefFile was = kit::read_coefficient_file(old_lines), now = kit::read_coefficient_file(new_lines);
  ASSERT_EQ(was.blocks.size(), 15u);
  ASSERT_EQ(now.blocks.size(), 15u) << (now.stop && now.stop->fault ? now.stop->fault->message : "");
  for (std::size_t i = 0; i < 15; ++i) {
    const kit::CoefBlock& b = now.blocks[i];
    if (static_cast<int>(i) + 1 != station) {
      const kit::CoefBlock& a = was.blocks[i];
      EXPECT_EQ(b.text, a.text) << "block " << i + 1;
      EXPECT_EQ(b.etrs.v, a.etrs.v) << "block " << i + 1;
      EXPECT_EQ(b.etos.v, a.etos.v) << "block " << i + 1;
      EXPECT_EQ(b.etrs.given, a.etrs.given) << "block " << i + 1;
      EXPECT_EQ(b.etos.given, a.etos.given) << "block " << i + 1;
      continue;
    }
    std::string d = description;
    d.resize(28, ' ');
    EXPECT_EQ(b.text, d);
    const std::string* rows[2] = {&etrs_row, &etos_row};
    const kit::CoefRow* got[2] = {&b.etrs, &b.etos};
    for (int r = 0; r < 2; ++r) {
      std::istringstream in(*rows[r]);
      for (std::size_t m = 0; m < 12; ++m) {
        std::string text;
        ASSERT_TRUE(in >> text) << *rows[r];
        EXPECT_TRUE(got[r]->given[m]) << "row " << r << " month " << m + 1;
        EXPECT_EQ(got[r]->v[m], static_cast<float>(std::strtod(text.c_str(), nullptr)))
            << "row " << r << " month " << m + 1;
      }
    }
  }
}

// The cells of each line of a CSV text without quotes.
inline std::vector<std::vector<std::string>> csv_cells(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : lines_of(text)) {
    std::vector<std::string> c;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');) c.push_back(cell);
    if (!line.empty() && line.back() == ',') c.emplace_back();
    rows.push_back(c);
  }
  return rows;
}

// The published daily ETr and ETo of a REF-ET output file, by date
// (YYYY-MM-DD), each with the unit of its last printed digit: its rows are
// "Mo Day Yr Tmax Tmin Rs Wind DewP ETr ETo ...", two decimals, one from 10 mm up.
struct RefEtDay {
  double etr = 0, eto = 0, etr_digit = 0, eto_digit = 0;
};
inline std::map<std::string, RefEtDay> refet_published(const fs::path& out, const std::string& year) {
  std::map<std::string, RefEtDay> published;
  for (const std::string& line : lines_of(slurp(out))) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    if (w.size() < 10 || w[2] != year) continue;
    char date[32];
    std::snprintf(date, sizeof date, "%s-%02d-%02d", year.c_str(), std::stoi(w[0]), std::stoi(w[1]));
    const auto digit = [](const std::string& t) { return t.size() - t.find('.') == 2 ? 0.1 : 0.01; };
    published[date] = {std::stod(w[8]), std::stod(w[9]), digit(w[8]), digit(w[9])};
  }
  return published;
}

// The real networks' records (tests/kit/weather/data, see its README).
inline const fs::path kNetworkData = fs::path(HGRVET_SOURCE_DIR) / "tests" / "kit" / "weather" / "data";

// The 2015 record of the Fallon, NV AgriMet station read as the network
// exports it (YEAR, MONTH, DAY columns, its own header names, "NO RECORD"
// for a missing wind, its own ETRS and ETOS passed over), with the full
// clear-sky radiation REF-ET uses; the CSV file's name comes last.
inline std::vector<std::string> fallon_args() {
  return {"--name", "FALLON AGRIMET", "--lat", "39.4575", "--elev", "1208.5m", "--wind-height", "3", "--rso", "full",
          "--column", "tmin_f=MN", "--column", "tmax_f=MX", "--column", "rs_langley=SR", "--column", "tdew_f=YM",
          "--column", "wind_mph=UA", "--column", "ignore=ETRS", "--column", "ignore=ETOS", "--missing",
          "NA,NO RECORD"};
}

// Fallon's record copied into the scratch folder and calibrated as above
// with the daily ASCE export written to asce.csv.
inline RunResult calibrate_fallon(Scratch& s) {
  spit(s / "FALN_Agrimet_daily_raw_2015.csv", slurp(kNetworkData / "fallon-2015" / "FALN_Agrimet_daily_raw_2015.csv"));
  return s.calibrate(with(fallon_args(), {"--export-asce", "asce.csv", "FALN_Agrimet_daily_raw_2015.csv"}));
}

// The ETrs and ETos rows of the block printed at the end of a report, as
// numbers: [0] ETrs, [1] ETos.
inline std::array<std::array<double, 12>, 2> block_coefficients(const std::string& report) {
  const std::vector<std::string> l = lines_of(report);
  std::array<std::array<double, 12>, 2> c{};
  for (int r = 0; r < 2 && l.size() >= 2; ++r)
    for (int m = 0; m < 12; ++m) c[r][m] = std::stod(l[l.size() - 2 + r].substr(static_cast<std::size_t>(6 * m), 6));
  return c;
}

// The lines of one table of a report: from the line starting with `heading`
// to the blank line after it.
inline std::vector<std::string> section_of(const std::string& report, const std::string& heading) {
  std::vector<std::string> v;
  bool on = false;
  for (const std::string& l : lines_of(report)) {
    if (!on && l.rfind(heading, 0) == 0) on = true;
    if (on && l.empty()) break;
    if (on) v.push_back(l);
  }
  return v;
}

}  // namespace hgrvet::calibrate::e2e
