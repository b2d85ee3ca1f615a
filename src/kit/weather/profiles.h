// Profiles of weather networks' exports: how a network's file is read as it
// stands. A profile says how its header line is found (a prefix such as "#"
// before the column names, and the names that identify the layout), which of
// its columns are which quantity in which unit (as --column NAME=HEADER
// does), the date's form, the texts that stand for no value or for a trace of
// precipitation, and the height the network measures the wind at. What the
// file lacks (the station's latitude and elevation) stays an option.
//
// A profile is a short text of "key value" lines, the built-in ones as much
// as one a user writes for another network (the README shows the form):
//   name knmi-daily
//   title KNMI daily export
//   header-prefix #
//   match STN,YYYYMMDD,TX,TN
//   date-format %Y%m%d
//   column date=YYYYMMDD
//   column tmax_0.1c=TX
//   trace -1
//   wind-height 10
// Blank lines and lines starting with ';' are passed over.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "kit/weather/columns.h"
#include "kit/weather/weather.h"

namespace hgrvet::kit {

struct Profile {
  std::string name;                  // what --profile names it by
  std::string title;                 // "KNMI daily export"
  std::string header_prefix;         // text before the column names on the header line ("#"), or none
  std::vector<std::string> match;    // header cells that identify the layout, every one present
  std::vector<ColumnAlias> columns;  // this tool's names for the file's columns
  std::string date_format;           // the date column's form; empty: the reader's default
  std::vector<std::string> missing;  // texts that stand for no value, besides --missing's
  std::vector<std::string> trace;    // precipitation texts that stand for a trace (read as 0)
  double wind_height_m = 0;          // 0: the profile does not say
  std::string wind_source;           // where that height is stated
  std::string source;                // "built in" or the file the profile was read from
};

// Read a profile's text; `file` names it in messages. Throws Failure naming
// the line of a key that is not known or a value that is not of its form.
Profile parse_profile(const std::string& text, const std::string& file);

// The built-in profiles: KNMI, GeoSphere Austria, CoAgMET and AgriMet daily.
const std::vector<Profile>& builtin_profiles();

// The listing --profile list shows: each built-in profile's name, what it
// reads and its wind height.
std::string profiles_listing();

// The file's text as the weather reader takes it under a profile: the lines
// before the profile's header line made blank (so line numbers stay the
// file's), and the header line without its prefix.
struct ProfiledText {
  std::string text;
  int header_line = 0;  // 1-based
};
// The header line of the profile in the text; nothing when the text has none.
std::optional<ProfiledText> profiled_text(const std::string& text, const Profile& p);

// The outcome of --profile (NAME, FILE, none or absent) for a file's text.
struct ProfileChoice {
  std::optional<Profile> profile;  // none when the file is read with its own column names
  std::string text;                // the text to read
  bool chosen = false;             // --profile named it (not found from the header)
  // "read as a KNMI daily export; --profile none to map the columns yourself"
  std::string note() const;
};
// `option` is --profile's value ("" when not given). Throws Failure (usage)
// for a name that is neither built in nor a file, and (data) for a file whose
// header is not the named profile's.
ProfileChoice choose_profile(std::string text, const std::string& file, const std::string& option);

// The profile's reading applied to the options: its columns before the
// user's --column (a header or a quantity the user maps is the user's alone), its date form
// unless --date-format was given, its missing and trace texts.
// Only the profile's columns the table's header has are taken: a network's
// export may leave some out.
void apply_profile(const Profile& p, const CsvTable& table, bool date_format_given, std::vector<ColumnAlias>* aliases,
                   WeatherOptions* options);

// A weather file's text read as a table under --profile: the profile chosen
// (or found from the header), its columns and options applied, the columns
// mapped. The tools' one road from a file to read_weather.
struct ProfiledTable {
  CsvTable table;
  Columns columns;
  WeatherOptions options;
  std::optional<Profile> profile;
  std::string note;  // ProfileChoice::note(), empty without a profile
};
ProfiledTable read_profiled_table(std::string text, const std::string& file, const std::string& profile_option,
                                  bool date_format_given, std::vector<ColumnAlias> aliases, WeatherOptions options);

}  // namespace hgrvet::kit
