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
  for (const std::string& l : section_of(r.out, "Monthly coefficients")) {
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

// A station that records April to October: without --missing-months the run
// refuses and names every month it cannot fit; with each choice the fitted
// months give back their factors, the five others get the rule's
// coefficient, and the report marks them.
TEST(CalibrateE2E, SeasonalStationWithEachMissingMonthsChoice) {
  Scratch s;
  spit(s / "COEFHGRV.DAT", slurp(kExamples / "COEFHGRV.DAT"));
  std::vector<SyntheticDay> season;
  for (const SyntheticDay& d : synthetic_days({2019, 1, 1}, {2020, 12, 31}))
    if (d.date.month >= 4 && d.date.month <= 10) season.push_back(d);
  spit(s / "season.csv", synthetic_csv(season));
  const RunResult refused = s.calibrate(with(station_args(), {"season.csv"}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "hgrvet-calibrate: season.csv: month 1 (January) has 0 usable days with a positive Hargreaves value, fewer "
            "than the 20 needed (--min-days); months 2, 3, 11 and 12 cannot be fitted either; give --missing-months "
            "keep, nearest or a value for them\n");
  // Block 7 of the example file, twelve values of three decimals a row
  // separated by blanks: the rows to keep, as the (12F6.3) layout writes them.
  const std::vector<std::string> example = lines_of(slurp(kExamples / "COEFHGRV.DAT"));
  const auto as_layout = [](const std::string& row) {
    std::istringstream in(row);
    std::string laid, value;
    while (in >> value) laid += std::string(6 - value.size(), ' ') + value;
    return laid;
  };
  const std::string kept_etrs = as_layout(example[19]), kept_etos = as_layout(example[20]);
  ASSERT_EQ(kept_etrs.size(), 72u);
  const auto field = [](const std::string& row, int m) { return row.substr(static_cast<std::size_t>(6 * (m - 1)), 6); };
  struct Choice {
    std::vector<std::string> args;
    std::string (*filled)(const std::string& fitted_row, const std::string& kept_row, int month);
    const char* note;
  } const choices[] = {
      {{"--missing-months", "nearest"},
       [](const std::string& fitted, const std::string&, int m) {
         const int from = m == 1 || m >= 11 ? 10 : 4;  // October for Jan, Nov, Dec; April for Feb, Mar
         return fitted.substr(static_cast<std::size_t>(6 * (from - 1)), 6);
       },
       "not fitted: ETos nearest"},
      {{"--missing-months", "1.25"}, [](const std::string&, const std::string&, int) { return std::string(" 1.250"); },
       "not fitted: ETos given, ETrs given"},
      {{"--missing-months", "keep", "--into", "COEFHGRV.DAT", "--station", "7"},
       [](const std::string&, const std::string& kept, int m) {
         return kept.substr(static_cast<std::size_t>(6 * (m - 1)), 6);
       },
       "not fitted: ETos kept, ETrs kept"},
  };
  for (const Choice& c : choices) {
    spit(s / "COEFHGRV.DAT", slurp(kExamples / "COEFHGRV.DAT"));
    const RunResult r = s.calibrate(with(station_args(), with(c.args, {"season.csv"})));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> block = lines_of(r.out);
    const bool into = c.args.size() > 2;
    if (into) {
      const std::vector<std::string> file = lines_of(slurp(s / "COEFHGRV.DAT"));
      block = {file[18], file[19].substr(0, 72), file[20].substr(0, 72)};
    }
    const std::string etrs = block[block.size() - 2], etos = block[block.size() - 1];
    std::string want_etrs, want_etos;
    for (int m = 1; m <= 12; ++m) {
      const bool fitted = m >= 4 && m <= 10;
      want_etos += fitted ? field(kEtosRow, m) : c.filled(etos, kept_etos, m);
      want_etrs += fitted ? field(kEtrsRow, m) : c.filled(etrs, kept_etrs, m);
      EXPECT_EQ(field(etos, m), want_etos.substr(want_etos.size() - 6)) << c.args[1] << " " << m;
      EXPECT_EQ(field(etrs, m), want_etrs.substr(want_etrs.size() - 6)) << c.args[1] << " " << m;
    }
    if (into) expect_block_read_back(slurp(kExamples / "COEFHGRV.DAT"), slurp(s / "COEFHGRV.DAT"), 7, kName,
                                     want_etrs, want_etos);
    int marked = 0;
    for (const std::string& l : section_of(r.out, "Monthly coefficients")) {
      for (int m = 1; m <= 12; ++m) {
        if (l.rfind(month_abbrev(m), 0) != 0 || l.find(" |") == std::string::npos) continue;
        EXPECT_EQ(l.find(c.note) != std::string::npos, m < 4 || m > 10) << l;
        marked += l.find(c.note) != std::string::npos;
      }
    }
    EXPECT_EQ(marked, 5) << c.args[1];
  }
}

// With an average temperature column hgrvet reads it as it stands; the report
// says so and what (max+min)/2 would make of the calibrated ETos of the days
// used, a year: the base values of both conventions times the fitted factors,
// worked out here from the synthetic days.
TEST(CalibrateE2E, AverageTemperatureConventionAndItsEffect) {
  Scratch s;
  const std::vector<SyntheticDay> days = synthetic_days({2019, 1, 1}, {2020, 12, 31});
  spit(s / "synthetic.csv", synthetic_csv(days));
  const RunResult r = s.calibrate(with(station_args(), {"synthetic.csv"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const float xltd = hgrvet_latitude(kLat[0], kLat[1], kLat[2]);
  double given = 0, other = 0;
  std::array<float, 366> ra{};
  int ra_year = 0;
  for (const SyntheticDay& d : days) {
    if (d.date.year != ra_year) ra = hgrvet_ra_table(xltd, days_in_year(ra_year = d.date.year));
    const float ra_day = ra[static_cast<std::size_t>(d.doy - 1)];
    const float tmx = hgrvet_read_real(d.tmx), tmn = hgrvet_read_real(d.tmn);
    char mid[32];
    std::snprintf(mid, sizeof mid, "%.2f", (std::stod(d.tmx) + std::stod(d.tmn)) / 2);  // exact: tenths halved
    const float coef = static_cast<float>(kEtosFactor[d.date.month - 1]);
    given += calibrated_mm(coef, hgrvet_etohgrv(ra_day, tmx, tmn, hgrvet_read_real(d.tav)));
    other += calibrated_mm(coef, hgrvet_etohgrv(ra_day, tmx, tmn, hgrvet_read_real(mid)));
  }
  char expect[240];
  std::snprintf(expect, sizeof expect,
                "Average   tavg_f from the file, as hgrvet reads it; with (max+min)/2 instead, the calibrated ETos of "
                "the days used would be %.1f mm a year instead of %.1f (%+.1f %%)\n",
                other / 2, given / 2, (other - given) / given * 100);
  EXPECT_NE(r.out.find(expect), std::string::npos) << expect << r.out;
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
  expect_block_read_back(original, slurp(s / "COEFHGRV.DAT"), 7, kName, kEtrsRow, kEtosRow);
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
       "bad.csv:12:1: date: day 2019-01-10 is duplicated (also on line 11); remove one of the two rows for 2019-01-10 "
       "from the CSV file"},
      {"month with too few days", csv_with([&](auto& l) { l.resize(1 + 334 + 10); }), {}, 1,
       "bad.csv: month 12 (December) has 10 usable days with a positive Hargreaves value, fewer than the 20 needed "
       "(--min-days); give --missing-months keep, nearest or a value for it"},
      {"--missing-months keep without --into", good, {"--missing-months", "keep"}, 2,
       "--missing-months keep takes the values of the --into block: give --into and --station (see --help)"},
      {"--missing-months beyond the layout", good, {"--missing-months", "120"}, 2,
       "--missing-months \"120\": give keep, nearest or a coefficient 0 to 9.999 (what the block's (12F6.3) "
       "rows hold) (see --help)"},
      {"--missing-months of 10, which F6.3 writes without a blank", good, {"--missing-months", "9.9995"}, 2,
       "--missing-months \"9.9995\": give keep, nearest or a coefficient 0 to 9.999 (what the block's (12F6.3) "
       "rows hold) (see --help)"},
      {"latitude field out of range", good, {"--lat", "40:75:00"}, 2,
       "--lat 40:75:00: the minutes field 75 is outside 0..59 (see --help)"},
      {"polar latitude", good, {"--lat", "66:40:00"}, 2,
       "--lat 66:40:00: latitude 66.6667 is beyond the polar circles, where hgrvet's day length stops (see --help)"},
      {"read-only --into file", good, {"--into", "readonly.DAT", "--station", "7", "--export-daily", "SYN.DAT"}, 1,
       "readonly.DAT: the file is read-only; it was not changed: make it writable, or name another file"},
      {"--into in a missing folder", good, {"--into", "missing/COEFHGRV.DAT", "--station", "7"}, 1,
       "missing/COEFHGRV.DAT: no such coefficient file: --into replaces a block of an existing one, so correct the "
       "name or copy a coefficient file (COEFHGRV.DAT) there first"},
      {"--into with too few blocks", good, {"--into", "short.DAT", "--station", "7", "--chart", "syn.svg"}, 1,
       "short.DAT:6: the file ends after 2 complete station blocks; this is not a coefficient file (15 blocks "
       "of a description and two rows of 12 values 0..10): correct the line, or the name of the file"},
      {"daily file in a missing folder", good,
       {"--export-daily", "nowhere/SYN.DAT", "--into", "COEFHGRV.DAT", "--station", "7"}, 1,
       "nowhere/SYN.DAT: cannot write: folder nowhere does not exist: make the folder, or name another file"},
      // --station and --min-days are refused in the words of every whole-number
      // option (hgrvet-check's --station, --fill, --report-year).
      {"station out of range", good, {"--into", "COEFHGRV.DAT", "--station", "16"}, 2,
       "--station 16: give a whole number 1..15 (see --help)"},
      {"station not a number", good, {"--into", "COEFHGRV.DAT", "--station", "3rd"}, 2,
       "--station 3rd: give a whole number 1..15 (see --help)"},
      {"fewest days below 0", good, {"--min-days", "-1"}, 2, "--min-days -1: give a whole number 0..100000 (see --help)"},
      {"fewest days not whole", good, {"--min-days", "2.5"}, 2,
       "--min-days 2.5: give a whole number 0..100000 (see --help)"},
      {"unknown option", good, {"--bogus"}, 2, "unknown option --bogus: leave it out or correct it (see --help)"},
      {"unknown clear-sky form", good, {"--rso", "partial"}, 2, "--rso \"partial\": give simple or full (see --help)"},
      {"unknown quality check", good, {"--qc-skip", "flat_wind,flat"}, 2,
       "--qc-skip \"flat\": not a check; give one or more of rs_above_rso, rs_reads_high, tdew_above_tmax, ea_above_es, "
       "rh_above_100, tmax_below_tmin, flat_rs, flat_wind, flat_humidity, humidity_above_saturation (see --help)"},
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
  EXPECT_EQ(none.err, "hgrvet-calibrate: no weather file named: hgrvet-calibrate --name TEXT --lat LAT --elev VALUE WEATHER.csv (see "
            "--help)\n");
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
  expect_block_read_back(slurp(kExamples / "COEFHGRV.DAT"), slurp(s / "COEFHGRV.DAT"), 4, kName, kEtrsRow, kEtosRow);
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
