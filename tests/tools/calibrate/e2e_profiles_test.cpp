// Networks' exports read as they stand: the KNMI, GeoSphere Austria, CoAgMET
// and AgriMet excerpts calibrated with only the station's place, each day's
// ASCE ETos and ETrs held against this test's own transcription of the ASCE
// standardized equations from the file's values (its units as the networks
// document them), and against the network's published values where the file
// has them; a profile written from the README's example reads a fifth layout;
// hgrvet-convert makes the daily file of the same exports in one command.
#include <algorithm>
#include <cmath>
#include <map>

#include "e2e_support.h"

namespace hgrvet::calibrate {
namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;

double e0(double t) { return 0.6108 * std::exp(17.27 * t / (t + 237.3)); }

// One day's inputs in SI units, wind at its measuring height.
struct Weather {
  double tmax, tmin, ea, rs, uz;
};

// ASCE-EWRI (2005) standardized reference ET, daily, with the clear-sky
// radiation of the elevation form (eq. 19): eqs. 1 to 8, 17 to 33.
double asce(const Weather& w, double zw, double z, double lat_deg, int doy, bool tall) {
  const double t = (w.tmax + w.tmin) / 2;
  const double delta = 2503 * std::exp(17.27 * t / (t + 237.3)) / ((t + 237.3) * (t + 237.3));
  const double p = 101.3 * std::pow((293 - 0.0065 * z) / 293, 5.26);
  const double gamma = 0.000665 * p;
  const double es = (e0(w.tmax) + e0(w.tmin)) / 2;
  const double phi = lat_deg * kPi / 180;
  const double dr = 1 + 0.033 * std::cos(2 * kPi / 365 * doy);
  const double dec = 0.409 * std::sin(2 * kPi / 365 * doy - 1.39);
  const double ws = std::acos(-std::tan(phi) * std::tan(dec));
  const double ra = 24 / kPi * 4.92 * dr * (ws * std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec) * std::sin(ws));
  const double rso = (0.75 + 2e-5 * z) * ra;
  const double ratio = std::fmin(std::fmax(w.rs / rso, 0.3), 1.0);
  const double fcd = 1.35 * ratio - 0.35;
  const double tk4 = (std::pow(w.tmax + 273.16, 4) + std::pow(w.tmin + 273.16, 4)) / 2;
  const double rnl = 4.901e-9 * fcd * (0.34 - 0.14 * std::sqrt(w.ea)) * tk4;
  const double rn = 0.77 * w.rs - rnl;
  const double u2 = w.uz * 4.87 / std::log(67.8 * zw - 5.42);
  const double cn = tall ? 1600 : 900, cd = tall ? 0.38 : 0.34;
  const double vpd = std::fmax(es - w.ea, 0.0);
  return (0.408 * delta * rn + gamma * cn / (t + 273) * u2 * vpd) / (delta + gamma * (1 + cd * u2));
}

int day_of_year(const std::string& iso) {
  static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int y = std::stoi(iso.substr(0, 4)), m = std::stoi(iso.substr(5, 2)), d = std::stoi(iso.substr(8, 2));
  return before[m - 1] + d + (m > 2 && y % 4 == 0 ? 1 : 0);
}

std::string trimmed(std::string c) {
  c.erase(0, c.find_first_not_of(' '));
  c.erase(c.find_last_not_of(" \r") + 1);
  return c;
}

// A network's excerpt: the file, the station's place, each day's weather as
// this test reads the file (none for a day with a value missing) and the
// network's own ETo/ETr, mm, where it publishes them.
struct Day {
  std::string date;
  bool complete = true;
  Weather w{};
  double eto = -1, etr = -1;
};
struct Network {
  const char* title;
  fs::path file;
  std::vector<std::string> place;
  double zw, z, lat;
  std::vector<Day> days;
};

// KNMI's rows by the names of its "# STN,..." line, each cell trimmed.
std::vector<std::map<std::string, std::string>> knmi_rows(const std::string& text) {
  std::vector<std::string> names;
  std::vector<std::map<std::string, std::string>> out;
  for (const std::string& line : lines_of(text)) {
    const bool header = line.rfind("# STN,", 0) == 0;
    if (!header && line.rfind("  260,", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream in(header ? line.substr(2) : line);
    for (std::string c; std::getline(in, c, ',');) cells.push_back(trimmed(c));
    if (header) {
      names = cells;
      continue;
    }
    std::map<std::string, std::string>& v = out.emplace_back();
    for (std::size_t i = 0; i < names.size() && i < cells.size(); ++i) v[names[i]] = cells[i];
  }
  return out;
}

// KNMI: "# STN,..." names the columns; TX, TN in 0.1 C, Q in J/cm2, FG in
// 0.1 m/s at 10 m, UX and UN in %.
std::vector<Day> knmi_days(const std::string& text) {
  std::vector<Day> out;
  for (std::map<std::string, std::string>& v : knmi_rows(text)) {
    Day d;
    const std::string& ymd = v["YYYYMMDD"];
    d.date = ymd.substr(0, 4) + "-" + ymd.substr(4, 2) + "-" + ymd.substr(6, 2);
    for (const char* k : {"TX", "TN", "Q", "FG", "UX", "UN", "TG"}) d.complete = d.complete && !v[k].empty();
    if (d.complete) {
      const double tx = std::stod(v["TX"]) / 10, tn = std::stod(v["TN"]) / 10;
      d.w = {tx, tn, (e0(tn) * std::stod(v["UX"]) / 100 + e0(tx) * std::stod(v["UN"]) / 100) / 2,
             std::stod(v["Q"]) * 1e4 / 1e6, std::stod(v["FG"]) / 10};
    }
    out.push_back(d);
  }
  return out;
}

// GeoSphere: station,time,strahl,rel,t,tmax,tmin,vv; strahl in J/cm2, rel
// the mean RH (ea by FAO-56 eq. 19), vv m/s.
std::vector<Day> graz_days(const std::string& text) {
  std::vector<Day> out;
  const auto rows = csv_cells(text);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& c = rows[i];
    const double tx = std::stod(c[5]), tn = std::stod(c[6]);
    out.push_back({c[1], true, {tx, tn, std::stod(c[3]) / 100 * (e0(tx) + e0(tn)) / 2, std::stod(c[2]) / 100,
                                std::stod(c[7])}});
  }
  return out;
}

// CoAgMET: name,date,tavg,tmax,tmin,rhmax,rhmin,solar,windrun,et_asce,et_pk,et_asce0;
// RH as fractions, solar the mean W/m2, windrun km/day; et_asce0 and et_asce
// the network's ETo and ETr in mm.
std::vector<Day> holyoke_days(const std::string& text) {
  std::vector<Day> out;
  const auto rows = csv_cells(text);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& c = rows[i];
    const double tx = std::stod(c[3]), tn = std::stod(c[4]);
    Day d{c[1], true, {tx, tn, (e0(tn) * std::stod(c[5]) + e0(tx) * std::stod(c[6])) / 2,
                       std::stod(c[7]) * 86400 / 1e6, std::stod(c[8]) * 1000 / 86400}};
    d.eto = std::stod(c[11]);
    d.etr = std::stod(c[9]);
    out.push_back(d);
  }
  return out;
}

// AgriMet: YEAR,MONTH,DAY,MN,MX,SR,YM,UA,ETRS,ETOS; degrees F, langleys
// (4.1868 J/cal), dew point F, mph at 3 m, ET in inches.
std::vector<Day> fallon_days(const std::string& text) {
  std::vector<Day> out;
  const auto rows = csv_cells(text);
  const auto c_of = [](const std::string& f) { return (std::stod(f) - 32) / 1.8; };
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& c = rows[i];
    Day d;
    d.date = c[0] + "-" + c[1] + "-" + c[2];
    for (std::size_t k = 3; k < 10; ++k) d.complete = d.complete && c[k].find_first_of("0123456789") != std::string::npos;
    if (d.complete) {
      d.w = {c_of(c[4]), c_of(c[3]), e0(c_of(c[6])), std::stod(c[5]) * 4.1868 * 1e4 / 1e6,
             std::stod(c[7]) * 1609.344 / 3600};
      d.etr = std::stod(c[8]) * 25.4;
      d.eto = std::stod(c[9]) * 25.4;
    }
    out.push_back(d);
  }
  return out;
}

std::vector<Network> networks() {
  return {
      {"a KNMI daily export", kNetworkData / "knmi-de-bilt" / "etmgeg_260_1980q1.txt",
       {"--name", "DE BILT", "--lat", "52.10", "--elev", "1.9m"}, 10, 1.9, 52.1,
       knmi_days(slurp(kNetworkData / "knmi-de-bilt" / "etmgeg_260_1980q1.txt"))},
      {"a GeoSphere Austria daily export", kNetworkData / "geosphere-graz" / "klima_daily_2000q1.csv",
       {"--name", "GRAZ UNIVERSITAET", "--lat", "47.0778", "--elev", "367m"}, 10, 367, 47.0778,
       graz_days(slurp(kNetworkData / "geosphere-graz" / "klima_daily_2000q1.csv"))},
      {"a CoAgMET daily export", kNetworkData / "coagmet-holyoke" / "et_coagmet_2020-01-02.txt",
       {"--name", "HOLYOKE", "--lat", "40.49", "--elev", "1138m"}, 2, 1138, 40.49,
       holyoke_days(slurp(kNetworkData / "coagmet-holyoke" / "et_coagmet_2020-01-02.txt"))},
      {"an AgriMet daily export", kNetworkData / "fallon-2015" / "FALN_Agrimet_daily_raw_2015.csv",
       {"--name", "FALLON AGRIMET", "--lat", "39.4575", "--elev", "1208.5m"}, 3, 1208.5, 39.4575,
       fallon_days(slurp(kNetworkData / "fallon-2015" / "FALN_Agrimet_daily_raw_2015.csv"))},
  };
}

// The --lat given is the decimal degrees; hgrvet's fields hold it to the
// second, and the ASCE computation takes the fields' sum.
double latitude_taken(const std::string& report) {
  const std::size_t at = report.find("degrees as hgrvet takes it");
  return std::stod(report.substr(report.rfind('(', at) + 1));
}

TEST(CalibrateProfiles, NetworkExportsAsTheyStandAgreeWithTheAsceEquations) {
  for (const Network& n : networks()) {
    SCOPED_TRACE(n.file.filename().string());
    Scratch s;
    const std::string name = n.file.filename().string();
    spit(s / name, slurp(n.file));
    const RunResult r = s.calibrate(with(
        n.place, {"--accept-implausible", "--missing-months", "nearest", "--export-asce", "asce.csv",
                  "--qc-report", "qc.csv", name}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Layout    read as " + std::string(n.title) + "; --profile none to map the columns yourself\n"),
              std::string::npos)
        << r.out;
    const std::string profile_title = std::string(n.title).substr(std::string(n.title).find(' ') + 1);
    char wind[160];
    std::snprintf(wind, sizeof wind, "wind at %g m from the %s profile; --wind-height overrides it)", n.zw,
                  profile_title.c_str());
    EXPECT_NE(r.out.find(wind), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("wind taken as measured at 2 m"), std::string::npos) << r.err;
    const double lat = latitude_taken(r.out);
    EXPECT_NEAR(lat, n.lat, 1.0 / 7200);

    std::map<std::string, const Day*> by_date;
    for (const Day& d : n.days) by_date[d.date] = &d;
    const auto rows = csv_cells(slurp(s / "asce.csv"));
    ASSERT_EQ(rows.size(), n.days.size() + 1);
    int computed = 0, published = 0;
    double sum[2] = {0, 0}, largest[2] = {0, 0};
    int beyond[2] = {0, 0};
    std::vector<std::string> listed;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const std::vector<std::string>& c = rows[i];
      ASSERT_EQ(c.size(), 13u) << i;
      const Day& d = *by_date.at(c[0]);
      EXPECT_EQ(!c[8].empty(), d.complete) << c[0];
      if (c[8].empty() || !d.complete) continue;
      const int doy = day_of_year(c[0]);
      const double ours[2] = {std::stod(c[8]), std::stod(c[9])};
      EXPECT_NEAR(ours[0], asce(d.w, n.zw, n.z, lat, doy, false), 0.0006) << c[0] << " ETos";
      EXPECT_NEAR(ours[1], asce(d.w, n.zw, n.z, lat, doy, true), 0.0006) << c[0] << " ETrs";
      ++computed;
      if (d.eto < 0) continue;
      // The network's own values, against the report's comparison.
      const double theirs[2] = {d.eto, d.etr};
      for (int k = 0; k < 2; ++k) {
        const double diff = ours[k] - theirs[k];
        sum[k] += diff;
        if (std::fabs(diff) > std::fabs(largest[k])) largest[k] = diff;
        if (std::fabs(diff) > 0.2) {
          ++beyond[k];
          listed.push_back(c[0] + (k == 0 ? ",network_etos" : ",network_etrs"));
        }
      }
      ++published;
    }
    EXPECT_GT(computed, static_cast<int>(n.days.size()) * 9 / 10);
    const bool has_network = n.days.front().eto >= 0 || n.days.back().eto >= 0;
    EXPECT_EQ(r.out.find("Network   ") != std::string::npos, has_network) << r.out;
    if (!has_network) continue;
    ASSERT_GT(published, 0);
    const char* cols[2][2] = {{"et_asce0", "et_asce"}, {"ETOS", "ETRS"}};
    const bool agrimet = name.rfind("FALN", 0) == 0;
    for (int k = 0; k < 2; ++k) {
      char line[200];
      std::snprintf(line, sizeof line, "Network   %s against the file's %s over %d days: mean difference %+.3f mm/day",
                    k == 0 ? "ETos" : "ETrs", cols[agrimet][k], published, sum[k] / published);
      const std::size_t at = r.out.find(line);
      ASSERT_NE(at, std::string::npos) << line << "\n" << r.out;
      // The largest difference, of the values before the export's rounding to
      // three decimals: within a thousandth of the largest the export shows.
      const std::size_t big = r.out.find("largest ", at);
      ASSERT_NE(big, std::string::npos);
      EXPECT_NEAR(std::fabs(std::stod(r.out.substr(big + 8, 7))), std::fabs(largest[k]), 0.0011) << r.out.substr(at, 200);
      std::snprintf(line, sizeof line, "; %d day%s beyond 0.2 mm", beyond[k], beyond[k] == 1 ? "" : "s");
      EXPECT_NE(r.out.find(line), std::string::npos) << line;
    }
    // The quality-control file lists those days, with both values.
    std::vector<std::string> in_file;
    for (const auto& q : csv_cells(slurp(s / "qc.csv")))
      if (q.size() >= 4 && q[2].rfind("network_", 0) == 0) {
        EXPECT_EQ(q[3], "differs");
        EXPECT_GT(std::fabs(std::stod(q[4]) - std::stod(q[5])), 0.2) << q[0];
        in_file.push_back(q[0] + "," + q[2]);
      }
    std::sort(listed.begin(), listed.end());
    std::sort(in_file.begin(), in_file.end());
    EXPECT_EQ(in_file, listed);
    // CoAgMET publishes to 0.1 mm: calibrate's ASCE is within rounding and 0.05.
    if (!agrimet) {
      EXPECT_LE(std::fabs(largest[0]), 0.1) << "CoAgMET ETo";
    }
  }
}

// The wind height of the profile gives way to --wind-height; --profile none
// reads the file's own names (KNMI's prose header is then no header row), and
// a profile named for a file of another layout is refused with the mend.
TEST(CalibrateProfiles, OptionsOverTheProfile) {
  Scratch s;
  const fs::path knmi = kNetworkData / "knmi-de-bilt" / "etmgeg_260_1980q1.txt";
  spit(s / "knmi.txt", slurp(knmi));
  spit(s / "graz.csv", slurp(kNetworkData / "geosphere-graz" / "klima_daily_2000q1.csv"));
  const std::vector<std::string> place = {"--name", "DE BILT", "--lat", "52.10", "--elev", "1.9m",
                                          "--accept-implausible", "--missing-months", "nearest"};
  const RunResult two = s.calibrate(with(place, {"--wind-height", "2", "knmi.txt"}));
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_NE(two.out.find("(humidity from UX and UN, wind at 2 m)\n"), std::string::npos) << two.out;

  const RunResult none = s.calibrate(with(place, {"--profile", "none", "knmi.txt"}));
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");

  const RunResult wrong = s.calibrate(with(place, {"--profile", "knmi-daily", "graz.csv"}));
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err,
            "hgrvet-calibrate: graz.csv: no header line of a KNMI daily export in its first 200 lines (a line "
            "starting \"#\" naming STN, YYYYMMDD, TX, TN); --profile none to map the columns yourself\n");

  const RunResult named = s.calibrate(with(place, {"--profile", "geosphere-daily", "graz.csv"}));
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.out.find("Layout    read as a GeoSphere Austria daily export (--profile geosphere-daily); --profile "
                           "none to map the columns yourself\n"),
            std::string::npos)
      << named.out;

  const RunResult unknown = s.calibrate(with(place, {"--profile", "nosuch", "graz.csv"}));
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("--profile \"nosuch\": neither a built-in profile (knmi-daily, geosphere-daily, "
                             "coagmet-daily, agrimet-daily, list) nor a profile file; or none"),
            std::string::npos)
      << unknown.err;

  const RunResult list = s.calibrate({"--profile", "list"});
  ASSERT_EQ(list.status, 0) << list.err;
  for (const char* p : {"knmi-daily", "geosphere-daily", "coagmet-daily", "agrimet-daily"})
    EXPECT_NE(list.out.find(std::string("  ") + p + " "), std::string::npos) << list.out;
  const RunResult listed = s.run(HGRVET_CONVERT_EXE, {"--list-profiles"});
  EXPECT_EQ(listed.out, list.out);
}

// The README's example: a logger's file of a fifth layout and the profile
// written for it, read as the README shows.
std::string readme_block(const std::string& readme, const std::string& marker) {
  const std::size_t at = readme.find(marker);
  if (at == std::string::npos) return {};
  const std::size_t from = readme.find("```\n", at) + 4;
  return readme.substr(from, readme.find("```", from) - from);
}

TEST(CalibrateProfiles, ReadmeProfileReadsAFifthLayout) {
  Scratch s;
  const std::string readme = slurp(fs::path(HGRVET_SOURCE_DIR) / "README.md");
  const std::string file = readme_block(readme, "<!-- profile example: file -->");
  const std::string profile = readme_block(readme, "<!-- profile example: profile -->");
  ASSERT_FALSE(file.empty());
  ASSERT_FALSE(profile.empty());
  spit(s / "hill_farm.csv", file);
  spit(s / "hill-farm.profile", profile);
  const RunResult r = s.calibrate({"--name", "HILL FARM", "--lat", "51.5", "--elev", "120m", "--profile",
                                   "hill-farm.profile", "--accept-implausible", "--min-days", "1", "--missing-months",
                                   "nearest", "--export-asce", "asce.csv", "hill_farm.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Layout    read as a Hill Farm logger export (--profile hill-farm)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("No value  1 \"---\""), std::string::npos) << r.out;
  // Date;Max Temp (C);Min Temp (C);Mean RH (%);Solar (MJ/m2);Wind (km/h);Rain (in), decimal commas.
  const auto rows = csv_cells(slurp(s / "asce.csv"));
  ASSERT_EQ(rows.size(), 6u);
  int computed = 0;
  for (const std::string& line : lines_of(file)) {
    if (line.size() < 10 || line[2] != '.' || line[5] != '.') continue;
    std::vector<double> v;
    std::istringstream in(line.substr(11));
    bool complete = true;
    for (std::string c; std::getline(in, c, ';');) {
      std::replace(c.begin(), c.end(), ',', '.');
      complete = complete && c != "---";
      v.push_back(c == "---" ? 0 : std::stod(c));
    }
    const std::string date = line.substr(6, 4) + "-" + line.substr(3, 2) + "-" + line.substr(0, 2);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& c) { return c[0] == date; });
    ASSERT_NE(row, rows.end()) << date;
    EXPECT_EQ(!(*row)[8].empty(), complete) << date;
    if (!complete) continue;
    const Weather w{v[0], v[1], v[2] / 100 * (e0(v[0]) + e0(v[1])) / 2, v[3], v[4] / 3.6};
    EXPECT_NEAR(std::stod((*row)[8]), asce(w, 2, 120, 51.5, day_of_year(date), false), 0.0006) << date;
    EXPECT_NEAR(std::stod((*row)[9]), asce(w, 2, 120, 51.5, day_of_year(date), true), 0.0006) << date;
    ++computed;
  }
  EXPECT_EQ(computed, 4);
}

// A year of a network's layout made from its excerpt: every day of the year
// takes the excerpt's row of the same place in its cycle, with the date
// written in the network's form. Enough for a whole-year daily file.
std::string knmi_year(const std::string& text) {
  std::string head, out;
  std::vector<std::string> rows;
  for (const std::string& line : lines_of(text)) {
    if (line.rfind("  260,", 0) == 0)
      rows.push_back(line);
    else if (rows.empty())
      head += line + "\n";
  }
  static const int days_in[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::size_t k = 0;
  out = head;
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= days_in[m - 1]; ++d) {
      char date[32];
      std::snprintf(date, sizeof date, "1980%02d%02d", m, d);
      std::string row = rows[k++ % rows.size()];
      row.replace(row.find(',') + 1, 8, date);
      out += row + "\n";
    }
  return out;
}

// The same year in the reader's own columns, converted by this test: TX, TN
// and TG in 0.1 C, RH in 0.1 mm with -1 a trace (0).
std::string knmi_year_converted(const std::string& year_text) {
  std::string out = "date,tmax_c,tmin_c,tavg_c,precip_mm\n";
  for (std::map<std::string, std::string>& v : knmi_rows(year_text)) {
    char buf[128];
    const std::string& ymd = v["YYYYMMDD"];
    const double rh = std::stod(v["RH"]);
    std::snprintf(buf, sizeof buf, "%s-%s-%s,%.1f,%.1f,%.1f,%.1f\n", ymd.substr(0, 4).c_str(), ymd.substr(4, 2).c_str(),
                  ymd.substr(6, 2).c_str(), std::stod(v["TX"]) / 10, std::stod(v["TN"]) / 10,
                  std::stod(v["TG"]) / 10, rh < 0 ? 0.0 : rh / 10);
    out += buf;
  }
  return out;
}

// hgrvet-convert reads a KNMI export and AgriMet's as they stand: the daily
// file is byte for byte the one made from the same days in the reader's own
// columns, converted by the test.
TEST(CalibrateProfiles, ConvertReadsTheExportsAsTheyStand) {
  Scratch s;
  const std::string year = knmi_year(slurp(kNetworkData / "knmi-de-bilt" / "etmgeg_260_1980q1.txt"));
  spit(s / "etmgeg_260_1980.txt", year);
  spit(s / "knmi.csv", knmi_year_converted(year));
  const std::vector<std::string> place = {"--name", "DE BILT", "--lat", "52.10", "--elev", "1.9m",
                                          "--accept-implausible"};
  const RunResult raw = s.run(HGRVET_CONVERT_EXE, with(place, {"-o", "RAW.DAT", "etmgeg_260_1980.txt"}));
  ASSERT_EQ(raw.status, 0) << raw.err;
  EXPECT_NE(raw.out.find("Layout: read as a KNMI daily export; --profile none to map the columns yourself\n"),
            std::string::npos)
      << raw.out;
  const RunResult hand = s.run(HGRVET_CONVERT_EXE, with(place, {"-o", "HAND.DAT", "knmi.csv"}));
  ASSERT_EQ(hand.status, 0) << hand.err;
  EXPECT_EQ(slurp(s / "RAW.DAT"), slurp(s / "HAND.DAT"));
  // A trace (-1) is written as 0.00 in the day's precipitation.
  EXPECT_NE(year.find(",   -1,   -1,"), std::string::npos);

  spit(s / "fallon.csv", slurp(kNetworkData / "fallon-2015" / "FALN_Agrimet_daily_raw_2015.csv"));
  const std::vector<std::string> fallon = {"--name", "FALLON AGRIMET", "--lat", "39.4575", "--elev", "1208.5m"};
  const RunResult a = s.run(HGRVET_CONVERT_EXE, with(fallon, {"-o", "A.DAT", "fallon.csv"}));
  ASSERT_EQ(a.status, 0) << a.err;
  const RunResult b = s.run(HGRVET_CONVERT_EXE,
                            with(fallon, {"--profile", "none", "--column", "tmin_f=MN", "--column", "tmax_f=MX",
                                          "--column", "ignore=ETRS", "--column", "ignore=ETOS", "--missing", "NA,NO RECORD",
                                          "-o", "B.DAT", "fallon.csv"}));
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(slurp(s / "A.DAT"), slurp(s / "B.DAT"));
}

}  // namespace
}  // namespace hgrvet::calibrate
