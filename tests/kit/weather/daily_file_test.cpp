// The daily weather input file written for hgrvet.
#include "kit/weather/daily_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "kit/weather/columns.h"
#include "kit/weather/csv.h"

namespace hgrvet::kit {
namespace {

TEST(DailyFileTest, LatitudeRecordKeepsEachFieldInItsColumns) {
  struct Case {
    int lat[3];
    const char* text;
  } const cases[] = {
      {{40, 35, 12}, "403512"}, {{40, 5, 0}, "400500"}, {{-5, 30, 0}, "-53000"}, {{0, 0, 9}, "000009"}};
  for (const Case& c : cases) EXPECT_EQ(latitude_record(c.lat), c.text);
}

WeatherSeries series(const std::string& rows) {
  const CsvTable t = parse_csv("date,tmax_c,tmin_f,precip_mm,etos_mm,etrs_mm\n" + rows, "w.csv");
  return read_weather(t, map_columns(t));
}

TEST(DailyFileTest, RecordTexts) {
  const WeatherSeries s = series("2019-07-01,35.555,-0.004,12.7,1,1\n");
  const DailyRecord r = daily_record(s.days[0]);
  EXPECT_EQ(field_text(r.pcp), "0.50");
  EXPECT_EQ(field_text(r.tmx), "96.00");  // 35.555 C is 95.999 F
  EXPECT_EQ(field_text(r.tmn), "0.00");   // not -0.00
  EXPECT_EQ(field_text(r.tav), "48.00");
  EXPECT_EQ(r.TMX, 96.0f);
  EXPECT_EQ(r.PCP, 0.5f);
}

TEST(DailyFileTest, WholeYearsOnly) {
  // The end of 2019, the whole of 2020 (a leap year), the first day of 2021.
  std::string rows = "2019-12-30,10,40,0,1,1\n2019-12-31,10,40,0,1,1\n";
  const int mdays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= mdays[m - 1]; ++d) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "2020-%02d-%02d,10,40,0.254,1,1\n", m, d);
      rows += buf;
    }
  rows += "2021-01-01,12,41,0,1,1\n";
  const WeatherSeries s = series(rows);
  int first = 0, last = 0;
  ASSERT_TRUE(whole_years(s, &first, &last));
  EXPECT_EQ(first, 2020);
  EXPECT_EQ(last, 2020);
  std::vector<DailyRecord> recs;
  for (const WeatherDay& d : s.days) recs.push_back(daily_record(d));
  Station st;
  st.name = "NORTH VALLEY (SAMPLE)";
  st.lat[0] = 40, st.lat[1] = 35, st.lat[2] = 12;
  st.elevation_ft = 1500;
  const std::string text = daily_file_text(st, s, recs, first, last);
  const std::string head =
      "NORTH VALLEY (SAMPLE)\r\n403512\r\n1500.0 2020 2020\r\n2020 1 1 1 0.01 50.00 40.00 45.00\r\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  const std::string tail = "2020 12 31 366 0.01 50.00 40.00 45.00\r\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 366);

  const WeatherSeries part = series("2019-12-30,10,40,0,1,1\n2019-12-31,10,40,0,1,1\n2020-01-01,10,40,0,1,1\n");
  EXPECT_FALSE(whole_years(part, &first, &last));
}

}  // namespace
}  // namespace hgrvet::kit
