// The year check of plausibility: a year of at least 330 days with an ETos
// whose total lies outside 400 to 3,000 mm is named, with the mend.
#include "kit/weather/plausibility.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kit/base/failure.h"
#include "kit/hgrvet/station.h"
#include "kit/weather/csv.h"

namespace hgrvet::kit {
namespace {

TEST(PlausibilityTest, AnnualEtosOutsideItsRange) {
  std::string csv = "date,tmax_f,tmin_f,etos_mm,etrs_mm\n";
  for (int doy = 1; doy <= 365; ++doy) {
    int m = 1, d = doy;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    while (d > kDays[m - 1]) d -= kDays[m++ - 1];
    char row[64];
    std::snprintf(row, sizeof row, "2019-%02d-%02d,80,50,1,1\n", m, d);
    csv += row;
  }
  const CsvTable t = parse_csv(csv, "w.csv");
  const Columns cols = map_columns(t);
  const WeatherSeries s = read_weather(t, cols);
  struct Case {
    double mm_per_day;
    int days;  // with a value; the others -1
    const char* found;  // "" when the year passes
  } const cases[] = {
      {3.0, 365, ""},
      // 365 mm as inches would be 9,271 mm: no unit brings it in.
      {1.0, 365, "w.csv:1:4: etos_mm: 2019: the ETos of the year comes to 365 mm, outside 400 to 3,000 mm; check "
                 "the unit of the etos_mm column"},
      {1.1, 365, ""},  // 401.5 mm
      {8.3, 365, "w.csv:1:4: etos_mm: 2019: the ETos of the year comes to 3030 mm, outside 400 to 3,000 mm; check "
                 "the unit of the etos_mm column"},
      {1.0, 329, ""},  // too few days to tell
      {1.0, 330, "w.csv:1:4: etos_mm: 2019: the ETos of the year comes to 365 mm, outside 400 to 3,000 mm; check "
                 "the unit of the etos_mm column"},
      // Inches under etos_mm: 0.15 x 365 = 54.75, which as inches are 1,391 mm.
      {0.15, 365, "w.csv:1:4: etos_mm: 2019: the ETos of the year comes to 55 mm, outside 400 to 3,000 mm; it looks "
                  "like inches: name the column etos_in (and name the column etrs_in)"},
  };
  for (const Case& c : cases) {
    std::vector<double> etos(365, -1.0);
    for (int i = 0; i < c.days; ++i) etos[static_cast<std::size_t>(i)] = c.mm_per_day;
    const std::vector<Implausible> found = implausible_years(s, cols, etos);
    EXPECT_EQ(found.empty() ? std::string() : found[0].line(), c.found) << c.mm_per_day << " " << c.days;
    EXPECT_LE(found.size(), 1u);
  }
  // ETos computed from the weather columns: the finding names them.
  std::string weather = "date,tmax_f,tmin_f,tdew_f,rs_mj,wind_ms\n";
  for (int d = 1; d <= 31; ++d) weather += "2019-01-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + ",50,30,20,10,2\n";
  const CsvTable wt = parse_csv(weather, "w.csv");
  const Columns wc = map_columns(wt);
  const WeatherSeries ws = read_weather(wt, wc);
  std::vector<WeatherDay> year;
  for (int doy = 0; doy < 365; ++doy) year.push_back(ws.days[static_cast<std::size_t>(doy % 31)]);
  WeatherSeries w365 = ws;
  w365.days = year;
  const std::vector<Implausible> computed = implausible_years(w365, wc, std::vector<double>(365, 0.5));
  ASSERT_EQ(computed.size(), 1u);
  EXPECT_EQ(computed[0].line(),
            "w.csv:1:2: tmax_f: 2019: the ASCE ETos of the year comes to 182 mm, outside 400 to 3,000 mm; check the "
            "units of the temperature, humidity, radiation and wind columns");
  // Refused, or noted when accepted.
  const std::vector<Implausible> one = implausible_years(s, cols, std::vector<double>(365, 1.0));
  std::string notes;
  EXPECT_THROW(refuse_implausible(one, false, "tool", &notes), Failure);
  refuse_implausible(one, true, "tool", &notes);
  EXPECT_EQ(notes, "tool: note: " + one[0].line() + " (accepted)\n");
}

// Each month and year check at its bound, on a year of 2019 whose every day
// holds the same values: the finding of the column named, or none. The
// expected numbers follow from the rules: the warmest month's mean maximum
// below 10 C (50 F) or above 55 C (131 F); an average more than 3 C outside
// the extremes; a year above 12,000 mm (32.95 mm a day: 12,026.75; 1.3 in
// a day: 12,052.3 mm); humidity never above 1.5 %; a dew point under tdew_f
// whose months stay below 0 C and one 20 C below its minimum ((31.8 - 32) /
// 1.8 = -0.11 C); a dew point above the maximum.
TEST(PlausibilityTest, MonthAndYearChecksAtTheirBounds) {
  struct Case {
    const char* header;  // after "date,"
    const char* row;     // the cells of every day after the date
    const char* column;  // the column whose finding is looked at
    const char* found;   // the finding's words after the column's place; "" none
  } const cases[] = {
      {"tmax_c,tmin_c,tavg_c", "20,10,6.9", "tavg_c",
       "in 12 months the mean average temperature lies more than 3 C outside the mean minimum to maximum (January: "
       "average 6.9 C, minimum 10.0 C, maximum 20.0 C); check the unit of the average temperature column, or leave "
       "it out (hgrvet then takes (max+min)/2)"},
      {"tmax_c,tmin_c,tavg_c", "20,10,7.1", "tavg_c", ""},
      {"tmax_c,tmin_c,tavg_c", "20,10,22.9", "tavg_c", ""},
      {"tmax_c,tmin_c,tavg_c", "20,10,23.1", "tavg_c",
       "in 12 months the mean average temperature lies more than 3 C outside the mean minimum to maximum (January: "
       "average 23.1 C, minimum 10.0 C, maximum 20.0 C); it looks like degrees F: name the column tavg_f"},
      {"tmax_f,tmin_f,tavg_f", "68,50,-10", "tavg_f",
       "in 12 months the mean average temperature lies more than 3 C outside the mean minimum to maximum (January: "
       "average -10.0 F (-23.3 C), minimum 50.0 F (10.0 C), maximum 68.0 F (20.0 C)); it looks like degrees C: name "
       "the column tavg_c"},
      // The warmest month's mean maximum: below 10 C, or above 55 C, which
      // an F column's finding writes as 130 F.
      // (9.5 and 55.5 are exact: every month's mean is the same, and the
      // first of equal months is the warmest.)
      {"tmax_c,tmin_c", "9.5,0", "tmax_c",
       "the warmest month's mean maximum is 9.5 C (January), below 10 C; check the unit of the temperature columns"},
      {"tmax_c,tmin_c", "10.1,0", "tmax_c", ""},
      {"tmax_f,tmin_f", "49.8,30", "tmax_f",
       "the warmest month's mean maximum is 49.8 F (January), below 50 F; it looks like degrees C: name the columns "
       "tmax_c and tmin_c"},
      {"tmax_c,tmin_c", "55.5,20", "tmax_c",
       "the warmest month's mean maximum is 55.5 C (January), above 55 C; it looks like degrees F: name the columns "
       "tmax_f and tmin_f"},
      {"tmax_c,tmin_c", "54.9,20", "tmax_c", ""},
      {"tmax_f,tmin_f", "131.5,70", "tmax_f",
       "the warmest month's mean maximum is 131.5 F (January), above 130 F; check the unit of the temperature "
       "columns"},
      {"tmax_f,tmin_f", "130.5,70", "tmax_f", ""},  // 54.7 C
      {"tmax_c,tmin_c,precip_mm", "20,10,32.8", "precip_mm", ""},
      {"tmax_c,tmin_c,precip_mm", "20,10,32.95", "precip_mm",
       "2019: the precipitation of the year comes to 12027 mm (473.5 in), more than the wettest stations' yearly "
       "12,000 mm; check the unit of the precipitation column"},
      {"tmax_c,tmin_c,precip_in", "20,10,1.29", "precip_in", ""},
      {"tmax_c,tmin_c,precip_in", "20,10,1.3", "precip_in",
       "2019: the precipitation of the year comes to 12052 mm (474.5 in), more than the wettest stations' yearly "
       "12,000 mm; it looks like mm: name the column precip_mm"},
      {"tmax_c,tmin_c,rhmax_pct,rhmin_pct,rs_mj,wind_ms", "20,10,1.5,0.4,15,2", "rhmax_pct",
       "relative humidity never exceeds 1.5 % (the highest of 730 values is 1.5 %); it looks like fractions (0.93 "
       "for 93 %): name the column rhmax_frac and name the column rhmin_frac"},
      {"tmax_c,tmin_c,rhmax_pct,rhmin_pct,rs_mj,wind_ms", "20,10,1.6,0.4,15,2", "rhmax_pct", ""},
      {"tmax_c,tmin_c,rhmax_frac,rhmin_frac,rs_mj,wind_ms", "20,10,0.9,0.4,15,2", "rhmax_frac", ""},
      {"tmax_c,tmin_c,tdew_f,rs_mj,wind_ms", "30,20,31.8,15,2", "tdew_f",
       "in January the mean dew point is 31.8 F (-0.1 C), 20.1 C below the mean minimum, and no month's mean dew "
       "point reaches 32 F (0 C); it looks like degrees C: name the column tdew_c"},
      {"tmax_c,tmin_c,tdew_f,rs_mj,wind_ms", "30,19.8,31.8,15,2", "tdew_f", ""},
      {"tmax_c,tmin_c,tdew_f,rs_mj,wind_ms", "30,25,33,15,2", "tdew_f", ""},  // a dry summer with a humid season
      {"tmax_c,tmin_c,tdew_c,rs_mj,wind_ms", "20,10,21,15,2", "tdew_c",
       "in January the mean dew point is 21.0 C, above the mean maximum 20.0 C; it looks like degrees F: name the "
       "column tdew_f"},
      {"tmax_c,tmin_c,tdew_c,rs_mj,wind_ms", "20,10,19,15,2", "tdew_c", ""},
  };
  Station st;
  st.latitude_deg = 40;
  st.elevation_m = 100;
  for (const Case& c : cases) {
    // Without the weather columns, the reference ET is given.
    const bool weather = std::string(c.header).find("rs_mj") != std::string::npos;
    std::string csv = std::string("date,") + c.header + (weather ? "\n" : ",etos_mm,etrs_mm\n");
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= kDays[m - 1]; ++d) {
        char date[40];
        std::snprintf(date, sizeof date, "2019-%02d-%02d,", m, d);
        csv += date + std::string(c.row) + (weather ? "\n" : ",3,4\n");
      }
    const CsvTable t = parse_csv(csv, "w.csv");
    const Columns cols = map_columns(t);
    const WeatherSeries s = read_weather(t, cols);
    std::string found;
    for (const Implausible& x : implausible_columns(s, cols, st))
      if (x.place.find(std::string(": ") + c.column) != std::string::npos) found += x.what + "; " + x.mend;
    EXPECT_EQ(found, c.found) << c.header << " " << c.row;
  }
}

}  // namespace
}  // namespace hgrvet::kit
