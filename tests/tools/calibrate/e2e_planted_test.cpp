// Planted mistakes: each fixture is a real station record (Fallon, NV 2015
// from AgriMet; Holyoke, CO 2020 from CoAgMET) with one thing changed, run
// through the programs that read it. Each mistake is refused (status 1) with
// the mend named, and no file is changed; the record as the network gives it
// is read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/calibrate/e2e_support.h"

namespace hgrvet::calibrate::e2e {
namespace {

const fs::path kData = fs::path(HGRVET_SOURCE_DIR) / "tests" / "kit" / "weather" / "data";
const char* const kFallon = "FALN_Agrimet_daily_raw_2015.csv";

// The Fallon record with one column changed: `change(cells)` may rewrite the
// cells of a row (YEAR, MONTH, DAY, MN, MX, SR, YM, UA, ETRS, ETOS) or add
// one; the header row is given a name for an added cell.
std::string fallon(const std::function<void(std::vector<std::string>&)>& change, const std::string& added = "") {
  std::string out;
  bool header = true;
  for (const std::string& line : lines_of(slurp(kData / "fallon-2015" / kFallon))) {
    std::vector<std::string> cells;
    std::string cell;
    for (char ch : line) {
      if (ch == ',') {
        cells.push_back(cell);
        cell.clear();
      } else if (ch != '\r') {
        cell += ch;
      }
    }
    cells.push_back(cell);
    if (header) {
      if (!added.empty()) cells.push_back(added);
      header = false;
    } else {
      change(cells);
    }
    for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + cells[i];
    out += "\n";
  }
  return out;
}

std::string two(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

// The station and the export's own names, as the README's road gives them.
std::vector<std::string> fallon_args(const std::vector<std::string>& columns) {
  std::vector<std::string> a = {"--name", "FALLON AGRIMET", "--lat", "39.4575", "--elev", "1208.5m",
                                "--missing", "NA,NO RECORD"};
  for (const std::string& c : columns) a = with(a, {"--column", c});
  return a;
}
const std::vector<std::string> kColumns = {"tmin_f=MN", "tmax_f=MX",    "rs_langley=SR", "tdew_f=YM",
                                           "wind_mph=UA", "ignore=ETRS", "ignore=ETOS"};
std::vector<std::string> columns_with(const std::string& from, const std::string& to) {
  std::vector<std::string> c = kColumns;
  for (std::string& x : c)
    if (x == from) x = to;
  return c;
}

struct Planted {
  const char* what;
  std::string csv;
  std::vector<std::string> columns;
  std::vector<std::string> extra;  // more options
  const char* exe;
  std::string mend;                // what the message must say
  std::string first;               // "": any line; else the text the first line of the refusal holds
};

TEST(PlantedMistakes, EachIsRefusedWithItsMend) {
  Scratch s;
  const auto july = [](const std::vector<std::string>& c) { return c[1] == "07" && c[2] >= "10" && c[2] <= "12"; };
  const std::vector<Planted> cases = {
      // Degrees F under a C header: (103 - 32) / 1.8 = 39.4 C.
      {"maximum in F under tmax_c", fallon([](auto&) {}), columns_with("tmax_f=MX", "tmax_c=MX"), {},
       HGRVET_CALIBRATE_EXE, "it looks like degrees F: give --column tmax_f=MX", ": MX: "},
      // Langleys under an MJ header: the summer's 797 ly would be 68.9 MJ/m2
      // as W/m2, past 40; as langleys 33.4.
      {"langleys under rs_mj", fallon([](auto&) {}), columns_with("rs_langley=SR", "rs_mj=SR"), {},
       HGRVET_CALIBRATE_EXE, "224.76 is outside 0..50 MJ/m2", ": SR: "},
      {"langleys under rs_mj: the mend", fallon([](auto&) {}), columns_with("rs_langley=SR", "rs_mj=SR"), {},
       HGRVET_CALIBRATE_EXE, "it looks like langleys: give --column rs_langley=SR", ""},
      // A -999.00 dew point, with a --missing that leaves -999 out.
      {"-999.00 dew point", fallon([&](auto& c) { if (july(c)) c[6] = "-999.00"; }), kColumns, {},
       HGRVET_CALIBRATE_EXE, "it looks like a missing-value placeholder: add -999.00 to --missing", ": YM: -999.00 "},
      // -99.00 minima, within the limits of a temperature: read as data
      // unless named.
      {"-99.00 minima (calibrate)", fallon([&](auto& c) { if (july(c)) c[3] = "-99.00"; }), kColumns, {},
       HGRVET_CALIBRATE_EXE, "3 cells hold -99.00 (line 192 first)", ""},
      {"-99.00 minima: the mend", fallon([&](auto& c) { if (july(c)) c[3] = "-99.00"; }), kColumns, {},
       HGRVET_CALIBRATE_EXE, "if it stands for no value, add -99.00 to --missing", ""},
      {"-99.00 minima (convert)", fallon([&](auto& c) { if (july(c)) c[3] = "-99.00"; }), kColumns,
       {"-o", "FALLON.DAT"}, HGRVET_CONVERT_EXE, "add -99.00 to --missing", ""},
      // The dew point in degrees C under tdew_f.
      {"dew point in C under tdew_f", fallon([](auto& c) { c[6] = two((std::stod(c[6]) - 32) / 1.8); }), kColumns, {},
       HGRVET_CALIBRATE_EXE, "it looks like degrees C: give --column tdew_c=YM", ": YM: in "},
      // The export's own ETos and ETrs, inches, under mm headers: the year's
      // 50 "mm" are 1,270 mm as inches.
      {"reference ET in inches under etos_mm", fallon([](auto&) {}),
       columns_with("ignore=ETOS", "etos_mm=ETOS"), {"--column", "etrs_mm=ETRS"}, HGRVET_CALIBRATE_EXE,
       "it looks like inches: give --column etos_in=ETOS (and give --column etrs_in=ETRS)", ": ETOS: 2015: "},
      // A daily average in degrees C under tavg_f, the maximum and minimum
      // right: named before any other refusal of the run.
      {"average in C under tavg_f (calibrate)", fallon([](auto& c) {
         c.push_back(two(((std::stod(c[3]) + std::stod(c[4])) / 2 - 32) / 1.8));
       }, "TA"),
       kColumns, {"--column", "tavg_f=TA", "--into", "COEF.DAT", "--station", "3"}, HGRVET_CALIBRATE_EXE,
       "it looks like degrees C: give --column tavg_c=TA", ": TA: in 12 months the mean average temperature"},
      {"average in C under tavg_f (convert)", fallon([](auto& c) {
         c.push_back(two(((std::stod(c[3]) + std::stod(c[4])) / 2 - 32) / 1.8));
       }, "TA"),
       kColumns, {"--column", "tavg_f=TA", "-o", "FALLON.DAT"}, HGRVET_CONVERT_EXE,
       "it looks like degrees C: give --column tavg_c=TA", ": TA: in 12 months the mean average temperature"},
  };
  spit(s / "COEF.DAT", slurp(kExamples / "COEFHGRV.DAT"));
  for (const Planted& c : cases) {
    spit(s / kFallon, c.csv);
    const auto before = s.snapshot();
    std::vector<std::string> args = with(fallon_args(c.columns), c.extra);
    if (std::string(c.exe) == HGRVET_CALIBRATE_EXE) args = with(args, {"--wind-height", "3"});
    const RunResult r = s.run(c.exe, with(args, {kFallon}));
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.mend), std::string::npos) << c.what << "\n" << r.err;
    if (!c.first.empty()) {
      const std::string first = r.err.substr(0, r.err.find('\n'));
      EXPECT_NE(first.find(c.first), std::string::npos) << c.what << "\n" << r.err;
    }
    EXPECT_EQ(s.snapshot(), before) << c.what;
  }
}

// The mends mend: the record as the network gives it, with -99 named as a
// placeholder, reads with the -99.00 minima as no value, counted as the file
// spells them; the average taken as degrees C is no longer refused.
TEST(PlantedMistakes, TheMendsAreTaken) {
  Scratch s;
  spit(s / kFallon, fallon([](auto& c) {
         if (c[1] == "07" && c[2] >= "10" && c[2] <= "12") c[3] = "-99.00";
         c.push_back(two(((std::stod(c[3]) + std::stod(c[4])) / 2 - 32) / 1.8));
       }, "TA"));
  std::vector<std::string> a = fallon_args(kColumns);
  a[7] = "NA,NO RECORD,-99";
  const RunResult r = s.calibrate(with(a, {"--wind-height", "3", "--column", "tavg_c=TA", kFallon}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nNo value  1 \"NO RECORD\", 3 \"-99.00\" (--missing)\n"), std::string::npos) << r.out;
}

// The same mistakes in hgrvet's daily file, which convert writes when they
// are accepted: hgrvet-check names them (status 1), and calibrate and
// convert refuse the CSV. A year of 2.30 "inches" a day comes to 839.50 in,
// 21,323 mm, past the wettest stations' 12,000 mm.
TEST(PlantedMistakes, TheDailyFileCheckAgrees) {
  Scratch s;
  const auto average_c = [](auto& c) { c.push_back(two(((std::stod(c[3]) + std::stod(c[4])) / 2 - 32) / 1.8)); };
  const struct {
    const char* what;
    std::string csv;
    std::vector<std::string> columns;
    std::string csv_mend, daily_finding;
  } cases[] = {
      {"average in C", fallon(average_c, "TA"), {"--column", "tavg_f=TA"},
       "it looks like degrees C: give --column tavg_c=TA",
       "in 12 months the mean average temperature lies more than 5.4 F (3 C) outside the mean minimum to maximum "
       "(January: "},
      {"precipitation in mm", fallon([](auto& c) { c.push_back("2.30"); }, "PP"), {"--column", "precip_in=PP"},
       "2015: the precipitation of the year comes to 21323 mm (839.5 in), more than the wettest stations' yearly "
       "12,000 mm; it looks like mm: give --column precip_mm=PP",
       "2015: the precipitation of the year comes to 839.50 in (21323 mm), more than the wettest stations' yearly "
       "12,000 mm: it looks like mm; hgrvet's daily file holds inches"},
  };
  for (const auto& c : cases) {
    spit(s / kFallon, c.csv);
    const std::vector<std::string> args = with(fallon_args(kColumns), c.columns);
    const auto before = s.snapshot();
    for (const char* exe : {HGRVET_CONVERT_EXE, HGRVET_CALIBRATE_EXE}) {
      const std::vector<std::string> out =
          std::string(exe) == HGRVET_CONVERT_EXE ? std::vector<std::string>{"-o", "F.DAT"}
                                                 : std::vector<std::string>{"--wind-height", "3", "--export-daily", "F.DAT"};
      const RunResult r = s.run(exe, with(with(args, out), {kFallon}));
      EXPECT_EQ(r.status, 1) << c.what << " " << exe << "\n" << r.err;
      EXPECT_NE(r.err.find(c.csv_mend), std::string::npos) << c.what << " " << exe << "\n" << r.err;
      EXPECT_EQ(s.snapshot(), before) << c.what;
    }
    const RunResult accepted = s.run(HGRVET_CONVERT_EXE, with(with(args, {"-o", "F.DAT", "--accept-implausible"}), {kFallon}));
    ASSERT_EQ(accepted.status, 0) << c.what << "\n" << accepted.err;
    const RunResult check = s.run(HGRVET_CHECK_EXE, {"F.DAT"});
    EXPECT_EQ(check.status, 1) << c.what << "\n" << check.out;
    EXPECT_NE(check.out.find(c.daily_finding), std::string::npos) << c.what << "\n" << check.out;
    fs::remove(s / "F.DAT");
  }
}

// CoAgMET's relative humidity as fractions (0.929 for 92.9 %): under a %
// header refused with the mend, taken under rhmax_frac and rhmin_frac.
TEST(PlantedMistakes, HumidityAsFractions) {
  Scratch s;
  const char* const file = "et_coagmet_2020-01-02.txt";
  spit(s / file, slurp(kData / "coagmet-holyoke" / file));
  const std::vector<std::string> station = {"--name", "HOLYOKE", "--lat", "40.49", "--elev", "1138m"};
  const std::vector<std::string> columns = {"--column", "tmax_c=tmax", "--column", "tmin_c=tmin", "--column",
                                            "tavg_c=tavg", "--column", "rs_wm2=solar", "--column", "wind_kmday=windrun",
                                            "--missing-months", "nearest"};
  // The highest humidity of the file, as it writes it (rhmax, rhmin: the
  // sixth and seventh cells).
  double most = 0;
  for (const std::string& line : lines_of(slurp(kData / "coagmet-holyoke" / file))) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    if (cells.size() > 6 && cells[0] != "name") most = std::fmax(most, std::fmax(std::stod(cells[5]), std::stod(cells[6])));
  }
  char highest[32];
  std::snprintf(highest, sizeof highest, "%.3g", most);
  const auto before = s.snapshot();
  const RunResult pct = s.calibrate(
      with(with(station, columns), {"--column", "rhmax_pct=rhmax", "--column", "rhmin_pct=rhmin", file}));
  EXPECT_EQ(pct.status, 1);
  EXPECT_NE(pct.err.find(": rhmax: relative humidity never exceeds 1.5 % (the highest of 120 values is " + std::string(highest) + " %); it "
                         "looks like fractions (0.93 for 93 %): give --column rhmax_frac=rhmax and give --column "
                         "rhmin_frac=rhmin\n"),
            std::string::npos)
      << pct.err;
  EXPECT_EQ(s.snapshot(), before);
  const RunResult frac = s.calibrate(
      with(with(station, columns), {"--column", "rhmax_frac=rhmax", "--column", "rhmin_frac=rhmin", file}));
  EXPECT_EQ(frac.err.find("relative humidity never exceeds"), std::string::npos) << frac.err;
}

}  // namespace
}  // namespace hgrvet::calibrate::e2e
