// Quality control that does not bias the fit, on real networks' records:
// Fallon 2015 fitted as REF-ET's own published ETo and ETr would fit it, and
// on the KNMI, GeoSphere Austria and CoAgMET excerpts what quality control
// leaves out moves no coefficient far; the report's table over every
// computable day held against the daily export and against a fit with every
// day.
#include <array>
#include <functional>
#include <map>

#include "e2e_support.h"

namespace hgrvet::calibrate {
namespace {

using namespace e2e;
namespace fs = std::filesystem;

// With default options and --rso full, each monthly coefficient of Fallon
// 2015 is within 1 % of the ratio of sums of REF-ET 4.1's published ETo (ETr)
// over hgrvet's Hargreaves value on the same computable days (those with a
// positive Hargreaves value, as the fit takes them). The report's totals over
// every computable day are the export's sums.
TEST(CalibrateQc, FallonFitsAsRefEtsOwnValues) {
  Scratch s;
  const fs::path data = kNetworkData / "fallon-2015";
  const RunResult r = calibrate_fallon(s);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::map<std::string, RefEtDay> published = refet_published(data / "FALN_Agrimet_daily_raw_2015.out", "2015");
  ASSERT_EQ(published.size(), 365u);
  const auto rows = csv_cells(slurp(s / "asce.csv"));
  ASSERT_EQ(rows.size(), 366u);
  ASSERT_EQ(rows[0][10], "hargreaves_raw_mm");
  double refet[2][12] = {}, base[12] = {}, asce_all[2][12] = {}, cal_all[2][12] = {};
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& c = rows[i];
    ASSERT_EQ(c.size(), 13u) << i;
    if (c[10].empty()) continue;  // not computable (22 April: no wind)
    const int m = std::stoi(c[0].substr(5, 2)) - 1;
    for (int k = 0; k < 2; ++k) {
      asce_all[k][m] += std::stod(c[8 + k]);
      cal_all[k][m] += std::stod(c[11 + k]);
    }
    const double h = std::stod(c[10]);
    if (!(h > 0)) continue;
    const RefEtDay& p = published.at(c[0]);
    base[m] += h;
    refet[0][m] += p.eto;
    refet[1][m] += p.etr;
  }
  const auto coef = block_coefficients(r.out);  // [0] ETrs, [1] ETos
  const std::vector<std::string> all_days = section_of(r.out, "Every computable day");
  ASSERT_EQ(all_days.size(), 14u) << r.out;
  double worst = 0;
  for (int m = 0; m < 12; ++m) {
    for (int k = 0; k < 2; ++k) {
      const double fitted = coef[k == 0 ? 1 : 0][m], from_refet = refet[k][m] / base[m];
      const double off = std::fabs(fitted / from_refet - 1);
      worst = std::max(worst, off);
      EXPECT_LE(off, 0.01) << month_abbrev(m + 1) << (k == 0 ? " ETos " : " ETrs ") << fitted << " against "
                           << from_refet;
    }
    // "Mon  Days | ETos ASCE calibrated shift | ETrs ASCE calibrated shift":
    // each total is the export's sum to the report's one decimal.
    std::istringstream in(all_days[static_cast<std::size_t>(m) + 2]);
    std::string month, bar, shift;
    int days = 0;
    double total[2][2];
    in >> month >> days >> bar >> total[0][0] >> total[0][1] >> shift >> bar >> total[1][0] >> total[1][1];
    EXPECT_EQ(month, month_abbrev(m + 1));
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(total[k][0], asce_all[k][m], 0.05 + 0.0005 * days) << month;
      EXPECT_NEAR(total[k][1], cal_all[k][m], 0.05 + 0.0005 * days) << month;
    }
  }
  std::printf("Fallon 2015: the largest monthly coefficient off the REF-ET fit is %.2f %%\n", worst * 100);
}

// The day's saturation vapour pressure, kPa.
double es(double t) { return 0.6108 * std::exp(17.27 * t / (t + 237.3)); }

std::string num(double v, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// The excerpts in the columns and units the reader takes today, each a small
// conversion of the network's own file (its README gives the units).
// KNMI: a prose header, then "# STN,YYYYMMDD,..."; tenths of a degree C and
// of a m/s (wind at 10 m), Q in J/cm2, UX and UN in %.
std::string knmi_csv(const std::string& text) {
  std::vector<std::string> names;
  std::string out = "date,tmax_c,tmin_c,rs_mj,wind_ms,rhmax_pct,rhmin_pct\n";
  for (const std::string& line : lines_of(text)) {
    std::vector<std::string> cells;
    std::istringstream in(line.rfind("# STN,", 0) == 0 ? line.substr(2) : line);
    for (std::string c; std::getline(in, c, ',');) {
      c.erase(0, c.find_first_not_of(' '));
      c.erase(c.find_last_not_of(" \r") + 1);
      cells.push_back(c);
    }
    if (line.rfind("# STN,", 0) == 0) names = cells;
    if (line.rfind("  260,", 0) != 0 || names.empty()) continue;
    std::map<std::string, std::string> v;
    for (std::size_t i = 0; i < names.size() && i < cells.size(); ++i) v[names[i]] = cells[i];
    const auto scaled = [&](const char* k, double by) { return v[k].empty() ? std::string() : num(std::stod(v[k]) / by, 2); };
    const std::string& d = v["YYYYMMDD"];
    out += d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + "," + scaled("TX", 10) + "," +
           scaled("TN", 10) + "," + scaled("Q", 100) + "," + scaled("FG", 10) + "," + v["UX"] + "," + v["UN"] + "\n";
  }
  return out;
}

// GeoSphere: strahl in J/cm2, rel the daily mean relative humidity (ea from
// it and the day's es, FAO-56 eq. 19), vv in m/s.
std::string graz_csv(const std::string& text) {
  std::string out = "date,tmax_c,tmin_c,rs_mj,wind_ms,ea_kpa\n";
  const auto rows = csv_cells(text);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& c = rows[i];  // station,time,strahl,rel,t,tmax,tmin,vv
    const double tx = std::stod(c[5]), tn = std::stod(c[6]);
    out += c[1] + "," + c[5] + "," + c[6] + "," + num(std::stod(c[2]) / 100, 2) + "," + c[7] + "," +
           num(std::stod(c[3]) / 100 * (es(tx) + es(tn)) / 2, 3) + "\n";
  }
  return out;
}

// CoAgMET: rhmax and rhmin as fractions, solar the mean W/m2, windrun km/day.
std::string holyoke_csv(const std::string& text) {
  std::string out = "date,tmax_c,tmin_c,rs_wm2,wind_ms,rhmax_pct,rhmin_pct\n";
  const auto rows = csv_cells(text);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& c = rows[i];  // name,date,tavg,tmax,tmin,rhmax,rhmin,solar,windrun,...
    out += c[1] + "," + c[3] + "," + c[4] + "," + c[7] + "," + num(std::stod(c[8]) / 86.4, 3) + "," +
           num(std::stod(c[5]) * 100, 1) + "," + num(std::stod(c[6]) * 100, 1) + "\n";
  }
  return out;
}

// On the networks' well-kept records the days quality control leaves out are
// normal weather: the coefficients with default options are within 1.5 % of
// those fitted on every day (--keep-flagged), and the report's shift column
// says the same. (Winter excerpts: their warmest month is taken with
// --accept-implausible; the months without data take the nearest.)
TEST(CalibrateQc, NetworksDroppedDaysMoveNoCoefficientFar) {
  struct Case {
    const char* name;
    std::string csv;
    std::vector<std::string> station;
    int months;  // the months the excerpt holds, from January
  } const cases[] = {
      {"knmi.csv", knmi_csv(slurp(kNetworkData / "knmi-de-bilt" / "etmgeg_260_1980q1.txt")),
       {"--name", "DE BILT", "--lat", "52.10", "--elev", "1.9m", "--wind-height", "10"}, 3},
      {"graz.csv", graz_csv(slurp(kNetworkData / "geosphere-graz" / "klima_daily_2000q1.csv")),
       {"--name", "GRAZ UNIVERSITAET", "--lat", "47.0778", "--elev", "367m", "--wind-height", "10"}, 3},
      {"holyoke.csv", holyoke_csv(slurp(kNetworkData / "coagmet-holyoke" / "et_coagmet_2020-01-02.txt")),
       {"--name", "HOLYOKE", "--lat", "40.49", "--elev", "1138m", "--wind-height", "2"}, 2},
  };
  for (const Case& c : cases) {
    Scratch s;
    spit(s / c.name, c.csv);
    const std::vector<std::string> args =
        with(c.station, {"--accept-implausible", "--missing-months", "nearest", "--qc-report", "qc.csv"});
    const RunResult def = s.calibrate(with(args, {c.name}));
    const RunResult all = s.calibrate(with(args, {"--keep-flagged", c.name}));
    ASSERT_EQ(def.status, 0) << c.name << def.err;
    ASSERT_EQ(all.status, 0) << c.name << all.err;
    const auto a = block_coefficients(def.out), b = block_coefficients(all.out);
    const std::vector<std::string> shifts = section_of(def.out, "Every computable day");
    ASSERT_EQ(shifts.size(), 14u) << c.name;
    for (int m = 0; m < c.months; ++m) {
      for (int k = 0; k < 2; ++k) {
        EXPECT_LE(std::fabs(a[k][m] / b[k][m] - 1), 0.015 + 0.0005 / b[k][m]) << c.name << " month " << m + 1;
      }
      // The ETos shift, the third column after the first bar.
      const std::string& row = shifts[static_cast<std::size_t>(m) + 2];
      const double shift = std::stod(row.substr(row.find('%') - 7, 7));
      EXPECT_NEAR(shift, (b[1][m] / a[1][m] - 1) * 100, 0.1 + 0.05 / a[1][m]) << c.name << " " << row;
    }
    const auto qc = csv_cells(slurp(s / "qc.csv"));
    std::printf("%s: %zu quality-control findings\n", c.name, qc.size() - 1);
  }
}

// Holyoke's record with one thing changed: RHmax raised to 100.1 to 102.1 %
// on ten January days (a normal sensor overshoot) and to 110 % on one
// February day. The overshoots are capped at 100 % and listed as corrections,
// the fit the same as with those days at 100 %; the 110 % day alone is
// dropped, and its month moves as far as the shift column says.
TEST(CalibrateQc, HumidityOvershootIsCappedNotDropped) {
  const std::string real = holyoke_csv(slurp(kNetworkData / "coagmet-holyoke" / "et_coagmet_2020-01-02.txt"));
  // Column 6 (RHmax) of the data rows given by `rhmax(row)`, or kept.
  const auto planted = [&](const std::function<std::string(int, const std::string&)>& rhmax) {
    std::string out;
    int row = 0;
    for (const std::vector<std::string>& c : csv_cells(real)) {
      std::string line;
      for (std::size_t k = 0; k < c.size(); ++k) line += (k ? "," : "") + (k == 5 && row > 0 ? rhmax(row, c[k]) : c[k]);
      out += line + "\n";
      ++row;
    }
    return out;
  };
  // Rows 3, 6, ..., 30: January; row 40: 9 February.
  const auto overshoot = [](int row, const std::string& v) {
    return row % 3 == 0 && row <= 30 ? num(100.1 + 0.2 * (row / 3 - 1), 1) : row == 40 ? std::string("110") : v;
  };
  const auto at_100 = [](int row, const std::string& v) {
    return row % 3 == 0 && row <= 30 ? std::string("100") : row == 40 ? std::string("110") : v;
  };
  Scratch s;
  spit(s / "overshoot.csv", planted(overshoot));
  spit(s / "at100.csv", planted(at_100));
  const std::vector<std::string> args = {"--name",    "HOLYOKE", "--lat", "40.49", "--elev", "1138m", "--wind-height",
                                         "2",         "--accept-implausible", "--missing-months", "nearest"};
  const RunResult r = s.calibrate(with(args, {"--qc-report", "qc.csv", "overshoot.csv"}));
  const RunResult capped = s.calibrate(with(args, {"at100.csv"}));
  const RunResult kept = s.calibrate(with(args, {"--keep-flagged", "overshoot.csv"}));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(capped.status, 0) << capped.err;
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_NE(r.out.find("1 day flagged, left out of the fit; 10 days kept with a value corrected\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nrh_above_100              corrected  10   0   0   0   0   0   0   0   0   0   0   0     10  "
                       "100 % < RH <= 103 %: taken as 100 %\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nrh_above_100              dropped     0   1   0   0   0   0   0   0   0   0   0   0      1  "
                       "RH > 103 %\n"),
            std::string::npos);
  EXPECT_EQ(block_coefficients(r.out), block_coefficients(capped.out));
  const auto qc = csv_cells(slurp(s / "qc.csv"));
  ASSERT_EQ(qc.size(), 12u);
  EXPECT_EQ(qc[1], (std::vector<std::string>{"2020-01-03", "4", "rh_above_100", "corrected", "100.100", "100.000",
                                             "100.000", "%"}));
  EXPECT_EQ(qc[11], (std::vector<std::string>{"2020-02-09", "41", "rh_above_100", "dropped", "110.000", "103.000", "",
                                              "%"}));
  // February without its dropped day, against the fit with it.
  const auto a = block_coefficients(r.out), b = block_coefficients(kept.out);
  const std::string row = section_of(r.out, "Every computable day")[3];
  EXPECT_EQ(row.substr(0, 3), "Feb");
  EXPECT_NEAR(std::stod(row.substr(row.find('%') - 7, 7)), (b[1][1] / a[1][1] - 1) * 100, 0.1 + 0.05 / a[1][1]) << row;
}

// Fallon's pyranometer made to read 15 % high (SR x 1.15, one thing changed):
// the clear-day envelope rises from the record's own to 1.15 times it, above
// 1.10, so every Rs is corrected by 1 / envelope before the ASCE terms, and
// the export's Rs/Rso is the record's own over its envelope; no day is
// dropped.
TEST(CalibrateQc, PyranometerReadingHighIsCorrected) {
  Scratch s;
  const RunResult real = calibrate_fallon(s);
  ASSERT_EQ(real.status, 0) << real.err;
  const auto real_rows = csv_cells(slurp(s / "asce.csv"));
  const std::string at = "Clear-day Rs/Rso envelope ";
  ASSERT_NE(real.out.find(at), std::string::npos);
  const double envelope = std::stod(real.out.substr(real.out.find(at) + at.size(), 5));
  EXPECT_NE(real.out.find(": at most 1.10, Rs as measured\n"), std::string::npos);
  // SR, the sixth column, times 1.15.
  std::string high;
  for (const std::vector<std::string>& c : csv_cells(slurp(s / "FALN_Agrimet_daily_raw_2015.csv"))) {
    std::string line;
    for (std::size_t k = 0; k < c.size(); ++k)
      line += (k ? "," : "") + (k == 5 && c[0] != "YEAR" ? num(std::stod(c[k]) * 1.15, 2) : c[k]);
    high += line + "\n";
  }
  spit(s / "FALN_Agrimet_daily_raw_2015.csv", high);
  const RunResult r = s.calibrate(with(fallon_args(), {"--export-asce", "asce.csv", "FALN_Agrimet_daily_raw_2015.csv"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const double shown = std::stod(r.out.substr(r.out.find(at) + at.size(), 5));
  EXPECT_NEAR(shown, 1.15 * envelope, 0.002);
  const std::string factor = "the pyranometer reads high: every Rs x ";
  ASSERT_NE(r.out.find(factor), std::string::npos) << r.out;
  EXPECT_NEAR(std::stod(r.out.substr(r.out.find(factor) + factor.size(), 6)), 1 / (1.15 * envelope), 0.0005);
  EXPECT_NE(r.out.find("365 days kept with a value corrected\n"), std::string::npos) << r.out;
  const auto rows = csv_cells(slurp(s / "asce.csv"));
  ASSERT_EQ(rows.size(), real_rows.size());
  ASSERT_EQ(rows[0][4], "rs_rso");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i][4].empty()) continue;
    EXPECT_NEAR(std::stod(rows[i][4]), std::stod(real_rows[i][4]) / envelope, 0.0015) << rows[i][0];
  }
}

}  // namespace
}  // namespace hgrvet::calibrate
