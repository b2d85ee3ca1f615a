// Profiles of networks' exports: the plain text form, the header line found
// past a prose header with the file's own line numbers kept, a network's
// trace code, and a profile's columns giving way to the user's.
#include "kit/weather/profiles.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/base/failure.h"
#include "kit/weather/csv.h"

namespace hgrvet::kit {
namespace {

std::string failure_of_profile(const std::string& text) {
  try {
    parse_profile(text, "p.profile");
  } catch (const Failure& f) {
    return f.what();
  }
  return "";
}

TEST(ProfilesTest, MalformedProfiles) {
  struct Case {
    const char* text;
    const char* message;
  } const cases[] = {
      {"name x\nmatch a\nwhen 2\n",
       "p.profile:3: unknown key \"when\" (give name, title, header-prefix, match, date-format, column, missing, "
       "trace or wind-height)"},
      {"name x\nmatch a\ncolumn tmax_c\n", "p.profile:3: column \"tmax_c\": give NAME=HEADER, as tmax_c=TX"},
      {"name x\nmatch a\ncolumn tmax_k=TX\n",
       "p.profile:3: column \"tmax_k=TX\": \"tmax_k\" is not a column name of this tool (see --help)"},
      {"name x\nmatch a\nwind-height 0.2\n",
       "p.profile:3: wind-height \"0.2\": give metres, 0.5 to 100, then where it is stated"},
      {"name x\ntitle\n", "p.profile:2: \"title\" needs a value (see the README's \"Network exports\")"},
      {"match a\n", "p.profile: the profile has no name line: add one, as name NETWORK"},
      {"name x\n", "p.profile: the profile has no match line (the column names that identify the layout): add one, as match HEADER,HEADER"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_of_profile(c.text), c.message) << c.text;
}

TEST(ProfilesTest, BuiltInProfilesParse) {
  const std::vector<Profile>& b = builtin_profiles();
  ASSERT_EQ(b.size(), 4u);
  const double heights[] = {10, 10, 2, 3};
  for (std::size_t i = 0; i < b.size(); ++i) {
    EXPECT_EQ(b[i].wind_height_m, heights[i]) << b[i].name;
    EXPECT_FALSE(b[i].wind_source.empty()) << b[i].name;
  }
  EXPECT_EQ(b[0].trace, std::vector<std::string>{"-1"});
}

// A prose header, the "# " header line, a blank line, padded rows: the
// header found on line 4, earlier lines blank, a fault named at its line.
TEST(ProfilesTest, HeaderPastProseWithTheFilesLines) {
  const std::string text =
      "SOURCE: SOME NETWORK, with commas, and more\n"
      "TX = max temperature (in 0.1 degrees Celsius)\n"
      "\n"
      "# STN,YYYYMMDD,   TX,   TN,   RH\n"
      "\n"
      "  260,19800101,   23,   -8,   -1\n"
      "  260,19800102,   29,  -21,   58\n"
      "  260,19800103,    5,  -63,   -2\n";
  const ProfileChoice c = choose_profile(text, "k.txt", "");
  ASSERT_TRUE(c.profile.has_value());
  EXPECT_EQ(c.profile->name, "knmi-daily");
  EXPECT_EQ(c.note(), "read as a KNMI daily export; --profile none to map the columns yourself");
  const ProfiledTable t = read_profiled_table(text, "k.txt", "", false, {}, WeatherOptions{});
  EXPECT_EQ(t.table.header_line, 4);
  EXPECT_EQ(t.table.rows[0].line, 6);
  WeatherOptions o = t.options;
  o.references = false;
  try {
    read_weather(t.table, t.columns, o);
    ADD_FAILURE() << "a precipitation of -2 (0.1 mm) read";
  } catch (const Failure& f) {
    // -1 is the network's trace; -2 is no code of it.
    // (the place is the file's own line 8; the rest is the range message's)
    EXPECT_EQ(std::string(f.what()).rfind("k.txt:8:5: RH: -2 ", 0), 0u) << f.what();
  }
  const CsvTable good = parse_csv(profiled_text(text.substr(0, text.rfind("  260,19800103")), *c.profile)->text, "k");
  std::vector<ColumnAlias> aliases;
  WeatherOptions go;
  apply_profile(*c.profile, good, false, &aliases, &go);
  go.references = false;
  const WeatherSeries s = read_weather(good, map_columns(good, aliases), go);
  ASSERT_EQ(s.days.size(), 2u);
  EXPECT_EQ(s.days[0].precip_mm, 0.0);  // -1: less than 0.05 mm
  EXPECT_NEAR(s.days[1].precip_mm, 5.8, 1e-12);
  EXPECT_NEAR(s.days[1].tmin_c, -2.1, 1e-12);
}

// The user's --column for a header takes the place of the profile's; the
// profile's date form gives way to --date-format.
TEST(ProfilesTest, UserColumnsOverTheProfile) {
  const Profile p = parse_profile(
      "name t\nmatch D,HI\ndate-format %d.%m.%Y\ncolumn date=D\ncolumn tmax_c=HI\ncolumn tmin_c=LO\ncolumn tavg_c=AV\n",
      "t.profile");
  const CsvTable t = parse_csv("D,HI,LO\n01.07.2023,80,60\n", "f.csv");
  std::vector<ColumnAlias> aliases = {{"tmax_f", "HI"}};
  WeatherOptions o;
  apply_profile(p, t, false, &aliases, &o);
  EXPECT_EQ(o.date_format, "%d.%m.%Y");
  const Columns cols = map_columns(t, aliases);  // AV is not in the file: passed over
  EXPECT_EQ(cols[Quantity::Tmax].suffix, "f");
  EXPECT_EQ(cols[Quantity::Tmin].suffix, "c");
  WeatherOptions given;
  given.date_format = "%m.%d.%Y";
  std::vector<ColumnAlias> none;
  apply_profile(p, t, true, &none, &given);
  EXPECT_EQ(given.date_format, "%m.%d.%Y");
  // A quantity the user maps to another header: the profile's column for it gives way.
  std::vector<ColumnAlias> other = {{"tmin_f", "HI"}, {"tmax_f", "LO"}};
  WeatherOptions oo;
  apply_profile(p, t, false, &other, &oo);
  const Columns swapped = map_columns(t, other);
  EXPECT_EQ(swapped[Quantity::Tmin].index, 1);
  EXPECT_EQ(swapped[Quantity::Tmax].index, 2);
}

}  // namespace
}  // namespace hgrvet::kit
