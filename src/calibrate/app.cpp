#include "calibrate/app.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "calibrate/asce.h"
#include "calibrate/coef_file.h"
#include "calibrate/columns.h"
#include "calibrate/csv.h"
#include "calibrate/daily_file.h"
#include "calibrate/failure.h"
#include "calibrate/fit.h"
#include "calibrate/hargreaves_base.h"
#include "calibrate/output_file.h"
#include "calibrate/report.h"
#include "calibrate/station.h"
#include "calibrate/units.h"
#include "calibrate/weather.h"
#include "hgrvet_version.h"

namespace hgrvet::calibrate {

namespace fs = std::filesystem;

std::string help_text() {
  return R"HELP(Usage: hgrvet-calibrate [OPTIONS] WEATHER.csv

Fits the twelve monthly ETrs and ETos coefficients of a new station for hgrvet
from a CSV file of the station's daily weather, and writes the station block of
the coefficient file COEFHGRV.DAT. Each month's coefficient is the ratio of
sums of ASCE-EWRI (2005) standardized reference ET over hgrvet's own Hargreaves
value (computed with hgrvet's code and rounding) over the month's days, so that
hgrvet run with the coefficients keeps each month's total.

The CSV file has a header row naming its columns with their unit:
  date                      YYYY-MM-DD, one row per day, consecutive days
  tmax_f | tmax_c           daily maximum temperature
  tmin_f | tmin_c           daily minimum temperature
  tavg_f | tavg_c           optional: average temperature (else the mean of max and min)
  precip_in | precip_mm     optional: precipitation (else 0)
and either reference ET computed elsewhere:
  etos_mm | etos_in         short (grass) reference ET
  etrs_mm | etrs_in         tall (alfalfa) reference ET
or the weather for the ASCE computation:
  tdew_f | tdew_c | ea_kpa | rhmax_pct with rhmin_pct    humidity
  rs_mj | rs_langley | rs_wm2                            solar radiation (daily total or mean)
  wind_ms | wind_mph                                     wind speed at --wind-height
Other columns are ignored. hgrvet gives every year divisible by 4 a 29 February.

Options:
  --name TEXT         station name, at most 28 characters: the description record
                      of the block and the first line of the daily input file (required)
  --lat DD:MM:SS      latitude as the three two-column fields of hgrvet's daily
                      input file, north positive (required). hgrvet adds the fields
                      as they stand: 40:35:12 is 40.587 N, -6:30:00 is 5.5 S.
                      Minutes and seconds 0..59, degrees -9..99, |latitude| <= 66.5.
  --elev VALUE        station elevation with its unit, 1208.5m or 3965ft (required)
  --wind-height M     height of the wind measurement in metres (default 2)
  --min-days N        fewest usable days a month needs (default 20); a month with
                      fewer is an error
  --chart FILE.svg    also write an SVG chart of monthly mean ASCE, raw and
                      calibrated Hargreaves ET for both references
  --into FILE         replace a block of an existing coefficient file instead of
                      writing the block to standard output; every other byte of
                      the file stays as it was (needs --station)
  --station N         the block to replace, 1..15 (with --into)
  --export-daily FILE write hgrvet's daily weather input file for the whole
                      calendar years of the CSV file (elevation in feet,
                      precipitation in inches, temperatures in degrees F)
  --help              show this text
  --version           show the version

The report (coefficients with bias, RMSE and R2 of the calibrated daily values
against ASCE per month, and totals per year) goes to standard output, followed
by the block unless --into is given. Files are written only when every check has
passed, each through a temporary file renamed into place.

Exit status: 0 done; 1 bad data or a file that cannot be read or written;
2 a usage error. Each failure is one message line on standard error naming the
file, line and column, or the option.

Example:
  hgrvet-calibrate --name "NORTH VALLEY (SAMPLE)" --lat 40:35:12 --elev 1500ft \
      --wind-height 3 --chart nv.svg --export-daily NV.DAT \
      --into COEFHGRV.DAT --station 15 north_valley.csv
)HELP";
}

namespace {

struct Options {
  std::string csv;
  std::map<std::string, std::string> v;
  bool has(const std::string& k) const { return v.count(k) != 0; }
  const std::string& get(const std::string& k) const { return v.at(k); }
};

[[noreturn]] void usage(const std::string& what) { throw Failure(what + " (see --help)", kUsage); }

Options parse_args(const std::vector<std::string>& args) {
  static const char* const kValued[] = {"name", "lat", "elev", "wind-height", "min-days",
                                        "chart", "into", "station", "export-daily"};
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      std::string key = a.substr(2), value;
      const std::size_t eq = key.find('=');
      bool inline_value = eq != std::string::npos;
      if (inline_value) {
        value = key.substr(eq + 1);
        key = key.substr(0, eq);
      }
      if (key == "help" || key == "version") {
        o.v[key] = "";
        continue;
      }
      bool known = false;
      for (const char* k : kValued) known = known || key == k;
      if (!known) usage("unknown option --" + key);
      if (!inline_value) {
        if (i + 1 >= args.size()) usage("option --" + key + " needs a value");
        value = args[++i];
      }
      if (o.has(key)) usage("option --" + key + " given twice");
      o.v[key] = value;
    } else if (a == "-h") {
      o.v["help"] = "";
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      usage("unknown option " + a);
    } else {
      if (!o.csv.empty()) usage("more than one weather file: " + o.csv + " and " + a);
      o.csv = a;
    }
  }
  return o;
}

Station station_from(const Options& o) {
  Station st;
  for (const char* k : {"name", "lat", "elev"})
    if (!o.has(k)) usage(std::string("missing option --") + k);
  st.name = o.get("name");
  if (st.name.empty() || st.name.size() > 28)
    usage("--name \"" + st.name + "\": give 1 to 28 characters (hgrvet reads the name with A28)");
  for (char c : st.name)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      usage("--name: only printable ASCII characters");

  const std::string& lat = o.get("lat");
  std::string part[3];
  int n = 0;
  for (char c : lat) {
    if (c == ':') {
      if (++n > 2) break;
    } else {
      part[n] += c;
    }
  }
  if (n != 2) usage("--lat " + lat + ": give the latitude as DD:MM:SS");
  static const char* const kField[3] = {"degrees", "minutes", "seconds"};
  for (int i = 0; i < 3; ++i) {
    const auto v = parse_integer(part[i]);
    if (!v) usage("--lat " + lat + ": the " + kField[i] + " field \"" + part[i] + "\" is not a whole number");
    const std::int64_t lo = i == 0 ? -9 : 0, hi = i == 0 ? 99 : 59;
    if (*v < lo || *v > hi) {
      std::string why = i == 0 ? " (each field has two columns in hgrvet's daily input file)" : "";
      usage("--lat " + lat + ": the " + kField[i] + " field " + std::to_string(*v) + " is outside " +
            std::to_string(lo) + ".." + std::to_string(hi) + why);
    }
    st.lat[i] = static_cast<int>(*v);
  }
  st.xltd = hgrvet_latitude(st.lat[0], st.lat[1], st.lat[2]);
  st.latitude_deg = st.lat[0] + (st.lat[2] / 60.0 + st.lat[1]) / 60.0;
  if (std::fabs(st.xltd) > 66.5f) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "--lat %s: latitude %.4f degrees is beyond the polar circles; hgrvet's day lengths need "
                  "|latitude| <= 66.5",
                  lat.c_str(), static_cast<double>(st.xltd));
    usage(buf);
  }

  const std::string& elev = o.get("elev");
  const auto z = parse_length_m(elev);
  if (!z) usage("--elev " + elev + ": give the elevation with its unit, as 1208.5m or 3965ft");
  if (*z < -500 || *z > 9000) usage("--elev " + elev + ": outside -500..9000 m");
  st.elevation_m = *z;
  st.elevation_ft = *z / kMetresPerFoot;
  if (elev.size() > 2 && elev.compare(elev.size() - 2, 2, "ft") == 0) {
    std::string num = elev.substr(0, elev.size() - 2);
    while (!num.empty() && num.back() == ' ') num.pop_back();
    st.elevation_ft = *parse_number(num);
  }

  if (o.has("wind-height")) {
    const auto h = parse_number(o.get("wind-height"));
    if (!h || *h < 0.5 || *h > 100) usage("--wind-height " + o.get("wind-height") + ": give metres, 0.5 to 100");
    st.wind_height_m = *h;
  }
  return st;
}

std::string same_file_key(const std::string& p) {
  std::error_code ec;
  const fs::path c = fs::weakly_canonical(fs::path(p), ec);
  return ec ? p : c.string();
}

RunResult run_checked(const std::vector<std::string>& args) {
  RunResult res;
  const Options o = parse_args(args);
  if (o.has("help")) {
    res.out = help_text();
    return res;
  }
  if (o.has("version")) {
    res.out = "hgrvet-calibrate " HGRVET_VERSION "\n";
    return res;
  }
  if (o.csv.empty()) usage("no weather file named");
  Station st = station_from(o);
  int min_days = 20;
  if (o.has("min-days")) {
    const auto n = parse_integer(o.get("min-days"));
    if (!n || *n < 1 || *n > 100000) usage("--min-days " + o.get("min-days") + ": give a whole number of at least 1");
    min_days = static_cast<int>(*n);
  }
  int station_no = 0;
  if (o.has("into") != o.has("station")) usage(o.has("into") ? "--into needs --station N" : "--station needs --into FILE");
  if (o.has("station")) {
    const auto n = parse_integer(o.get("station"));
    if (!n || *n < 1 || *n > kStations) usage("--station " + o.get("station") + ": give a block number 1..15");
    station_no = static_cast<int>(*n);
  }
  {
    std::map<std::string, std::string> seen{{same_file_key(o.csv), "the weather file"}};
    for (const char* k : {"chart", "export-daily", "into"}) {
      if (!o.has(k)) continue;
      const std::string key = same_file_key(o.get(k));
      if (seen.count(key)) usage(std::string("--") + k + " " + o.get(k) + " names the same file as " + seen[key]);
      seen[key] = std::string("--") + k;
    }
  }

  // Read and check everything before any file is written.
  const CsvTable table = parse_csv(read_file_bytes(o.csv), o.csv);
  const Columns cols = map_columns(table);
  const WeatherSeries series = read_weather(table, cols);

  std::vector<DailyRecord> records;
  std::vector<FitDay> fit_days;
  records.reserve(series.days.size());
  fit_days.reserve(series.days.size());
  int ra_year = 0;
  std::array<float, 366> ra{};
  for (const WeatherDay& d : series.days) {
    records.push_back(daily_record(d));
    const DailyRecord& r = records.back();
    if (d.date.year != ra_year) {
      ra_year = d.date.year;
      ra = hgrvet_ra_table(st.xltd, days_in_year(ra_year));
    }
    FitDay f;
    f.year = d.date.year;
    f.month = d.date.month;
    f.etohgrv = hgrvet_etohgrv(ra[static_cast<std::size_t>(d.doy - 1)], r.TMX, r.TMN, r.TAV);
    AsceTerms terms{};
    if (series.weather) {
      AsceDay a;
      a.tmax_c = d.tmax_c;
      a.tmin_c = d.tmin_c;
      a.ea_kpa = d.ea_kpa;
      a.rs_mj = d.rs_mj;
      a.u2_ms = wind_at_2m(d.uz_ms, st.wind_height_m);
      a.elevation_m = st.elevation_m;
      a.latitude_rad = st.latitude_deg * 3.14159265358979323846 / 180.0;
      a.doy = d.doy;
      terms = asce_terms(a);
    }
    for (int k = 0; k < kReferences; ++k)
      f.asce_mm[k] = series.given[k] ? d.given_mm[k] : asce_et(terms, static_cast<Reference>(k));
    fit_days.push_back(f);
  }
  Fit fit;
  try {
    fit = fit_coefficients(fit_days, min_days);
  } catch (const Failure& f) {
    throw Failure(o.csv + ": " + f.what());
  }
  float etrs[12], etos[12];
  for (int m = 0; m < 12; ++m) {
    etos[m] = fit.month[0][m].coef;
    etrs[m] = fit.month[1][m].coef;
  }

  res.out = report_table(st, series, fit);
  OutputSet outputs;
  std::string notes;
  if (o.has("chart")) {
    outputs.stage(o.get("chart"), report_svg(st, fit));
    notes += "Chart written to " + o.get("chart") + "\n";
  }
  if (o.has("export-daily")) {
    int first, last;
    if (!whole_years(series, &first, &last))
      throw Failure(o.csv + ": covers no whole calendar year, so --export-daily has nothing to write");
    outputs.stage(o.get("export-daily"), daily_file_text(st, series, records, first, last));
    notes += "Daily input file " + o.get("export-daily") + ": years " + std::to_string(first) + " to " +
             std::to_string(last) + "\n";
  }
  if (o.has("into")) {
    const std::string& into = o.get("into");
    std::error_code ec;
    const fs::file_status fst = fs::status(into, ec);
    if (ec || !fs::exists(fst)) throw Failure(into + ": no such coefficient file");
    if (!fs::is_regular_file(fst)) throw Failure(into + ": not a regular file");
    const fs::perms w = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((fst.permissions() & w) == fs::perms::none) throw Failure(into + ": the file is read-only; it was not changed");
    const std::string bytes = read_file_bytes(into);
    outputs.stage(into, replace_block(bytes, into, station_no, st.name, etrs, etos), true);
    notes += "Block " + std::to_string(station_no) + " of " + into + " replaced\n";
  }
  outputs.commit();
  if (!notes.empty()) res.out += "\n" + notes;
  if (!o.has("into")) {
    res.out += "\nStation block for COEFHGRV.DAT (description, ETrs row, ETos row):\n";
    res.out += block_text(st.name, etrs, etos, "\n");
  }
  return res;
}

}  // namespace

RunResult run(const std::vector<std::string>& args) {
  try {
    return run_checked(args);
  } catch (const Failure& f) {
    RunResult r;
    r.status = f.status;
    r.err = std::string("hgrvet-calibrate: ") + f.what() + "\n";
    return r;
  } catch (const std::exception& e) {
    RunResult r;
    r.status = kBadData;
    r.err = std::string("hgrvet-calibrate: ") + e.what() + "\n";
    return r;
  }
}

}  // namespace hgrvet::calibrate
