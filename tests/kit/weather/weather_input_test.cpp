// Reading the weather CSV: cells, unit-suffixed column names, and the checks
// of every row, each failure naming the file, line and column.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/weather/columns.h"
#include "kit/weather/csv.h"
#include "kit/weather/faults.h"
#include "kit/base/failure.h"
#include "kit/weather/weather.h"

namespace hgrvet::kit {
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

// A row's cells as texts, to compare with the cells expected.
std::vector<std::string> cells_of(const CsvTable& t, const CsvRow& row) {
  const std::span<const std::string_view> cells = t.held_cells(row);
  return {cells.begin(), cells.end()};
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
  EXPECT_EQ(cells_of(t, t.rows[0]), (std::vector<std::string>{"2019-01-01", "45.6", "23.1", "dry, \"calm\""}));
  EXPECT_EQ(t.rows[1].line, 5);
  EXPECT_EQ(t.held_cells(t.rows[1]).back(), "");
}

TEST(CsvTest, MalformedFiles) {
  struct Case {
    const char* text;
    const char* message;
  } const cases[] = {
      {"", "w.csv: no header row (the file is empty): write the header row and the daily rows into it"},
      {"date,tmax_f,tmin_f\n", "w.csv: no daily rows after the header on line 1: add the rows of the days to the file"},
      {"date,tmax_f,tmin_f\n2019-01-01,40\n", "w.csv:2: 2 cells, but the header on line 1 names 3 columns: correct the row in the file to one cell per column"},
      {"date,tmax_f,tmin_f\n2019-01-01,\"40,20\n", "w.csv:2:2: quoted cell not closed on its line: add the closing quotation mark in the file"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_of(c.text), c.message) << c.text;
}

TEST(ColumnsTest, HeaderErrors) {
  struct Case {
    const char* header;
    const char* message;
  } const cases[] = {
      {"date,tmax_k,tmin_f", "w.csv:1:2: tmax_k: unknown unit suffix \"_k\" (use tmax_f or tmax_c)"},
      {"date,tmax,tmin_f", "w.csv:1:2: tmax: column name needs a unit suffix: tmax_f or tmax_c"},
      {"date,tmax_f,tmin_f,TMAX_C",
       "w.csv:1:4: TMAX_C: the file already has column 2 (tmax_f) for the same quantity: remove one of the two "
       "columns from the file, or pass this one over with --column ignore=TMAX_C"},
      {"day,tmax_f,tmin_f", "w.csv:1: missing column date (or year, month and day)"},
      {"date,tmax_f,tavg_f", "w.csv:1: missing column tmin_f or tmin_c"},
      {"date,tmax_f,tmin_f,rhmax_pct,rs_mj,wind_ms",
       "w.csv:1: missing column rhmin_pct or rhmin_frac (relative humidity needs both daily extremes; else give the "
       "humidity as ea_kpa, tdew_c or tdew_f)"},
      {"date,tmax_f,tmin_f,etos_mm,rs_wm2,wind_ms",
       "w.csv:1: missing columns: ETrs needs a column etrs_mm or etrs_in, or the weather columns of the ASCE "
       "computation (humidity: tdew_f, tdew_c, ea_kpa, or rhmax_pct with rhmin_pct)"},
      {"date,tmax_f,tmin_f,tdew_f",
       "w.csv:1: missing columns: ETos needs a column etos_mm or etos_in, or the weather columns of the ASCE "
       "computation (solar radiation: rs_mj, rs_langley or rs_wm2; wind: wind_ms, wind_mph or wind_kmday)"},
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
      {"2019-12-31,4O.1,20,0,1,1", "w.csv:3:2: tmax_f: \"4O.1\" is not a number"},
      {"2019-12-31,inf,20,0,1,1",
       "w.csv:3:2: tmax_f: \"inf\" is not a number; if it stands for no value, add it to --missing"},
      {"2019-12-31,40,20,-0.1,1,1",
       "w.csv:3:4: precip_in: -0.1 is outside 0..78.74 inches; check the column's unit, or add the value to --missing "
       "if it stands for no value"},
      {"2019-12-31,400,20,0,1,1",
       "w.csv:3:2: tmax_f: 400 is outside -130..140 degrees F; it looks like tenths of a degree: divide the column's "
       "values by 10"},
      {"31/12/2019,40,20,0,1,1",
       "w.csv:3:1: date: \"31/12/2019\" is not a date YYYY-MM-DD; try --date-format %d/%m/%Y"},
      {"12/31/2019,40,20,0,1,1",
       "w.csv:3:1: date: \"12/31/2019\" is not a date YYYY-MM-DD; try --date-format %m/%d/%Y"},
      {"2019-02-29,40,20,0,1,1", "w.csv:3:1: date: \"2019-02-29\" is not a date YYYY-MM-DD"},
      {"2019-12-30,40,20,0,1,1", "w.csv:3:1: date: day 2019-12-30 is duplicated (also on line 2); remove one of the two rows for 2019-12-30 "
       "from the CSV file"},
      {"2019-12-29,40,20,0,1,1",
       "w.csv:3:1: date: day 2019-12-29 comes after 2019-12-30 (days must be in calendar order); sort the rows of "
       "the CSV file by date"},
      {"2019-12-31,40,n.a.,0,1,1",
       "w.csv:3:3: tmin_f: \"n.a.\" is not a number; if it stands for no value, add it to --missing"},
      {"2019-12-31,4\x01\"x,20,0,1,1", "w.csv:3:2: tmax_f: \"4\\x01\\\"x\" is not a number"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_of(head + c.row + "\n"), c.message) << c.row;
}

// hgrvet counts a 29 February in every year divisible by 4, 1900 included:
// 1 March 1900 is day 61 whether 29 February is in the file or not.
TEST(WeatherTest, CenturyYearHasTwentyNinthFebruary) {
  EXPECT_EQ(series_of("date,tmax_f,tmin_f,etos_mm,etrs_mm\n1900-02-28,40,20,1,1\n1900-03-01,40,20,1,1\n").days[1].doy,
            61);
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

// Every unit form of the column table, read from a cell, in the reader's
// working units; each factor is worked out here from the unit's definition.
TEST(WeatherTest, UnitFormsInWorkingUnits) {
  const double metres_per_mile = 1609.344;  // international mile
  const double joules_per_calorie = 4.1868; // the international calorie a langley is counted in
  struct Case {
    const char* column;
    const char* cell;
    double want;  // working unit: C, mm, %, MJ/m2/day, m/s
  } const cases[] = {
      {"tmax_0.1c", "-35", -3.5},
      {"tmax_0.01c", "1234", 12.34},
      {"tmax_f", "212", 100.0},
      {"precip_0.1mm", "58", 5.8},
      {"precip_in", "2", 50.8},
      {"precip_mm", "3.5", 3.5},
      {"rhmax_frac", "0.929", 92.9},
      {"rhmin_pct", "47", 47.0},
      {"rhmean_frac", "0.5", 50.0},
      {"rs_jcm2", "253", 253 * 1e4 / 1e6},                            // J/cm2 to J/m2 to MJ/m2
      {"rs_wm2", "63.1", 63.1 * 86400 / 1e6},                          // a day's mean W/m2 over 86400 s
      {"rs_langley", "600", 600 * joules_per_calorie * 1e4 / 1e6},     // cal/cm2
      {"rs_mj", "25", 25.0},
      {"wind_0.1ms", "26", 2.6},
      {"wind_mph", "10", 10 * metres_per_mile / 3600},
      {"wind_kmh", "36", 36 * 1000.0 / 3600},
      {"wind_knots", "10", 10 * 1852.0 / 3600},                       // a nautical mile is 1852 m
      {"wind_kmday", "203.1", 203.1 * 1000 / 86400},
      {"wind_miday", "100", 100 * metres_per_mile / 86400},
      {"etos_0.1mm", "12", 1.2},
      {"etrs_in", "0.2", 5.08},
  };
  for (const Case& c : cases) {
    const CsvTable t = parse_csv(std::string("date,") + c.column + "\n2019-07-01," + c.cell + "\n", "w.csv");
    const Columns cols = map_columns(t);
    int found = 0;
    for (const ColumnUse& use : cols.of)
      if (use.present() && use.index == 1) {
        ++found;
        EXPECT_NEAR(use.convert(std::stod(c.cell)), c.want, 1e-12) << c.column;
        EXPECT_STRNE(use.unit_label(), "") << c.column;
      }
    EXPECT_EQ(found, 1) << c.column;
  }
  // The reader applies the same factors: a KNMI-style row of tenths.
  const WeatherSeries k = series_of(
      "date,tmax_0.1c,tmin_0.1c,precip_0.1mm,rhmax_pct,rhmin_pct,rs_jcm2,wind_0.1ms\n"
      "1980-01-01,23,-8,58,100,85,253,26\n");
  EXPECT_NEAR(k.days[0].tmax_c, 2.3, 1e-12);
  EXPECT_NEAR(k.days[0].tmin_c, -0.8, 1e-12);
  EXPECT_NEAR(k.days[0].tmax_f, 2.3 * 1.8 + 32, 1e-12);
  EXPECT_NEAR(k.days[0].precip_mm, 5.8, 1e-12);
  EXPECT_NEAR(k.days[0].rs_mj, 2.53, 1e-12);
  EXPECT_NEAR(k.days[0].uz_ms, 2.6, 1e-12);
}

// The mean relative humidity alone gives ea as FAO-56 eq. 19 does: RHmean/100
// times the mean of the saturation pressures at tmax and tmin (eq. 11 of
// FAO-56 for e°).
TEST(WeatherTest, MeanRelativeHumidityAlone) {
  const WeatherSeries s = series_of(
      "date,tmax_c,tmin_c,rhmean_pct,rs_mj,wind_ms\n"
      "2000-01-01,0.5,-5.8,80,3,1\n");
  const auto e0 = [](double t) { return 0.6108 * std::exp(17.27 * t / (t + 237.3)); };
  EXPECT_NEAR(s.days[0].ea_kpa, 0.80 * (e0(0.5) + e0(-5.8)) / 2, 1e-12);
  EXPECT_NE(s.humidity_source.find("FAO-56 eq. 19"), std::string::npos) << s.humidity_source;
  // With both extremes the extremes are used.
  const WeatherSeries x = series_of(
      "date,tmax_c,tmin_c,rhmax_pct,rhmin_pct,rhmean_pct,rs_mj,wind_ms\n"
      "2000-01-01,10,0,90,40,70,3,1\n");
  EXPECT_EQ(x.humidity_source, "rhmax_pct and rhmin_pct");
  EXPECT_NEAR(x.days[0].ea_kpa, (e0(0) * 0.90 + e0(10) * 0.40) / 2, 1e-12);
}

// One field of the file may feed two quantities (--column given twice for it).
TEST(ColumnsTest, OneColumnTwoQuantities) {
  const CsvTable t = parse_csv("date,tx,tn,t\n2019-07-01,30,20,24\n", "w.csv");
  const Columns cols = map_columns(t, {{"tmax_c", "tx"}, {"tmin_c", "tn"}, {"tavg_c", "t"}, {"tdew_c", "t"}});
  EXPECT_EQ(cols[Quantity::Tavg].index, 3);
  EXPECT_EQ(cols[Quantity::Tdew].index, 3);
  EXPECT_EQ(cols[Quantity::Tmax].index, 1);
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

// Empty cells and the missing-value texts mark a value missing; other texts
// still fail. Gaps in the dates are allowed, order and duplicates are not.
TEST(WeatherTest, MissingValuesAndGaps) {
  const WeatherSeries s = series_of(
      "date,tmax_f,tmin_f,tavg_f,precip_in,tdew_f,rs_mj,wind_ms\n"
      "2019-07-01,90,60,75,0,50,25,2\n"
      "2019-07-02,,60,75,NA,50,25,2\n"
      "2019-07-05,90,NaN,75,0,M,25,2\n"
      "2019-07-06,90,60,-9999,0,50,25,\n");
  ASSERT_EQ(s.days.size(), 4u);
  EXPECT_EQ(s.days[0].missing, 0u);
  EXPECT_TRUE(s.days[1].lacks(Quantity::Tmax));
  EXPECT_TRUE(s.days[1].lacks(Quantity::Precip));
  EXPECT_FALSE(s.days[1].lacks(Quantity::Tmin));
  EXPECT_EQ(lacking_for_fit(s, s.days[1]), Quantity::Tmax);
  EXPECT_EQ(lacking_for_fit(s, s.days[2]), Quantity::Tmin);
  EXPECT_TRUE(s.days[2].lacks(Quantity::Tdew));
  EXPECT_EQ(lacking_for_fit(s, s.days[3]), Quantity::Tavg);
  EXPECT_TRUE(s.days[3].lacks(Quantity::Wind));
  EXPECT_EQ(s.days[2].doy, 186);  // after the gap of 3 and 4 July
  // Precipitation is not needed for the fit, only for hgrvet's daily file.
  const WeatherSeries p = series_of("date,tmax_f,tmin_f,precip_in,etos_mm,etrs_mm\n2019-07-01,90,60,NA,5,7\n");
  EXPECT_EQ(lacking_for_fit(p, p.days[0]), Quantity::kCount);
  EXPECT_EQ(lacking_for_daily_file(p, p.days[0]), Quantity::Precip);

  // --missing replaces the default texts.
  WeatherOptions o;
  o.missing = {"---"};
  const CsvTable t = parse_csv("date,tmax_f,tmin_f,etos_mm,etrs_mm\n2019-07-01,---,60,5,7\n2019-07-02,NA,60,5,7\n", "w.csv");
  try {
    read_weather(t, map_columns(t), o);
    ADD_FAILURE() << "NA accepted although --missing does not name it";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "w.csv:3:2: tmax_f: \"NA\" is not a number; if it stands for no value, add it to --missing");
  }
}

// The date forms of --date-format, each with hgrvet's calendar.
TEST(WeatherTest, DateFormats) {
  struct Case {
    const char* format;
    const char* cell;
    Date date;  // {0,0,0}: refused
  } const cases[] = {
      {"%m/%d/%Y", "1/1/2019", {2019, 1, 1}},     {"%m/%d/%Y", "12/31/2019", {2019, 12, 31}},
      {"%m/%d/%Y", "02/29/2019", {0, 0, 0}},      {"%m/%d/%Y", "2019-01-01", {0, 0, 0}},
      {"%d.%m.%Y", "31.12.2019", {2019, 12, 31}}, {"%d.%m.%Y", "5.3.2020", {2020, 3, 5}},
      {"%Y%m%d", "20200229", {2020, 2, 29}},      {"%Y%m%d", "2020229", {0, 0, 0}},
      {"%Y-%j", "2020-60", {2020, 2, 29}},        {"%Y-%j", "1900-366", {1900, 12, 31}},
      {"%Y-%j", "2019-366", {0, 0, 0}},           {"%Y-%m-%d", "2019-1-01", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    WeatherOptions o;
    o.date_format = c.format;
    const CsvTable t = parse_csv(std::string("date,tmax_f,tmin_f,etos_mm,etrs_mm\n") + c.cell + ",90,60,5,7\n", "w.csv");
    try {
      const WeatherSeries s = read_weather(t, map_columns(t), o);
      EXPECT_EQ(s.days[0].date, c.date) << c.format << " " << c.cell;
    } catch (const Failure& f) {
      EXPECT_EQ(c.date.year, 0) << c.format << " " << c.cell << ": " << f.what();
    }
  }
}

// A date in three columns, as a network exports it (YEAR, MONTH, DAY, in any
// case and place): whole numbers making a day that exists; a fault names the
// year's column. A date column, when there is one, is the date. --column
// ignore=HEADER passes over a column that would be taken for a quantity.
TEST(WeatherTest, DateInThreeColumns) {
  const std::string head = "YEAR,Month,day,MX,tmin_f,ETRS\n";
  struct Case {
    const char* row;
    Date date;  // {0,0,0}: refused
  } const cases[] = {
      {"2015,01,01", {2015, 1, 1}}, {"2015,1,9", {2015, 1, 9}},     {"2016,2,29", {2016, 2, 29}},
      {"2015,2,29", {0, 0, 0}},     {"2015,13,1", {0, 0, 0}},       {"15,1,1", {0, 0, 0}},
      {"2015,1,1.5", {0, 0, 0}},    {"2015,,1", {0, 0, 0}},         {"2015,001,1", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const CsvTable t = parse_csv(head + c.row + ",90,60,0.2\n", "w.csv");
    const Columns cols = map_columns(t, {{"tmax_f", "MX"}, {"ignore", "ETRS"}});
    WeatherOptions o;
    o.references = false;
    try {
      const WeatherSeries ws = read_weather(t, cols, o);
      EXPECT_EQ(ws.days[0].date, c.date) << c.row;
    } catch (const Failure& f) {
      EXPECT_EQ(c.date.year, 0) << c.row << ": " << f.what();
      EXPECT_EQ(std::string(f.what()).rfind("w.csv:2:1: YEAR: ", 0), 0u) << f.what();
    }
  }
  // ETRS alone, without its unit, is refused; passed over with ignore.
  const CsvTable t = parse_csv(head + "2015,1,1,90,60,0.2\n", "w.csv");
  EXPECT_THROW(map_columns(t, {{"tmax_f", "MX"}}), Failure);
  const Columns cols = map_columns(t, {{"tmax_f", "MX"}, {"ignore", "ETRS"}});
  EXPECT_TRUE(cols.date_in_parts());
  EXPECT_FALSE(cols.has(Quantity::Etrs));
  EXPECT_EQ(cols.date_column().name, "YEAR");
  // A header with a letter outside ASCII, named by --column in UTF-8: found in
  // a file saved as UTF-8 everywhere, and in one saved in code page 1252 on
  // Windows (where such a cell is the ANSI code page's; 1252 on the machines
  // that run the suite); on POSIX a header is its bytes.
  const std::vector<ColumnAlias> accented = {{"tmax_c", "Temp\xC3\xA9rature max"}};
  const CsvTable utf8 = parse_csv("date,Temp\xC3\xA9rature max,tmin_c\n2019-05-06,30,10\n", "w.csv");
  EXPECT_TRUE(map_columns(utf8, accented).has(Quantity::Tmax));
  const CsvTable ansi = parse_csv("date,Temp\xE9rature max,tmin_c\n2019-05-06,30,10\n", "w.csv");
#ifdef _WIN32
  EXPECT_TRUE(map_columns(ansi, accented).has(Quantity::Tmax));
#else
  EXPECT_THROW(map_columns(ansi, accented), Failure);
#endif
  // With a date column as well, that column is the date.
  const CsvTable both = parse_csv("date,year,month,day,tmax_f,tmin_f\n2019-05-06,2015,1,1,90,60\n", "w.csv");
  WeatherOptions o;
  o.references = false;
  EXPECT_EQ(read_weather(both, map_columns(both), o).days[0].date, (Date{2019, 5, 6}));
}

// Every text that stands for no value is counted as the file spells it, in
// the order first met: only cells of the columns read count (the note
// column's empty cell does not), and a cell that is not a placeholder is a
// value (-99.5 is a temperature).
TEST(WeatherTest, PlaceholdersAreCounted) {
  const WeatherSeries s = series_of(
      "date,tmax_f,tmin_f,precip_in,etos_mm,etrs_mm,note\n"
      "2019-01-01,NA,20,,1,1,\n"
      "2019-01-02,40,-9999,,1,1,x\n"
      "2019-01-03,na,20,M,1,1,\n"
      "2019-01-04,40,-99.5,0,1,1,\n");
  ASSERT_EQ(s.missing_counts.size(), 5u);
  EXPECT_EQ(missing_counts_text(s.missing_counts), "1 \"NA\", 2 empty cells, 1 \"-9999\", 1 \"na\", 1 \"M\"");
  EXPECT_FALSE(s.days[3].lacks(Quantity::Tmin));
  EXPECT_TRUE(missing_counts_text({}).empty());
}

// Decimal commas, as European spreadsheets save numbers: taken when the
// delimiter is a semicolon and no number of the file holds a period (a date
// may: 5.3.2020), or when asked for (--decimal-comma, with quoted cells in a
// comma file); a semicolon file with a period somewhere keeps the point.
TEST(WeatherTest, DecimalCommas) {
  WeatherOptions o;
  o.references = false;
  o.date_format = "%d.%m.%Y";
  const CsvTable eu = parse_csv("date;tmax_c;tmin_c\n5.3.2020;34,6;-2,5\n6.3.2020;30;10\n", "w.csv");
  const WeatherSeries a = read_weather(eu, map_columns(eu), o);
  EXPECT_TRUE(a.decimal_comma);
  EXPECT_DOUBLE_EQ(a.days[0].tmax_c, 34.6);
  EXPECT_DOUBLE_EQ(a.days[0].tmin_c, -2.5);
  // One period among the numbers: the commas are no decimal commas.
  const CsvTable mixed = parse_csv("date;tmax_c;tmin_c\n5.3.2020;34,6;-2.5\n", "w.csv");
  try {
    read_weather(mixed, map_columns(mixed), o);
    ADD_FAILURE() << "34,6 read beside a decimal point";
  } catch (const Failure& f) {
    EXPECT_EQ(std::string(f.what()).rfind("w.csv:2:2: tmax_c: \"34,6\" is not a number", 0), 0u) << f.what();
  }
  o.decimal_comma = true;
  o.date_format = "%Y-%m-%d";
  const CsvTable quoted = parse_csv("date,tmax_f,tmin_f\n2019-07-01,\"90,5\",\"60,25\"\n", "w.csv");
  const WeatherSeries b = read_weather(quoted, map_columns(quoted), o);
  EXPECT_DOUBLE_EQ(b.days[0].tmax_f, 90.5);
  EXPECT_DOUBLE_EQ(b.days[0].tmin_f, 60.25);
}

// A row whose cells are all empty is a blank line, as a spreadsheet writes
// the empty rows under its table (",,,,", ";;;;", tabs, more or fewer cells
// than the header names, CR LF), before the header, between days and at the
// end; line numbers still count it, and a row with one value stays a row.
TEST(CsvTest, RowsOfEmptyCellsAreBlankLines) {
  struct Case {
    const char* text;
    std::vector<int> lines;  // the rows' lines
  } const cases[] = {
      {"date,tmax_f,tmin_f\n2019-01-01,40,20\n,,\n,,,,,,,\n", {2}},
      {"date;tmax_f;tmin_f\r\n2019-01-01;40;20\r\n;;\r\n;;;;\r\n", {2}},
      {";;;;\r\n,,\r\ndate;tmax_f;tmin_f\r\n2019-01-01;40;20\r\n", {4}},
      {"date\ttmax_f\ttmin_f\n\t\t\n2019-01-01\t40\t20\n\t\n", {3}},
      {"date,tmax_f,tmin_f\n2019-01-01,40,20\n, ,\"\"\n2019-01-02,41,21\n,\n", {2, 4}},
  };
  for (const Case& c : cases) {
    const CsvTable t = parse_csv(c.text, "w.csv");
    std::vector<int> lines;
    for (const CsvRow& r : t.rows) lines.push_back(r.line);
    EXPECT_EQ(lines, c.lines) << c.text;
    EXPECT_EQ(t.header, (std::vector<std::string>{"date", "tmax_f", "tmin_f"})) << c.text;
    EXPECT_EQ(cells_of(t, t.rows[0]), (std::vector<std::string>{"2019-01-01", "40", "20"})) << c.text;
  }
  // One value in a row of empty cells keeps it a row, for the reader to refuse.
  const CsvTable one = parse_csv("date,tmax_f,tmin_f\n2019-01-01,40,20\n,,\n,,20\n", "w.csv");
  ASSERT_EQ(one.rows.size(), 2u);
  EXPECT_EQ(one.rows[1].line, 4);
  EXPECT_EQ(cells_of(one, one.rows[1]), (std::vector<std::string>{"", "", "20"}));
  EXPECT_EQ(failure_of("date,tmax_f,tmin_f\n,,,,\n"),
            "w.csv: no daily rows after the header on line 1: add the rows of the days to the file");
}

// The delimiter is the one the header holds most; a tab-separated file keeps
// blank cells apart.
TEST(CsvTest, DelimiterFromTheHeader) {
  const CsvTable semi = parse_csv("date;tmax_f;tmin_f;note\n2019-01-01;40;20;\"a;b, c\"\n", "w.csv");
  EXPECT_EQ(semi.delimiter, ';');
  EXPECT_EQ(cells_of(semi, semi.rows[0]), (std::vector<std::string>{"2019-01-01", "40", "20", "a;b, c"}));
  const CsvTable tab = parse_csv("date\ttmax_f\ttmin_f\n2019-01-01\t\t20\n", "w.csv");
  EXPECT_EQ(tab.delimiter, '\t');
  EXPECT_EQ(cells_of(tab, tab.rows[0]), (std::vector<std::string>{"2019-01-01", "", "20"}));
  const CsvTable comma = parse_csv("date,station;name,tmax_f,tmin_f\n2019-01-01,A;B,40,20\n", "w.csv");
  EXPECT_EQ(comma.delimiter, ',');
  EXPECT_EQ(comma.held_cells(comma.rows[0]).size(), 4u);
}

// --column maps a header of another name; its name must be one of the tool's
// and its header must be in the file.
TEST(ColumnsTest, Aliases) {
  const CsvTable t = parse_csv("Day,Max Temp (F),tmin_f,ETo,etrs_mm\n2019-01-01,40,20,1,2\n", "w.csv");
  const Columns c = map_columns(t, {{"date", "day"}, {"tmax_f", "max temp (f)"}, {"etos_mm", "ETo"}});
  EXPECT_EQ(c[Quantity::Date].index, 0);
  EXPECT_EQ(c[Quantity::Tmax].index, 1);
  EXPECT_EQ(c[Quantity::Tmax].name, "Max Temp (F)");
  EXPECT_EQ(c[Quantity::Etos].index, 3);
  auto failure = [&](const std::vector<ColumnAlias>& a) {
    try {
      map_columns(t, a);
    } catch (const Failure& f) {
      EXPECT_EQ(f.status, kUsage);
      return std::string(f.what());
    }
    return std::string();
  };
  EXPECT_EQ(failure({{"tmax_k", "Max Temp (F)"}}),
            "--column tmax_k=Max Temp (F): \"tmax_k\" is not a column name of this tool (see --help)");
  EXPECT_EQ(failure({{"tmax_f", "Tmax"}}), "w.csv:1: no column \"Tmax\" for --column tmax_f=Tmax: give the header as the "
                                                "file's header row spells it");
}

// Messages quote a cell with its control bytes escaped and cut after 40
// characters; a line over 1 MiB is refused naming it.
TEST(CsvTest, MessagesStayOneShortLine) {
  EXPECT_EQ(quote_text(std::string("a\0b\tc\n\x7f\"\\", 9)), "\"a\\x00b\\tc\\n\\x7F\\\"\\\\\"");
  EXPECT_EQ(quote_text(std::string(40, 'x')), "\"" + std::string(40, 'x') + "\"");
  EXPECT_EQ(quote_text(std::string(41, 'x')), "\"" + std::string(40, 'x') + "\u2026\"");
  EXPECT_EQ(quote_text(std::string(39, 'x') + "\u00e9"), "\"" + std::string(39, 'x') + "\u2026\"");  // é not split
  const std::string big(3u << 20, '9');
  EXPECT_EQ(failure_of("date,tmax_f,tmin_f,etos_mm,etrs_mm\n2019-01-01," + big + ",20,1,1\n"),
            "w.csv:2: line longer than 1 MiB (1048576 bytes); this is not a weather file: correct the name");
  const std::string wide(1000, '7');
  const std::string msg = failure_of("date,tmax_f,tmin_f,etos_mm,etrs_mm\n2019-01-01,x" + wide + ",20,1,1\n");
  EXPECT_EQ(msg, "w.csv:2:2: tmax_f: \"x" + std::string(39, '7') + "\u2026\" is not a number");
}


namespace by_value {

// A file of the weather columns, each row a day of July 2019 with ordinary
// values, in which `column` (renamed `name`) holds `cells` on successive days.
struct Planted {
  std::string column, name;
  std::vector<std::string> cells;
};
std::string planted_csv(const Planted& p) {
  std::vector<std::pair<std::string, std::string>> cols = {{"tmax_f", "80"}, {"tmin_f", "50"}, {"tdew_f", "40"},
                                                           {"rs_mj", "20"},  {"wind_ms", "3"}, {"precip_in", "0"}};
  if (p.name == "rhmax_pct") cols.push_back({"rhmin_pct", "30"});
  std::string csv = "date";
  for (auto& [name, v] : cols) csv += "," + (name == p.column ? p.name : name);
  csv += "\n";
  for (std::size_t i = 0; i < p.cells.size(); ++i) {
    csv += "2019-07-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
    for (auto& [name, v] : cols) csv += "," + (name == p.column ? p.cells[i] : v);
    csv += "\n";
  }
  return csv;
}

// A numeric cell equal in value to a number of the --missing list is missing
// however it is written, and counted as the file spells it; a text that is
// not a number is matched without regard to case.
TEST(WeatherTest, PlaceholdersByValue) {
  struct Case {
    const char* missing;  // nullptr: the default list
    const char* cell;     // in the tmin_f column
    bool is_missing;
  } const cases[] = {
      {nullptr, "-99", true},       {nullptr, "-99.0", true},    {nullptr, "-99.00", true},
      {nullptr, "-9.9e1", true},    {nullptr, "-9.9E+1", true},  {nullptr, "-999.00", true},
      {nullptr, "-9999.0", true},   {nullptr, "-99.90", true},   {nullptr, "-9999.90", true},
      {nullptr, "-0999", true},     {nullptr, "999.0", true},    {nullptr, "null", true},
      {nullptr, "NULL", true},      {nullptr, "-99.5", false},   {nullptr, "-98.99", false},
      {nullptr, "-99.01", false},   {"NA,-99", "-99.000", true}, {"NA,-99", "-9.9e1", true},
      {"NA,-99", "-99.9", false},   {"NA,-99.0", "-99", true},   {"n/a,-999.9", "-999.900", true},
      {"n/a,-999.9", "N/A", true},  {"N/A", "-99", false},
  };
  for (const Case& c : cases) {
    WeatherOptions o;
    o.references = false;
    if (c.missing != nullptr) o.missing = split_list(c.missing);
    const CsvTable t = parse_csv(std::string("date,tmax_f,tmin_f\n2019-07-01,80,50\n2019-07-02,80,") + c.cell + "\n",
                                 "w.csv");
    Faults faults;
    const WeatherSeries s = read_weather(t, map_columns(t), o, &faults);
    ASSERT_TRUE(faults.empty()) << c.cell << ": " << faults.lines()[0];
    ASSERT_EQ(s.days.size(), 2u);
    EXPECT_EQ(s.days[1].lacks(Quantity::Tmin), c.is_missing) << c.cell;
    EXPECT_EQ(missing_counts_text(s.missing_counts), c.is_missing ? "1 " + quote_text(c.cell) : "") << c.cell;
  }
  // With a decimal comma, -99,00 is -99.
  WeatherOptions o;
  o.references = false;
  o.decimal_comma = true;
  const CsvTable t = parse_csv("date;tmax_f;tmin_f\n2019-07-01;80;-99,00\n", "w.csv");
  EXPECT_TRUE(read_weather(t, map_columns(t), o).days[0].lacks(Quantity::Tmin));
  // The default list's numbers, sorted.
  EXPECT_EQ(default_placeholder_values(),
            (std::vector<double>{-9999.9, -9999, -999.9, -999, -99.9, -99, 999, 9999}));
}

// A value of the default list that the --missing given leaves out, within
// the quantity's limits, is read as data and remembered for the plausibility
// checks (first place, text, count); beyond the limits it is refused as a
// placeholder.
TEST(WeatherTest, DefaultPlaceholdersLeftOutOfMissing) {
  WeatherOptions o;
  o.references = false;
  o.missing = {"NA", "NO RECORD"};
  const CsvTable t = parse_csv("date,tmax_f,tmin_f\n2019-07-01,80,-99.00\n2019-07-02,80,50\n2019-07-03,80,-99\n",
                               "w.csv");
  const WeatherSeries s = read_weather(t, map_columns(t), o);
  ASSERT_EQ(s.suspects.size(), 1u);
  EXPECT_EQ(s.suspects[0].quantity, Quantity::Tmin);
  EXPECT_EQ(s.suspects[0].first_line, 2);
  EXPECT_EQ(s.suspects[0].text, "-99.00");
  EXPECT_EQ(s.suspects[0].cells, 2);
  EXPECT_FALSE(s.days[0].lacks(Quantity::Tmin));
  // The default list itself leaves nothing out.
  o.missing = split_list(kDefaultMissing);
  EXPECT_TRUE(read_weather(t, map_columns(t), o).suspects.empty());
}

// A value beyond a quantity's limits names the unit or scale that brings
// every such value of its column within them (the first of the quantity's
// readings that does), or the placeholder it looks like.
TEST(WeatherTest, RangeErrorsNameTheLikelyUnit) {
  struct Case {
    Planted planted;
    const char* missing;  // nullptr: the default list
    std::vector<ColumnAlias> aliases;
    std::string first;  // the first fault line, up to its hint
    std::string hint;
  } const cases[] = {
      // (104 - 32) / 1.8 = 40 C.
      {{"tmax_f", "tmax_c", {"75", "104"}}, nullptr, {}, "w.csv:2:2: tmax_c: 75 is outside -90..60 degrees C",
       "it looks like degrees F: name the column tmax_f"},
      // 352 F is 177.8 C, past 60 C; 35.2 C is in.
      {{"tmax_f", "tmax_c", {"285", "352"}}, nullptr, {}, "w.csv:2:2: tmax_c: 285 is outside -90..60 degrees C",
       "it looks like tenths of a degree: divide the column's values by 10"},
      // KNMI's minima in tenths: -100 F would be -73.3 C, colder than a
      // station's -60; -10 C is in.
      {{"tmin_f", "tmin_c", {"-100", "-35"}}, nullptr, {}, "w.csv:2:3: tmin_c: -100 is outside -90..60 degrees C",
       "it looks like tenths of a degree: divide the column's values by 10"},
      // 750 W/m2 would be 64.8 MJ/m2, past 50; 750 langleys are 31.4.
      {{"rs_mj", "rs_mj", {"224.76", "750"}}, nullptr, {}, "w.csv:2:5: rs_mj: 224.76 is outside 0..50 MJ/m2",
       "it looks like langleys: name the column rs_langley"},
      {{"rs_mj", "SR", {"224.76", "750"}}, nullptr, {{"rs_mj", "SR"}}, "w.csv:2:5: SR: 224.76 is outside 0..50 MJ/m2",
       "it looks like langleys: give --column rs_langley=SR"},
      // 2,900 langleys are 121 MJ/m2; 2,900 J/cm2 are 29.
      {{"rs_mj", "rs_mj", {"1500", "2900"}}, nullptr, {}, "w.csv:2:5: rs_mj: 1500 is outside 0..50 MJ/m2",
       "it looks like J/cm2: divide the column's values by 100"},
      {{"rs_mj", "rs_langley", {"1500", "2900"}}, nullptr, {},
       "w.csv:2:5: rs_langley: 1500 is outside 0..1194 langleys",
       "it looks like J/cm2: divide the column's values by 100 and name the column rs_mj"},
      // 900 W/m2 are 77.8 MJ/m2; as langleys 37.7, within 40.
      {{"rs_mj", "rs_wm2", {"900"}}, nullptr, {}, "w.csv:2:5: rs_wm2: 900 is outside 0..578.7 W/m2",
       "it looks like langleys: name the column rs_langley"},
      // 1,000 langleys would be 41.9 MJ/m2, past 40; as J/cm2 10.
      {{"rs_mj", "rs_wm2", {"1000"}}, nullptr, {}, "w.csv:2:5: rs_wm2: 1000 is outside 0..578.7 W/m2",
       "it looks like J/cm2: divide the column's values by 100 and name the column rs_mj"},
      {{"precip_in", "precip_in", {"25.4", "120"}}, nullptr, {},
       "w.csv:3:7: precip_in: 120 is outside 0..78.74 inches", "it looks like mm: name the column precip_mm"},
      {{"precip_in", "precip_mm", {"2500"}}, nullptr, {}, "w.csv:2:7: precip_mm: 2500 is outside 0..2000 mm",
       "it looks like tenths of a mm: divide the column's values by 10"},
      {{"tdew_f", "ea_kpa", {"12.5"}}, nullptr, {}, "w.csv:2:4: ea_kpa: 12.5 is outside 0.001..10 kPa",
       "it looks like hPa (mbar): divide the column's values by 10"},
      {{"tdew_f", "ea_kpa", {"1250"}}, nullptr, {}, "w.csv:2:4: ea_kpa: 1250 is outside 0.001..10 kPa",
       "it looks like Pa: divide the column's values by 1000"},
      {{"tdew_f", "rhmax_pct", {"950"}}, nullptr, {}, "w.csv:2:4: rhmax_pct: 950 is outside 0..110 percent",
       "it looks like tenths of a percent: divide the column's values by 10"},
      {{"wind_ms", "wind_ms", {"150"}}, nullptr, {}, "w.csv:2:6: wind_ms: 150 is outside 0..100 m/s",
       "it looks like tenths of a m/s: divide the column's values by 10"},
      // 314.7 tenths of a m/s would be a daily mean of 31.5 m/s, past 25; a
      // wind run of 314.7 km/day is 3.6 m/s.
      {{"wind_ms", "wind_ms", {"314.7"}}, nullptr, {}, "w.csv:2:6: wind_ms: 314.7 is outside 0..100 m/s",
       "it looks like a wind run in km/day: name the column wind_kmday"},
      {{"wind_ms", "windrun", {"314.7"}}, nullptr, {{"wind_ms", "windrun"}},
       "w.csv:2:6: windrun: 314.7 is outside 0..100 m/s", "it looks like a wind run in km/day: give --column wind_kmday=windrun"},
      // Placeholders: a value of the default list left out of --missing, and
      // one of nines.
      {{"tdew_f", "tdew_f", {"-999.00"}}, "NA", {}, "w.csv:2:4: tdew_f: -999.00 is outside -130..140 degrees F",
       "it looks like a missing-value placeholder: add -999.00 to --missing"},
      {{"tdew_f", "tdew_f", {"-99999"}}, nullptr, {}, "w.csv:2:4: tdew_f: -99999 is outside -130..140 degrees F",
       "it looks like a missing-value placeholder: add -99999 to --missing"},
      // No reading brings a negative precipitation in.
      {{"precip_in", "precip_in", {"-0.5"}}, nullptr, {}, "w.csv:2:7: precip_in: -0.5 is outside 0..78.74 inches",
       "check the column's unit, or add the value to --missing if it stands for no value"},
  };
  for (const Case& c : cases) {
    const CsvTable t = parse_csv(planted_csv(c.planted), "w.csv");
    WeatherOptions o;
    if (c.missing != nullptr) o.missing = split_list(c.missing);
    Faults faults;
    read_weather(t, map_columns(t, c.aliases), o, &faults);
    ASSERT_EQ(faults.lines().size(), 1u) << c.planted.name;
    const std::string line = faults.lines()[0];
    EXPECT_EQ(line.substr(0, c.first.size()), c.first) << line;
    if (c.hint.empty())
      EXPECT_EQ(line, c.first);
    else
      EXPECT_EQ(line.substr(line.size() - c.hint.size() - 2), "; " + c.hint) << line;
  }
}

}  // namespace by_value
}  // namespace
}  // namespace hgrvet::kit
