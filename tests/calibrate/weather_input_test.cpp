// Reading the weather CSV: cells, unit-suffixed column names, and the checks
// of every row, each failure naming the file, line and column.
#include <gtest/gtest.h>

#include <string>

#include "calibrate/columns.h"
#include "calibrate/csv.h"
#include "calibrate/failure.h"
#include "calibrate/weather.h"

namespace hgrvet::calibrate {
namespace {

std::string failure_of(const std::string& text) {
  try {
    const CsvTable t = parse_csv(text, "w.csv");
    read_weather(t, map_columns(t));
  } catch (const Failure& f) {
    return f.what();
  }
  return "";
}

WeatherSeries series_of(const std::string& text) {
  const CsvTable t = parse_csv(text, "w.csv");
  return read_weather(t, map_columns(t));
}

TEST(CsvTest, CellsQuotesLineEndsAndComments) {
  const CsvTable t = parse_csv(
      "\xEF\xBB\xBF# exported 2024-01-02\r\n"
      "date, tmax_f ,\"tmin_f\",note\r\n"
      "\r\n"
      "2019-01-01,45.6, 23.1 ,\"dry, \"\"calm\"\"\"\r\n"
      "2019-01-02,40,20,",
      "w.csv");
  EXPECT_EQ(t.header_line, 2);
  EXPECT_EQ(t.header, (std::vector<std::string>{"date", "tmax_f", "tmin_f", "note"}));
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].line, 4);
  EXPECT_EQ(t.rows[0].cells, (std::vector<std::string>{"2019-01-01", "45.6", "23.1", "dry, \"calm\""}));
  EXPECT_EQ(t.rows[1].line, 5);
  EXPECT_EQ(t.rows[1].cells.back(), "");
}

TEST(CsvTest, MalformedFiles) {
  struct Case {
    const char* text;
    const char* message;
  } const cases[] = {
      {"", "w.csv: no header row (the file is empty)"},
      {"date,tmax_f,tmin_f\n", "w.csv: no daily rows after the header on line 1"},
      {"date,tmax_f,tmin_f\n2019-01-01,40\n", "w.csv, line 2: 2 cells, but the header on line 1 names 3 columns"},
      {"date,tmax_f,tmin_f\n2019-01-01,\"40,20\n", "w.csv, line 2, column 2: quoted cell not closed on its line"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_of(c.text), c.message) << c.text;
}

TEST(ColumnsTest, HeaderErrors) {
  struct Case {
    const char* header;
    const char* message;
  } const cases[] = {
      {"date,tmax_k,tmin_f", "w.csv, line 1, column 2 (tmax_k): unknown unit suffix \"_k\" (use tmax_f or tmax_c)"},
      {"date,tmax,tmin_f", "w.csv, line 1, column 2 (tmax): column name needs a unit suffix: tmax_f or tmax_c"},
      {"date,tmax_f,tmin_f,TMAX_C",
       "w.csv, line 1, column 4 (TMAX_C): the file already has column 2 (tmax_f) for the same quantity"},
      {"day,tmax_f,tmin_f", "w.csv, line 1: missing column date"},
      {"date,tmax_f,tavg_f", "w.csv, line 1: missing column tmin_f or tmin_c"},
      {"date,tmax_f,tmin_f,rhmax_pct,rs_mj,wind_ms",
       "w.csv, line 1: missing column rhmin_pct (relative humidity needs both daily extremes)"},
      {"date,tmax_f,tmin_f,etos_mm,rs_wm2,wind_ms",
       "w.csv, line 1: missing columns: ETrs needs a column etrs_mm or etrs_in, or the weather columns of the ASCE "
       "computation (humidity: tdew_f, tdew_c, ea_kpa, or rhmax_pct with rhmin_pct)"},
      {"date,tmax_f,tmin_f,tdew_f",
       "w.csv, line 1: missing columns: ETos needs a column etos_mm or etos_in, or the weather columns of the ASCE "
       "computation (solar radiation: rs_mj, rs_langley or rs_wm2; wind: wind_ms or wind_mph)"},
  };
  for (const Case& c : cases) {
    std::string row = "2019-01-01";
    for (const char* p = c.header; *p; ++p) row += *p == ',' ? ",1" : "";
    EXPECT_EQ(failure_of(std::string(c.header) + "\n" + row + "\n"), c.message) << c.header;
  }
}

TEST(WeatherTest, BadRows) {
  const std::string head = "date,tmax_f,tmin_f,precip_in,etos_mm,etrs_mm\n2019-12-30,40,20,0,1,1\n";
  struct Case {
    const char* row;
    const char* message;
  } const cases[] = {
      {"2019-12-31,4O.1,20,0,1,1", "w.csv, line 3, column 2 (tmax_f): \"4O.1\" is not a number"},
      {"2019-12-31,40,,0,1,1", "w.csv, line 3, column 3 (tmin_f): empty cell (every day needs a value)"},
      {"2019-12-31,nan,20,0,1,1", "w.csv, line 3, column 2 (tmax_f): \"nan\" is not a number"},
      {"2019-12-31,40,20,-0.1,1,1", "w.csv, line 3, column 4 (precip_in): -0.1 is outside 0..78.74 inches"},
      {"2019-12-31,20,40,0,1,1", "w.csv, line 3, column 2 (tmax_f): maximum temperature below the minimum in column 3"},
      {"2019-12-31,400,20,0,1,1", "w.csv, line 3, column 2 (tmax_f): 400 is outside -130..140 degrees F"},
      {"31/12/2019,40,20,0,1,1", "w.csv, line 3, column 1 (date): \"31/12/2019\" is not a date YYYY-MM-DD"},
      {"2019-02-29,40,20,0,1,1", "w.csv, line 3, column 1 (date): \"2019-02-29\" is not a date YYYY-MM-DD"},
      {"2019-12-30,40,20,0,1,1", "w.csv, line 3, column 1 (date): day 2019-12-30 is duplicated (also on line 2)"},
      {"2019-12-29,40,20,0,1,1",
       "w.csv, line 3, column 1 (date): day 2019-12-29 comes after 2019-12-30 (days must be in calendar order)"},
      {"2020-01-01,40,20,0,1,1",
       "w.csv, line 3, column 1 (date): missing day 2019-12-31: the day before 2020-01-01 is not in the file"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_of(head + c.row + "\n"), c.message) << c.row;
}

// hgrvet counts a 29 February in every year divisible by 4, 1900 included.
TEST(WeatherTest, CenturyYearNeedsTwentyNinthFebruary) {
  EXPECT_EQ(failure_of("date,tmax_f,tmin_f,etos_mm,etrs_mm\n1900-02-28,40,20,1,1\n1900-03-01,40,20,1,1\n"),
            "w.csv, line 3, column 1 (date): missing day 1900-02-29 (hgrvet gives every year divisible by 4 a 29 "
            "February): the day before 1900-03-01 is not in the file");
  const WeatherSeries s = series_of(
      "date,tmax_f,tmin_f,etos_mm,etrs_mm\n1900-02-28,40,20,1,1\n1900-02-29,40,20,1,1\n1900-03-01,40,20,1,1\n");
  EXPECT_EQ(s.days[2].doy, 61);
}

TEST(WeatherTest, UnitsAndDefaults) {
  const WeatherSeries s = series_of(
      "date,tmax_c,tmin_c,precip_mm,rhmax_pct,rhmin_pct,rs_langley,wind_mph\n"
      "2019-07-01,35,15,25.4,90,30,600,10\n");
  const WeatherDay& d = s.days[0];
  EXPECT_TRUE(s.weather);
  EXPECT_EQ(s.humidity_source, "rhmax_pct and rhmin_pct");
  EXPECT_DOUBLE_EQ(d.tmax_f, 95.0);
  EXPECT_DOUBLE_EQ(d.tmin_f, 59.0);
  EXPECT_DOUBLE_EQ(d.tavg_f, 77.0);  // mean of max and min when there is no tavg column
  EXPECT_DOUBLE_EQ(d.precip_mm, 25.4);
  EXPECT_NEAR(d.rs_mj, 25.1208, 1e-12);  // 600 langleys
  EXPECT_NEAR(d.uz_ms, 4.4704, 1e-12);
  EXPECT_EQ(d.doy, 182);

  const WeatherSeries g = series_of(
      "date,tmax_f,tmin_f,tavg_f,etos_in,etrs_mm,tdew_c\n"
      "2020-03-01,70,40,52,0.2,7.5,3\n");
  EXPECT_FALSE(g.weather);  // both references given: no weather columns needed
  EXPECT_DOUBLE_EQ(g.days[0].tavg_f, 52.0);
  EXPECT_NEAR(g.days[0].given_mm[0], 5.08, 1e-12);
  EXPECT_DOUBLE_EQ(g.days[0].given_mm[1], 7.5);
  EXPECT_EQ(g.days[0].doy, 61);
}

// Several humidity columns: ea first, then the dew point, then humidity.
TEST(WeatherTest, HumidityColumnChoice) {
  EXPECT_EQ(series_of("date,tmax_c,tmin_c,rhmax_pct,rhmin_pct,tdew_f,ea_kpa,rs_mj,wind_ms\n"
                      "2019-07-01,30,15,90,30,50,1.3,25,2\n")
                .humidity_source,
            "ea_kpa");
  EXPECT_EQ(series_of("date,tmax_c,tmin_c,rhmax_pct,rhmin_pct,tdew_f,rs_mj,wind_ms\n"
                      "2019-07-01,30,15,90,30,50,25,2\n")
                .humidity_source,
            "tdew_f");
}

}  // namespace
}  // namespace hgrvet::calibrate
