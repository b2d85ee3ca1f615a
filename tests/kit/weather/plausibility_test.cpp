// The year check of plausibility: a year of at least 330 days with an ETos
// whose total lies outside 400 to 3,000 mm is named, with the mend.
#include "kit/weather/plausibility.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kit/cli/failure.h"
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

}  // namespace
}  // namespace hgrvet::kit
