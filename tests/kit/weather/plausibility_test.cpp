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
      {1.0, 365, "w.csv:1:2: tmax_f: 2019: the ASCE ETos of the year comes to 365 mm, outside 400 to 3,000 mm; check "
                 "the units of the temperature, humidity, radiation and wind columns"},
      {1.1, 365, ""},  // 401.5 mm
      {8.3, 365, "w.csv:1:2: tmax_f: 2019: the ASCE ETos of the year comes to 3030 mm, outside 400 to 3,000 mm; check "
                 "the units of the temperature, humidity, radiation and wind columns"},
      {1.0, 329, ""},  // too few days to tell
      {1.0, 330, "w.csv:1:2: tmax_f: 2019: the ASCE ETos of the year comes to 365 mm, outside 400 to 3,000 mm; check "
                 "the units of the temperature, humidity, radiation and wind columns"},
  };
  for (const Case& c : cases) {
    std::vector<double> etos(365, -1.0);
    for (int i = 0; i < c.days; ++i) etos[static_cast<std::size_t>(i)] = c.mm_per_day;
    const std::vector<Implausible> found = implausible_years(s, cols, etos);
    EXPECT_EQ(found.empty() ? std::string() : found[0].line(), c.found) << c.mm_per_day << " " << c.days;
    EXPECT_LE(found.size(), 1u);
  }
  // Refused, or noted when accepted.
  const std::vector<Implausible> one = implausible_years(s, cols, std::vector<double>(365, 1.0));
  std::string notes;
  EXPECT_THROW(refuse_implausible(one, false, "tool", &notes), Failure);
  refuse_implausible(one, true, "tool", &notes);
  EXPECT_EQ(notes, "tool: note: " + one[0].line() + " (accepted)\n");
}

}  // namespace
}  // namespace hgrvet::kit
