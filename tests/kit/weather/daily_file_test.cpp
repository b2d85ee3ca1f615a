// The daily weather input file written for hgrvet.
#include "kit/weather/daily_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdio>

#include "kit/weather/columns.h"
#include "kit/weather/csv.h"

namespace hgrvet::kit {
namespace {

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

// The daily file's remembered texts against a plain layout: every day of a
// common and a leap year, fields of every size the hundredths can have, and
// a day the reader never makes (a day of the year of 2e9), written whole.
std::string plain_field(std::int64_t h) {
  const std::uint64_t m = h < 0 ? 0u - static_cast<std::uint64_t>(h) : static_cast<std::uint64_t>(h);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s%llu.%02llu", h < 0 ? "-" : "", static_cast<unsigned long long>(m / 100),
                static_cast<unsigned long long>(m % 100));
  return buf;
}

TEST(DailyFileTest, RecordsMatchAPlainLayout) {
  WeatherSeries s;
  std::vector<DailyRecord> recs;
  const std::int64_t sizes[] = {0, 1, -1, 99, -100, 12345, -32767, 32768, -32768, 4000000000000LL,
                                INT64_MIN + 1, INT64_MAX};
  std::size_t k = 0;
  for (const int year : {2001, 2004}) {
    int doy = 0;
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= days_in_month(year, m); ++d) {
        WeatherDay w;
        w.date = Date{year, m, d};
        w.doy = ++doy;
        s.days.push_back(w);
        DailyRecord r;
        r.pcp = sizes[k++ % std::size(sizes)];
        r.tmx = sizes[k++ % std::size(sizes)];
        r.tmn = sizes[k++ % std::size(sizes)];
        r.tav = static_cast<std::int64_t>(doy) * 7 - 1300;
        recs.push_back(r);
      }
  }
  WeatherDay odd;
  odd.date = Date{2004, 12, 31};
  odd.doy = 2000000000;
  s.days.push_back(odd);
  recs.push_back(DailyRecord{INT64_MIN + 1, INT64_MIN + 1, INT64_MIN + 1, INT64_MIN + 1});
  WeatherDay odder = odd;
  odder.date = Date{-2000000000, -2000000000, 2000000000};
  odder.date.year = 2004;  // inside the years written; month and day the reader never gives
  odder.doy = -2000000000;
  s.days.push_back(odder);
  recs.push_back(DailyRecord{});
  Station st;
  st.name = "PLAIN";
  std::string want = "PLAIN\r\n000000\r\n0.0 2001 2004\r\n";
  for (std::size_t i = 0; i < s.days.size(); ++i) {
    const WeatherDay& d = s.days[i];
    const DailyRecord& r = recs[i];
    char buf[256];
    std::snprintf(buf, sizeof buf, "%d %d %d %d %s %s %s %s\r\n", d.date.year, d.date.month, d.date.day, d.doy,
                  plain_field(r.pcp).c_str(), plain_field(r.tmx).c_str(), plain_field(r.tmn).c_str(),
                  plain_field(r.tav).c_str());
    want += buf;
  }
  EXPECT_EQ(daily_file_text(st, s, recs, 2001, 2004), want);
}

}  // namespace
}  // namespace hgrvet::kit
