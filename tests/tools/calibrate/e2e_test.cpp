// End-to-end tests of hgrvet-calibrate: the built executable run in a scratch
// folder, its standard output, standard error, exit status and every file it
// leaves behind checked.
#include "e2e_support.h"
#include "tools/calibrate/app.h"

namespace hgrvet::calibrate {
namespace {

using namespace e2e;
namespace fs = std::filesystem;

TEST(CalibrateE2E, ExactMultiplesGiveBackTheirFactors) {
  Scratch s;
  spit(s / "synthetic.csv", synthetic_csv(synthetic_days({2019, 1, 1}, {2020, 12, 31})));
  const RunResult r = s.calibrate(with(station_args(), {"synthetic.csv"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> out = lines_of(r.out);
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out[out.size() - 3], "SYNTHETIC STATION (SAMPLE)  ");
  EXPECT_EQ(out[out.size() - 2], kEtrsRow);
  EXPECT_EQ(out[out.size() - 1], kEtosRow);
  // Every month: all its days used, no bias, no error, a perfect fit.
  const int days[12] = {62, 57, 62, 60, 62, 60, 62, 62, 60, 62, 60, 62};
  int months = 0;
  for (const std::string& l : out) {
    for (int m = 1; m <= 12; ++m) {
      if (l.rfind(month_abbrev(m), 0) != 0) continue;
      char expect[160];
      // Days used, then days present: the same here, with no gap and no flag.
      std::snprintf(expect, sizeof expect,
                    "%-5s %5d %5d |     %.6s   0.000   0.000   1.000 |     %.6s   0.000   0.000   1.000",
                    month_abbrev(m), days[m - 1], days[m - 1], kEtosRow + 6 * (m - 1), kEtrsRow + 6 * (m - 1));
      EXPECT_EQ(l, expect);
      ++months;
    }
  }
  EXPECT_EQ(months, 12);
}

// The block written into a copy of the example coefficient file replaces that
// block and nothing else; the daily file and the chart come out alongside.
TEST(CalibrateE2E, IntoChangesOnlyThatBlock) {
  Scratch s;
  const std::string original = slurp(kExamples / "COEFHGRV.DAT");
  ASSERT_FALSE(original.empty()) << "examples/COEFHGRV.DAT";
  spit(s / "COEFHGRV.DAT", original);
  spit(s / "synthetic.csv", synthetic_csv(synthetic_days({2018, 11, 5}, {2021, 1, 3})));
  const RunResult r = s.calibrate(with(station_args(), {"--into", "COEFHGRV.DAT", "--station", "7", "--export-daily",
                                                  "SYN.DAT", "--chart", "syn.svg", "synthetic.csv"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Block 7 of COEFHGRV.DAT replaced"), std::string::npos);
  EXPECT_EQ(r.out.find(kEtosRow), std::string::npos);  // the block went into the file, not to standard output

  // Lines 19 to 21 are block 7 of the 45-line example file.
  std::vector<std::string> before = lines_of(original), after = lines_of(slurp(s / "COEFHGRV.DAT"));
  ASSERT_EQ(before.size(), 45u);
  ASSERT_EQ(after.size(), 45u);
  for (std::size_t i = 0; i < 45; ++i) {
    if (i >= 18 && i <= 20) continue;
    EXPECT_EQ(after[i], before[i]) << "line " << i + 1;
  }
  EXPECT_EQ(after[18], "SYNTHETIC STATION (SAMPLE)  \r");
  EXPECT_EQ(after[19], std::string(kEtrsRow) + "\r");
  EXPECT_EQ(after[20], std::string(kEtosRow) + "\r");
  EXPECT_EQ(slurp(s / "COEFHGRV.DAT").size(), original.size() - (before[18].size() + before[19].size() + before[20].size()) +
                                                  (after[18].size() + after[19].size() + after[20].size()));

  // The daily input file holds the whole years 2019 and 2020 only.
  const std::vector<std::string> daily = lines_of(slurp(s / "SYN.DAT"));
  ASSERT_EQ(daily.size(), 3u + 365 + 366);
  EXPECT_EQ(daily[0], "SYNTHETIC STATION (SAMPLE)\r");
  EXPECT_EQ(daily[1], "403512\r");
  EXPECT_EQ(daily[2], "1500.0 2019 2020\r");
  EXPECT_EQ(daily[3].rfind("2019 1 1 1 ", 0), 0u);
  EXPECT_EQ(daily[3 + 59].rfind("2019 3 1 60 ", 0), 0u);
  EXPECT_EQ(daily[3 + 365 + 59].rfind("2020 2 29 60 ", 0), 0u);
  EXPECT_EQ(daily.back().rfind("2020 12 31 366 ", 0), 0u);

  const std::string svg = slurp(s / "syn.svg");
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  EXPECT_EQ(svg.find("href"), std::string::npos);  // self-contained
  // Nothing else is left in the folder (no temporary files).
  EXPECT_EQ(s.snapshot().size(), 4u);
}

// Bad inputs and refusals: one message line on standard error, a non-zero
// status, nothing on standard output, and every file of the folder as it was
// (no new file either).
TEST(CalibrateE2E, BadInputsChangeNothing) {
  Scratch s;
  spit(s / "COEFHGRV.DAT", slurp(kExamples / "COEFHGRV.DAT"));
  spit(s / "SYN.DAT", "an older daily file\r\n");
  spit(s / "syn.svg", "<svg/>");
  spit(s / "short.DAT", "ONE\r\n12*1.0\r\n12*1.0\r\nTWO\r\n12*1.0\r\n12*1.0\r\n");
  spit(s / "readonly.DAT", slurp(kExamples / "COEFHGRV.DAT"));
  fs::permissions(s / "readonly.DAT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string good = synthetic_csv(synthetic_days({2019, 1, 1}, {2020, 12, 31}));
  std::vector<std::string> lines = lines_of(good);
  auto csv_with = [&](auto edit) {
    std::vector<std::string> l = lines;
    edit(l);
    std::string t;
    for (const auto& x : l) t += x + "\n";
    return t;
  };
  auto replace = [](std::string& line, const std::string& from, const std::string& to) {
    line.replace(line.find(from), from.size(), to);
  };
  auto set_cell = [](std::string& line, int column, const std::string& value) {
    std::size_t b = 0;
    for (int i = 1; i < column; ++i) b = line.find(',', b) + 1;
    line.replace(b, line.find(',', b) - b, value);
  };
  struct Case {
    const char* what;
    std::string csv;
    std::vector<std::string> args;  // replaces the output options when not empty
    int status;
    std::string message;
  };
  const std::vector<std::string> outputs = {"--into", "COEFHGRV.DAT", "--station", "7", "--export-daily",
                                            "SYN.DAT", "--chart", "syn.svg"};
  const std::vector<Case> cases = {
      {"missing column", csv_with([&](auto& l) { replace(l[0], "tmin_f", "low_temp"); }), {}, 1,
       "bad.csv:1: missing column tmin_f or tmin_c"},
      {"unknown unit suffix", csv_with([&](auto& l) { replace(l[0], "tmax_f", "tmax_k"); }), {}, 1,
       "bad.csv:1:2: tmax_k: unknown unit suffix \"_k\" (use tmax_f or tmax_c)"},
      {"non-numeric cell", csv_with([&](auto& l) { set_cell(l[100], 2, "9x.5"); }), {}, 1,
       "bad.csv:101:2: tmax_f: \"9x.5\" is not a number"},
      {"missing day in a daily file's year", csv_with([&](auto& l) { l.erase(l.begin() + 69); }), {}, 1,
       "bad.csv:70:1: date: 2019-03-10 is not in the file; --fill 1 would fill it"},
      {"duplicated day", csv_with([&](auto& l) { l.insert(l.begin() + 10, l[10]); }), {}, 1,
       "bad.csv:12:1: date: day 2019-01-10 is duplicated (also on line 11)"},
      {"month with too few days", csv_with([&](auto& l) { l.resize(1 + 334 + 10); }), {}, 1,
       "bad.csv: month 12 (December) has 10 usable days with a positive Hargreaves value, fewer than the 20 needed "
       "(--min-days)"},
      {"latitude field out of range", good, {"--lat", "40:75:00"}, 2,
       "--lat 40:75:00: the minutes field 75 is outside 0..59 (see --help)"},
      {"polar latitude", good, {"--lat", "66:40:00"}, 2,
       "--lat 66:40:00: latitude 66.6667 is beyond the polar circles, where hgrvet's day length stops (see --help)"},
      {"read-only --into file", good, {"--into", "readonly.DAT", "--station", "7", "--export-daily", "SYN.DAT"}, 1,
       "readonly.DAT: the file is read-only; it was not changed"},
      {"--into in a missing folder", good, {"--into", "missing/COEFHGRV.DAT", "--station", "7"}, 1,
       "missing/COEFHGRV.DAT: no such coefficient file"},
      {"--into with too few blocks", good, {"--into", "short.DAT", "--station", "7", "--chart", "syn.svg"}, 1,
       "short.DAT:6: the file ends after 2 complete station blocks; this is not a coefficient file (15 blocks "
       "of a description and two rows of 12 values 0..10)"},
      {"daily file in a missing folder", good,
       {"--export-daily", "nowhere/SYN.DAT", "--into", "COEFHGRV.DAT", "--station", "7"}, 1,
       "nowhere/SYN.DAT: cannot write: folder nowhere does not exist"},
      {"station out of range", good, {"--into", "COEFHGRV.DAT", "--station", "16"}, 2,
       "--station 16: give a block number 1..15 (see --help)"},
      {"unknown option", good, {"--bogus"}, 2, "unknown option --bogus (see --help)"},
  };
  for (const Case& c : cases) {
    spit(s / "bad.csv", c.csv);
    const auto before = s.snapshot();
    std::vector<std::string> args = station_args();
    if (c.args.size() && c.args[0] == "--lat") {
      args[3] = c.args[1];
      args.insert(args.end(), outputs.begin(), outputs.end());
    } else {
      const auto& extra = c.args.empty() ? outputs : c.args;
      args.insert(args.end(), extra.begin(), extra.end());
    }
    args.push_back("bad.csv");
    const RunResult r = s.calibrate(args);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    ASSERT_FALSE(r.err.empty()) << c.what;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
    std::string expected = "hgrvet-calibrate: ";
    expected.append(c.message).append(1, '\n');
    EXPECT_EQ(r.err, expected) << c.what;
    EXPECT_EQ(s.snapshot(), before) << c.what;
  }
}

// A polar latitude is refused by DAYLIT's own square-root check, run inside a
// library call: the report becomes the tool's one error line, and hgrvet's
// ending (its closing lines, its status 8) never comes.
TEST(CalibrateE2E, AReportInsideALibraryCallIsTheToolsError) {
  Scratch s;
  spit(s / "synthetic.csv", synthetic_csv(synthetic_days({2019, 1, 1}, {2019, 12, 31})));
  for (const char* lat : {"70:00:00", "66.6"}) {
    std::vector<std::string> args = station_args();
    args[3] = lat;
    args.push_back("synthetic.csv");
    const RunResult r = s.calibrate(args);
    EXPECT_EQ(r.status, 2) << lat;
    EXPECT_EQ(r.out, "") << lat;
    EXPECT_EQ(r.err.find("Program Completed"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Press Enter"), std::string::npos) << r.err;
    EXPECT_EQ(r.err, std::string("hgrvet-calibrate: --lat ") + lat + ": latitude " +
                         (lat[0] == '6' ? "66.6" : "70.0") +
                         " is beyond the polar circles, where hgrvet's day length stops (see --help)\n");
  }
}

// --help documents every option, with an example, and ends with status 0.
TEST(CalibrateE2E, HelpDocumentsEveryOption) {
  Scratch s;
  const RunResult r = s.calibrate({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* opt : {"--name TEXT", "--lat DD:MM:SS", "--elev VALUE", "--wind-height M", "--min-days N",
                          "--chart FILE.svg", "--into FILE", "--station N", "--export-daily FILE", "--help", "Example:",
                          "--missing LIST", "--column NAME=HEADER", "--date-format FORM", "--keep-flagged",
                          "--qc-report FILE.csv", "--export-asce FILE.csv", "--validate leave-one-year-out",
                          "--list FILE", "--lat DEGREES",
                          "Exit status:", "tdew_f", "rs_langley", "wind_mph", "etos_mm", "etrs_in"})
    EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
  const RunResult none = s.calibrate({});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "hgrvet-calibrate: no weather file named (see --help)\n");
}

// hgrvet run on the exported daily file with the block just written prints
// ET values that match the synthetic ASCE values within the output rounding.
TEST(CalibrateE2E, HgrvetReproducesTheCalibration) {
  Scratch s;
  spit(s / "COEFHGRV.DAT", slurp(kExamples / "COEFHGRV.DAT"));
  const std::vector<SyntheticDay> days = synthetic_days({2019, 1, 1}, {2020, 12, 31});
  spit(s / "synthetic.csv", synthetic_csv(days));
  const RunResult c = s.calibrate(
      with(station_args(), {"--into", "COEFHGRV.DAT", "--station", "4", "--export-daily", "SYN.DAT", "synthetic.csv"}));
  ASSERT_EQ(c.status, 0) << c.err;
  const RunResult h = s.run(HGRVET_EXE, {}, "4\nSYN.DAT\nresult.txt\n");
  ASSERT_EQ(h.status, 0) << h.err;
  EXPECT_EQ(h.err, "Program Completed\nPress Enter to Continue.\n");
  const std::vector<std::string> out = lines_of(slurp(s / "result.txt"));
  ASSERT_EQ(out.size(), 2u + days.size());
  EXPECT_EQ(out[1], std::string(kEtrsRow) + "\r");
  for (std::size_t i = 0; i < days.size(); ++i) {
    const std::string& l = out[i + 2];
    ASSERT_GE(l.size(), 37u);
    const double eto = std::stod(l.substr(17, 7)), etr = std::stod(l.substr(24, 7));
    EXPECT_NEAR(eto, days[i].etos_mm / 25.4, 0.0005 + 1e-6) << l;
    EXPECT_NEAR(etr, days[i].etrs_mm / 25.4, 0.0005 + 1e-6) << l;
  }
}

// The weather route: ASCE computed by the tool from the weather columns (dew
// point in C, radiation in W/m2, wind in mph at 3 m, elevation in feet) gives
// the same block as the same days with ASCE reference ET, computed here from
// the same cells, given as columns (ETos in inches, ETrs in mm).
TEST(CalibrateE2E, WeatherColumnsMatchGivenReferenceEt) {
  Scratch s;
  std::string weather = "date,tmax_c,tmin_c,tdew_c,rs_wm2,wind_mph,precip_mm\n";
  std::string given = "date,tmax_c,tmin_c,precip_mm,etos_in,etrs_mm\n";
  const double lat = (40 + (12 / 60.0 + 35) / 60.0) * 3.14159265358979323846 / 180.0;
  int n = 0;
  for (Date d{2021, 1, 1}; d.year == 2021; d = next_day(d), ++n) {
    const int doy = day_of_year(d.year, d.month, d.day);
    const double season = std::sin(2 * 3.14159265358979 * (doy - 105) / 365.0);
    char cell[5][32];
    std::snprintf(cell[0], 32, "%.2f", 18 + 14 * season + 3 * std::sin(n * 1.3));
    const double tmax = std::stod(cell[0]);
    std::snprintf(cell[1], 32, "%.2f", tmax - 12 - 3 * std::cos(n * 0.7));
    std::snprintf(cell[2], 32, "%.2f", std::stod(cell[1]) - 2);
    std::snprintf(cell[3], 32, "%.1f", 200 + 110 * season);
    std::snprintf(cell[4], 32, "%.1f", 6 + 3 * std::sin(n * 0.4));
    AsceDay a;
    a.tmax_c = tmax;
    a.tmin_c = std::stod(cell[1]);
    a.ea_kpa = saturation_vapour_pressure(std::stod(cell[2]));
    a.rs_mj = std::stod(cell[3]) * 0.0864;
    a.u2_ms = wind_at_2m(std::stod(cell[4]) * 0.44704, 3.0);
    a.elevation_m = 1500 * 0.3048;
    a.latitude_rad = lat;
    a.doy = doy;
    const AsceTerms t = asce_terms(a);
    char date[16], buf[256];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.year, d.month, d.day);
    std::snprintf(buf, sizeof buf, "%s,%s,%s,%s,%s,%s,0\n", date, cell[0], cell[1], cell[2], cell[3], cell[4]);
    weather += buf;
    std::snprintf(buf, sizeof buf, "%s,%s,%s,0,%.17g,%.17g\n", date, cell[0], cell[1],
                  asce_et(t, Reference::Short) / 25.4, asce_et(t, Reference::Tall));
    given += buf;
  }
  spit(s / "weather.csv", weather);
  spit(s / "given.csv", given);
  // The made-up radiation runs above the clear-sky value on some November
  // days; the quality checks would leave those out of one run only.
  const RunResult a = s.calibrate(with(station_args(), {"--wind-height", "3", "--keep-flagged", "weather.csv"}));
  const RunResult b = s.calibrate(with(station_args(), {"given.csv"}));
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_NE(a.out.find("ETos      ASCE-EWRI 2005 standardized, daily (humidity from tdew_c, wind at 3 m)"),
            std::string::npos);
  EXPECT_NE(b.out.find("ETrs      from the file's column"), std::string::npos);
  const std::vector<std::string> la = lines_of(a.out), lb = lines_of(b.out);
  ASSERT_GE(la.size(), 3u);
  ASSERT_GE(lb.size(), 3u);
  for (std::size_t k = 1; k <= 3; ++k) EXPECT_EQ(la[la.size() - k], lb[lb.size() - k]);
  // Coefficients of a plausible size in every month.
  for (std::size_t k : {2u, 1u})
    for (int m = 0; m < 12; ++m) {
      const double c = std::stod(la[la.size() - k].substr(static_cast<std::size_t>(6 * m), 6));
      EXPECT_GT(c, 0.3);
      EXPECT_LT(c, 3.0);
    }
}

}  // namespace
}  // namespace hgrvet::calibrate

namespace hgrvet::calibrate {
namespace {

// The steps of a calibration called one by one on the synthetic station:
// parse, read, check, fit, write. Each month's coefficient is the factor the
// reference ET was made with, as the (F6.3) row holds it.
TEST(CalibrateSteps, ParseReadCheckFitWrite) {
  e2e::Scratch s;
  const std::vector<e2e::SyntheticDay> days = e2e::synthetic_days({2019, 1, 1}, {2020, 12, 31});
  e2e::spit(s / "syn.csv", e2e::synthetic_csv(days));
  Args a;
  a.positional = {(s / "syn.csv").string()};
  a.values = {{"name", e2e::kName}, {"lat", "40:35:12"}, {"elev", "1500ft"}};
  const Settings settings = parse_settings(a);
  EXPECT_EQ(settings.min_days, 20);
  EXPECT_TRUE(settings.targets.empty());
  const Inputs inputs = read_inputs(settings);
  ASSERT_EQ(inputs.series.days.size(), days.size());
  const Days checked = check_days(settings, inputs);
  ASSERT_EQ(checked.fit.size(), days.size());
  EXPECT_EQ(checked.lacking_days, 0);
  EXPECT_TRUE(std::all_of(checked.fit.begin(), checked.fit.end(), [](const FitDay& f) { return f.usable; }));
  const Fitted fitted = fit_days(settings, checked);
  for (std::size_t m = 0; m < 12; ++m) {
    SCOPED_TRACE(m + 1);
    EXPECT_EQ(fitted.etos[m], hgrvet_read_real(hgrvet_fixed(static_cast<float>(e2e::kEtosFactor[m]), 6, 3)));
    EXPECT_EQ(fitted.etrs[m], hgrvet_read_real(hgrvet_fixed(static_cast<float>(e2e::kEtrsFactor[m]), 6, 3)));
  }
  OutputSet outputs;
  const kit::RunResult r = write_outputs(settings, inputs, checked, fitted, outputs);
  EXPECT_EQ(r.status, kOk);
  EXPECT_NE(r.out.find(std::string(e2e::kEtrsRow) + "\n" + e2e::kEtosRow + "\n"), std::string::npos) << r.out;
  EXPECT_TRUE(outputs.targets().empty());
}

}  // namespace
}  // namespace hgrvet::calibrate
