// A series read for hgrvet's daily input file alone (read_daily_weather, the
// half-size day record) against the full read of the same table: every day's
// values to the bit, every fault, count and finding, and the same daily file.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/weather/fill.h"
#include "kit/weather/plausibility.h"
#include "kit/weather/profiles.h"
#include "kit/weather/weather.h"

namespace hgrvet::kit {
namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Three years with what a network file holds besides its values: absent days,
// empty cells and "NA", a cell that is no number, one beyond its limits, a
// bad reference ET cell (read by both, kept by neither for the daily file), a
// day again and a date that is none.
std::string faulty_years() {
  std::string csv = "date,tmax_f,tmin_c,tavg_f,precip_in,etos_mm\n";
  for (int year : {2019, 2020, 2021})
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= days_in_month(year, m); ++d) {
        if (year == 2020 && m == 3 && (d == 10 || d == 11)) continue;
        char row[128];
        const int k = d + 31 * m + year;
        std::snprintf(row, sizeof row, "%04d-%02d-%02d,%s,%.2f,%s,%s,%s\n", year, m, d,
                      year == 2020 && m == 6 && d == 5 ? "" : std::to_string(60 + k % 23).c_str(),
                      -3.0 + (k % 17) * 0.37, d % 11 == 0 ? "NA" : "55.25", d % 9 == 0 ? "T" : "0.13",
                      year == 2021 && m == 2 && d == 3 ? "x1" : "4.5");
        csv += row;
      }
  csv += "2021-12-31,70,5,60,0,4\n";  // the last day again
  csv += "2021-13-01,70,5,60,0,4\n";  // no date
  csv += "2022-01-01,500,5,60,0,4\n";  // beyond the limits
  return csv;
}

struct Case {
  const char* name;
  std::string text;
};

std::vector<Case> cases() {
  const std::string data = HGRVET_KIT_TEST_DATA;
  return {{"faulty.csv", faulty_years()},
          {"fallon.csv", file_text(data + "/fallon-2015/FALN_Agrimet_daily_raw_2015.csv")},
          {"knmi.txt", file_text(data + "/knmi-de-bilt/etmgeg_260_1980q1.txt")},
          {"graz.csv", file_text(data + "/geosphere-graz/klima_daily_2000q1.csv")},
          {"coagmet.txt", file_text(data + "/coagmet-holyoke/et_coagmet_2020-01-02.txt")}};
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Every field the same, each value to the bit.
void expect_same_day(const DailyDay& got, const DailyDay& want) {
  EXPECT_EQ(got.line, want.line);
  EXPECT_TRUE(got.date == want.date);
  EXPECT_EQ(got.doy, want.doy);
  EXPECT_EQ(got.missing, want.missing);
  EXPECT_EQ(got.bad, want.bad);
  const double DailyDay::*values[] = {&DailyDay::tmax_c, &DailyDay::tmin_c, &DailyDay::tmax_f,
                                      &DailyDay::tmin_f, &DailyDay::tavg_f, &DailyDay::precip_mm};
  for (const double DailyDay::*v : values) EXPECT_EQ(bits(got.*v), bits(want.*v));
}

std::vector<std::string> lines_of(const std::vector<Implausible>& found) {
  std::vector<std::string> v;
  for (const Implausible& x : found) v.push_back(x.line());
  return v;
}

TEST(DailySeriesTest, KeepsEveryDailyValueOfTheFullRead) {
  Station st;
  st.name = "DAILY";
  st.latitude_deg = 40;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.text.empty());
    WeatherOptions o;
    o.references = false;
    const ProfiledTable read = read_profiled_table(c.text, c.name, "", false, {}, o);
    Faults full_faults, daily_faults;
    WeatherSeries full = read_weather(read.table, read.columns, read.options, &full_faults);
    DailySeries daily = read_daily_weather(read.table, read.columns, read.options, &daily_faults);
    EXPECT_EQ(daily_faults.lines(), full_faults.lines());
    ASSERT_EQ(daily.days.size(), full.days.size());
    ASSERT_GT(daily.days.size(), 50u);
    for (std::size_t i = 0; i < full.days.size(); ++i) {
      SCOPED_TRACE(full.days[i].line);
      expect_same_day(daily.days[i], full.days[i]);
    }
    EXPECT_EQ(missing_counts_text(daily.missing_counts), missing_counts_text(full.missing_counts));
    EXPECT_EQ(daily.suspects.size(), full.suspects.size());
    EXPECT_EQ(daily.has_tavg, full.has_tavg);
    EXPECT_EQ(daily.has_precip, full.has_precip);
    EXPECT_EQ(daily.decimal_comma, full.decimal_comma);
    EXPECT_EQ(lines_of(implausible_columns(daily, read.columns, st)), lines_of(implausible_columns(full, read.columns, st)));
    // The daily file, its records and its faults, with and without filling.
    for (const int fill : {0, 3}) {
      SCOPED_TRACE(fill);
      Faults a_faults = full_faults, b_faults = daily_faults;
      WeatherSeries full_copy = full;
      DailySeries daily_copy = daily;
      const DailyExport a = export_daily_from(st, &full_copy, read.columns, fill, &a_faults);
      const DailyExport b = export_daily_from(st, &daily_copy, read.columns, fill, &b_faults);
      EXPECT_EQ(b.text, a.text);
      EXPECT_EQ(b_faults.lines(), a_faults.lines());
      ASSERT_EQ(b.records.size(), a.records.size());
      for (std::size_t i = 0; i < a.records.size(); ++i) {
        EXPECT_EQ(b.records[i].JD, a.records[i].JD);
        EXPECT_EQ(bits(b.records[i].TMX), bits(a.records[i].TMX));
        EXPECT_EQ(bits(b.records[i].TMN), bits(a.records[i].TMN));
        EXPECT_EQ(bits(b.records[i].TAV), bits(a.records[i].TAV));
        EXPECT_EQ(bits(b.records[i].PCP), bits(a.records[i].PCP));
      }
      EXPECT_EQ(b.filled.size(), a.filled.size());
      EXPECT_EQ(b.left_out, a.left_out);
    }
  }
}

// The faulty fixture holds every kind of fault the two reads must both find.
TEST(DailySeriesTest, TheFixtureMeetsEachKindOfFault) {
  const CsvTable t = parse_csv(faulty_years(), "faulty.csv");
  const Columns cols = map_columns(t);
  Faults faults;
  const DailySeries s = read_daily_weather(t, cols, WeatherOptions{}, &faults);
  std::string all;
  for (const std::string& line : faults.lines()) all += line + "\n";
  for (const char* kind : {"is not a number", "is duplicated", "is not a date", "is outside"})
    EXPECT_NE(all.find(kind), std::string::npos) << kind << "\n" << all;
  EXPECT_NE(missing_counts_text(s.missing_counts).find("\"NA\""), std::string::npos);
}

// Days packed and given back: each as it was made, to the bit, whether its
// pair of degrees is one the reader makes or not.
TEST(DailyDaysTest, GivesBackEachDayAsItWasMade) {
  const auto day = [](int line, Date date, double tmax_f, double tmin_f) {
    DailyDay d;
    d.line = line;
    d.date = date;
    d.doy = date.day;
    d.tmax_f = tmax_f;
    d.tmin_f = tmin_f;
    d.tmax_c = (tmax_f - 32.0) / 1.8;
    d.tmin_c = (tmin_f - 32.0) / 1.8;
    d.tavg_f = (tmax_f + tmin_f) / 2.0;
    d.precip_mm = 0.13 * 25.4;
    return d;
  };
  std::vector<DailyDay> made;
  made.push_back(day(2, {2019, 1, 1}, 45.67, 12.34));  // degrees F given
  DailyDay c = day(3, {2019, 1, 2}, 0, 0);            // degrees C given, in tenths
  c.tmax_c = 235 * 0.1;
  c.tmin_c = -0.0;
  c.tmax_f = c.tmax_c * 1.8 + 32.0;
  c.tmin_f = c.tmin_c * 1.8 + 32.0;
  made.push_back(c);
  DailyDay lacking = day(4, {2019, 1, 3}, 0, 0);  // no maximum: 0 in both
  lacking.missing = 1u << static_cast<int>(Quantity::Tmax);
  lacking.tmax_c = lacking.tmax_f = 0;
  made.push_back(lacking);
  DailyDay fault = day(5, {2019, 1, 4}, 500, 20);  // a cell beyond its limits: 0 C beside the F written
  fault.bad = 1u << static_cast<int>(Quantity::Tmax);
  fault.tmax_c = 0;
  made.push_back(fault);
  made.push_back(day(6, {40000, 12, 31}, 50, 40));  // a year beyond 16 bits
  DailyDay odd = day(7, {2019, 1, 5}, 60, 50);       // degrees C that neither degrees F give
  odd.tmax_c = 15.5;
  made.push_back(odd);
  made.push_back(day(8, {2019, 1, 6}, -0.0, -40.0));
  DailyDays days;
  for (const DailyDay& d : made) days.push_back(d);
  ASSERT_EQ(days.size(), made.size());
  std::size_t i = 0;
  for (const DailyDay d : days) {
    SCOPED_TRACE(made[i].line);
    expect_same_day(d, made[i]);
    EXPECT_TRUE(days.date(i) == made[i].date);
    ++i;
  }
  EXPECT_EQ(i, made.size());
  EXPECT_TRUE(days.back().date == made.back().date);
}

}  // namespace
}  // namespace hgrvet::kit
