// Faults of a weather file grouped by kind: one line per kind, in the order of
// each kind's first place in the file, the count of the others with their
// first lines, and the hint that would mend them.
#include "kit/weather/faults.h"

#include <gtest/gtest.h>

#include "kit/base/failure.h"
#include "kit/weather/columns.h"
#include "kit/weather/csv.h"
#include "kit/weather/weather.h"

namespace hgrvet::kit {
namespace {

TEST(FaultsTest, OneLinePerKind) {
  struct Added {
    const char* kind;
    int line;
    const char* hint;
  };
  struct Case {
    const char* what;
    std::vector<Added> added;
    std::vector<std::string> lines;
  } const cases[] = {
      {"one fault", {{"a", 4, ""}}, {"f:4: a at 4"}},
      {"two of a kind", {{"a", 4, ""}, {"a", 9, ""}}, {"f:4: a at 4; 1 more like it (line 9)"}},
      {"three shown, then dots",
       {{"a", 2, ""}, {"a", 3, ""}, {"a", 4, ""}, {"a", 5, ""}, {"a", 6, ""}},
       {"f:2: a at 2; 4 more like it (lines 3, 4, 5, ...)"}},
      {"the first hint given",
       {{"a", 2, ""}, {"a", 3, "try x"}, {"a", 4, "try y"}},
       {"f:2: a at 2; 2 more like it (lines 3, 4); try x"}},
      {"kinds in the order of their first line",
       {{"b", 7, ""}, {"a", 3, "try z"}, {"b", 8, ""}},
       {"f:3: a at 3; try z", "f:7: b at 7; 1 more like it (line 8)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Faults f;
    for (const Added& a : c.added)
      f.add(a.kind, a.line, "f:" + std::to_string(a.line), std::string(a.kind) + " at " + std::to_string(a.line),
            a.hint);
    EXPECT_EQ(f.lines(), c.lines);
    EXPECT_EQ(f.count(), c.added.size());
  }
}

TEST(FaultsTest, CountsWithThousands) {
  const std::pair<std::size_t, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {2913, "2,913"}, {1234567, "1,234,567"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(with_thousands(n), text);
}

// The reader's faults: every row read, the faults grouped; the missing codes
// of the default list in any case, and a trace of precipitation.
TEST(FaultsTest, TheReaderGroupsWhatRepeats) {
  std::string csv = "date,tmax_f,tmin_f,precip_in\n";
  for (int d = 1; d <= 9; ++d) csv += "01/0" + std::to_string(d) + "/2019,40,20,0\n";
  const CsvTable us = parse_csv(csv, "w.csv");
  WeatherOptions o;
  o.references = false;
  try {
    read_weather(us, map_columns(us), o);
    ADD_FAILURE() << "US dates read as YYYY-MM-DD";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(),
                 "w.csv:2:1: date: \"01/01/2019\" is not a date YYYY-MM-DD; 8 more like it (lines 3, 4, 5, "
                 "...); try --date-format %m/%d/%Y");
  }
  const CsvTable codes = parse_csv(
      "date,tmax_f,tmin_f,precip_in\n2019-01-01,na,NULL,t\n2019-01-02,-99.9,n/a,Trace\n2019-01-03,40,20,0.1\n",
      "w.csv");
  const WeatherSeries s = read_weather(codes, map_columns(codes), o);
  ASSERT_EQ(s.days.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(s.days[static_cast<std::size_t>(i)].lacks(Quantity::Tmax));
    EXPECT_TRUE(s.days[static_cast<std::size_t>(i)].lacks(Quantity::Tmin));
    EXPECT_FALSE(s.days[static_cast<std::size_t>(i)].lacks(Quantity::Precip));  // a trace is a value: 0
    EXPECT_EQ(s.days[static_cast<std::size_t>(i)].precip_mm, 0.0);
  }
}

}  // namespace
}  // namespace hgrvet::kit
