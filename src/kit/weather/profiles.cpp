/*
 * Reads a weather network's export as it stands, guided by a profile: a short key/value text
 * parsed into a Profile, from the built-in list or a user's file. read_profiled_table runs the
 * whole path: choose_profile finds the profile and rewrites the text so that the header stands
 * without prose or prefix, parse_csv reads it, apply_profile merges the profile's columns and
 * texts with the user's, and map_columns takes the outcome. The table must be parsed before the
 * merge, which looks at its header. The built-in profiles are parsed once, at first use, and
 * shared by search, lookup and listing.
 */
#include "kit/weather/profiles.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "kit/base/failure.h"
#include "kit/base/text_out.h"
#include "kit/output/input_file.h"
#include "kit/base/units.h"
#include "runtime/platform.h"

namespace hgrvet::kit {

namespace {

// The built-in profiles, in the form a user writes one. Each column's unit is
// the one the network's own documentation gives; each wind height is where
// the network states its anemometer stands.
const char* const kBuiltin[] = {
    R"(name knmi-daily
title KNMI daily export
; etmgeg_*.txt: a prose header, then "# STN,YYYYMMDD,..." naming the columns
header-prefix #
match STN,YYYYMMDD,TX,TN
date-format %Y%m%d
column date=YYYYMMDD
column tmax_0.1c=TX
column tmin_0.1c=TN
column tavg_0.1c=TG
column precip_0.1mm=RH
; RH: -1 for less than 0.05 mm
trace -1
column rs_jcm2=Q
column wind_0.1ms=FG
column rhmax_pct=UX
column rhmin_pct=UN
column rhmean_pct=UG
wind-height 10 KNMI's stations measure the wind at the standard 10 m
)",
    R"(name geosphere-daily
title GeoSphere Austria daily export
match station,time,strahl,rel,tmax,tmin,vv
column date=time
column tavg_c=t
column tmax_c=tmax
column tmin_c=tmin
column rs_jcm2=strahl
column rhmean_pct=rel
column wind_ms=vv
wind-height 10 GeoSphere's stations measure the wind at the standard 10 m
)",
    R"(name coagmet-daily
title CoAgMET daily export
match name,date,tmax,tmin,rhmax,rhmin,solar,windrun
column tavg_c=tavg
column tmax_c=tmax
column tmin_c=tmin
column rhmax_frac=rhmax
column rhmin_frac=rhmin
column rs_wm2=solar
column wind_kmday=windrun
column etrs_net_mm=et_asce
column etos_net_mm=et_asce0
column ignore=et_pk
wind-height 2 CoAgMET's station description: wind sensor at 2 m
)",
    R"(name agrimet-daily
title AgriMet daily export
match YEAR,MONTH,DAY,MN,MX,SR,YM,UA
column tmin_f=MN
column tmax_f=MX
column rs_langley=SR
column tdew_f=YM
column wind_mph=UA
column etrs_net_in=ETRS
column etos_net_in=ETOS
; a day the station did not record
missing NO RECORD
wind-height 3 AgriMet's stations measure the wind at 3 m
)",
};

// The view returned points into the caller's text and must not outlive it. A carriage return is
// dropped at the end, so lines of a CRLF file compare like those of an LF one.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The cells of a line split at commas, semicolons and tabs, trimmed, in lower case.
std::vector<std::string> cells_of(std::string_view line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  // Running i up to line.size() itself closes the last cell, which has no separator after it:
  // "a,,b" gives "a", "" and "b", and an empty line gives one empty cell.
  for (std::size_t i = 0; i <= line.size(); ++i)
    if (i == line.size() || line[i] == ',' || line[i] == ';' || line[i] == '\t') {
      cells.push_back(lower_case(trim(line.substr(start, i - start))));
      start = i + 1;
    }
  return cells;
}

// The line without the profile's prefix and the blanks after it; nothing
// when it does not start with the prefix.
std::optional<std::string_view> without_prefix(std::string_view line, const Profile& p) {
  line = trim(line);
  // substr stops at the line's end, so a line shorter than the prefix just compares unequal. With
  // an empty prefix every line passes, and the match names alone decide.
  if (line.substr(0, p.header_prefix.size()) != p.header_prefix) return std::nullopt;
  return trim(line.substr(p.header_prefix.size()));
}

// The items, `sep` between them.
std::string listed(const std::vector<std::string>& items, std::string_view sep) {
  std::string o;
  for (const std::string& i : items) o += (o.empty() ? "" : std::string(sep)) + i;
  return o;
}

// How far into a file a header line is looked for: KNMI's prose header is
// some fifty lines.
constexpr int kHeaderSearchLines = 200;

}  // namespace

// A key with a single value overwrites what an earlier line gave, while match, column, missing and
// trace lines add up.
Profile parse_profile(const std::string& text, const std::string& file) {
  Profile p;
  p.source = file;
  int line_no = 0;
  std::size_t pos = 0;
  // With <=, a text ending in a line end gets one more, empty pass, which is skipped: for "a\n",
  // pos goes 0, 2, 3. Since pos ends up past the size, the loop stops there.
  while (pos <= text.size()) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    const std::string_view line = trim(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    ++line_no;
    if (line.empty() || line.front() == ';') continue;
    // The key ends at the first blank and the value keeps its inner ones: "missing NO RECORD"
    // gives the value "NO RECORD". A key standing alone has an empty value and is refused below,
    // known or not.
    const std::size_t space = line.find_first_of(" \t");
    const std::string key(line.substr(0, space));
    const std::string value(space == std::string_view::npos ? std::string_view() : trim(line.substr(space)));
    const std::string at = place(file, line_no) + ": ";
    if (value.empty()) throw Failure(at + quote_text(key) + " needs a value (see the README's \"Network exports\")");
    if (key == "name") {
      p.name = value;
    } else if (key == "title") {
      p.title = value;
    } else if (key == "header-prefix") {
      p.header_prefix = value;
    } else if (key == "match") {
      for (const std::string& m : split_list(value)) p.match.push_back(std::string(trim(m)));
    } else if (key == "date-format") {
      p.date_format = value;
    } else if (key == "column") {
      // The first '=' divides, so a header may itself hold one; "=TX" and "tmax_c=" are refused.
      const std::size_t eq = value.find('=');
      if (eq == std::string::npos || eq == 0 || eq + 1 == value.size())
        throw Failure(at + "column " + quote_text(value) + ": give NAME=HEADER, as tmax_c=TX");
      const std::string name(trim(std::string_view(value).substr(0, eq)));
      if (!is_column_name(lower_case(name)))
        throw Failure(at + "column " + quote_text(value) + ": " + quote_text(name) +
                      " is not a column name of this tool (see --help)");
      p.columns.push_back({name, std::string(trim(std::string_view(value).substr(eq + 1)))});
    } else if (key == "missing") {
      for (const std::string& m : split_list(value)) p.missing.push_back(m);
    } else if (key == "trace") {
      for (const std::string& m : split_list(value)) p.trace.push_back(m);
    } else if (key == "wind-height") {
      const std::size_t gap = value.find_first_of(" \t");
      const auto h = parse_number(value.substr(0, gap));
      // The number must stand alone before the first blank: "10 KNMI's stations" gives 10, while
      // "10m" is refused by parse_number. Both bounds, 0.5 and 100, are allowed.
      if (!h || *h < 0.5 || *h > 100)
        throw Failure(at + "wind-height " + quote_text(value) + ": give metres, 0.5 to 100, then where it is stated");
      p.wind_height_m = *h;
      // substr makes a temporary string that lasts to the end of this statement, so trim's view of
      // it has to be copied into a string here.
      p.wind_source = gap == std::string::npos ? std::string() : std::string(trim(value.substr(gap)));
    } else {
      throw Failure(at + "unknown key " + quote_text(key) +
                    " (give name, title, header-prefix, match, date-format, column, missing, trace or wind-height)");
    }
  }
  if (p.name.empty()) throw Failure(file + ": the profile has no name line: add one, as name NETWORK");
  // With no names to look for, profiled_text would accept the first line that has the prefix, so
  // such a profile would claim nearly every file.
  if (p.match.empty()) throw Failure(file + ": the profile has no match line (the column names that identify the layout): add one, as match HEADER,HEADER");
  if (p.title.empty()) p.title = p.name;
  return p;
}

const std::vector<Profile>& builtin_profiles() {
  // Built at the first call and kept to the program's end, so references to its elements stay
  // valid. The order is that of kBuiltin, which is also the order choose_profile tries them in.
  static const std::vector<Profile> profiles = [] {
    std::vector<Profile> v;
    for (const char* text : kBuiltin) {
      v.push_back(parse_profile(text, "built-in profile"));
      v.back().source = "built in";
    }
    return v;
  }();
  return profiles;
}

std::string profiles_listing() {
  std::string o = "Built-in profiles (--profile NAME; --profile FILE reads one written as the README shows):\n";
  for (const Profile& p : builtin_profiles()) {
    const std::string match = listed(p.match, ",");
    // Pads the name to 18 characters, so "knmi-daily" (10) gets 8 blanks. A name of 18 or more
    // gets one; comparing first keeps the unsigned subtraction from wrapping.
    o += "  " + p.name + std::string(p.name.size() < 18 ? 18 - p.name.size() : 1, ' ') + p.title + ": header " +
         (p.header_prefix.empty() ? "" : p.header_prefix + " ") + match + "...; wind at " +
         fmt("%g", p.wind_height_m) + " m" +
         (p.wind_source.empty() ? std::string() : " (" + p.wind_source + ")") + "\n";
  }
  return o;
}

std::optional<ProfiledText> profiled_text(const std::string& text, const Profile& p) {
  std::vector<std::string> wanted;
  for (const std::string& m : p.match) wanted.push_back(lower_case(m));
  std::size_t pos = 0;
  // A UTF-8 byte order mark is stepped over, or it would hide the prefix or spoil the first column
  // name. It is not copied to the result either.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  for (int line_no = 1; line_no <= kHeaderSearchLines && pos < text.size(); ++line_no) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    const std::string_view line = std::string_view(text).substr(pos, end - pos);
    if (const std::optional<std::string_view> names = without_prefix(line, p)) {
      const std::vector<std::string> cells = cells_of(*names);
      // The wanted names may stand in any order and among other columns; both sides are in lower
      // case, so case does not count.
      if (std::all_of(wanted.begin(), wanted.end(),
                      [&](const std::string& w) { return std::find(cells.begin(), cells.end(), w) != cells.end(); })) {
        ProfiledText out;
        out.header_line = line_no;
        // Every line before the header made empty, its line end kept.
        out.text.reserve(text.size());
        for (std::size_t at = 0; at < pos; ++at)
          if (text[at] == '\n') out.text += '\n';
        out.text.append(names->data(), names->size());
        out.text.append(text, end, std::string::npos);
        return out;
      }
    }
    pos = end + 1;
  }
  return std::nullopt;
}

std::string ProfileChoice::note() const {
  if (!profile) return {};
  const bool vowel = !profile->title.empty() && std::string_view("AEIOUaeiou").find(profile->title[0]) != std::string_view::npos;
  return std::string("read as ") + (vowel ? "an " : "a ") + profile->title + (chosen ? " (--profile " + profile->name + ")" : "") +
         "; --profile none to map the columns yourself";
}

// With no option, the first built-in profile whose header is found wins, and finding none is no
// error: the text goes on unchanged. A profile asked for must fit, or the read fails. Built-in
// names are looked up before files, so a file called knmi-daily has to be given with a path, as
// ./knmi-daily.
ProfileChoice choose_profile(std::string text, const std::string& file, const std::string& option) {
  ProfileChoice c;
  if (option == "none") {
    c.text = std::move(text);
    return c;
  }
  if (option.empty()) {
    for (const Profile& p : builtin_profiles())
      if (std::optional<ProfiledText> t = profiled_text(text, p)) {
        c.profile = p;
        c.text = std::move(t->text);
        return c;
      }
    c.text = std::move(text);
    return c;
  }
  const std::vector<Profile>& builtin = builtin_profiles();
  const auto named = std::find_if(builtin.begin(), builtin.end(), [&](const Profile& p) { return p.name == option; });
  Profile p;
  if (named != builtin.end()) {
    p = *named;
  } else {
    platform::FileInfo info;
    platform::SysError e;
    if (!platform::file_ops().info(option.c_str(), &info, &e) || info.kind == platform::FileKind::Missing) {
      std::string names;
      for (const Profile& b : builtin) names += (names.empty() ? "" : ", ") + b.name;
      usage("--profile " + quote_text(option) + ": neither a built-in profile (" + names +
            ", list) nor a profile file; or none");
    }
    p = parse_profile(read_text_file(option, "profile file"), option);
  }
  std::optional<ProfiledText> t = profiled_text(text, p);
  if (!t) {
    const std::string match = listed(p.match, ", ");
    throw Failure(file + ": no header line of a " + p.title + " in its first " + std::to_string(kHeaderSearchLines) +
                  " lines (a line " + (p.header_prefix.empty() ? "" : "starting " + quote_text(p.header_prefix) + " ") +
                  "naming " + match + "); --profile none to map the columns yourself");
  }
  c.profile = std::move(p);
  c.text = std::move(t->text);
  c.chosen = true;
  return c;
}

// On entry `aliases` holds the user's columns; on return, the profile's remaining ones followed by
// the user's. With knmi-daily, a user's tmax_c=TX drops the profile's tmax_0.1c=TX, as both name
// the header TX.
void apply_profile(const Profile& p, const CsvTable& table, bool date_format_given, std::vector<ColumnAlias>* aliases,
                   WeatherOptions* options) {
  std::vector<ColumnAlias> merged;
  for (const ColumnAlias& a : p.columns) {
    // A header or a quantity the user maps is the user's alone.
    const Quantity q = quantity_of_name(lower_case(a.name));
    // kCount means the name has no quantity. Two such names are not the same thing, so they are
    // compared by header alone; otherwise one of the user's would push out all of the profile's.
    const bool users = std::any_of(aliases->begin(), aliases->end(), [&](const ColumnAlias& u) {
      return lower_case(u.header) == lower_case(a.header) || (q != Quantity::kCount && quantity_of_name(lower_case(u.name)) == q);
    });
    const bool there = std::any_of(table.header.begin(), table.header.end(),
                                   [&](const std::string& h) { return lower_case(h) == lower_case(a.header); });
    if (!users && there) merged.push_back(a);
  }
  merged.insert(merged.end(), aliases->begin(), aliases->end());
  *aliases = std::move(merged);
  if (!date_format_given && !p.date_format.empty()) options->date_format = p.date_format;
  // The profile's texts are added to those already in the options, not put in their place, so both
  // lists hold.
  options->missing.insert(options->missing.end(), p.missing.begin(), p.missing.end());
  options->trace.insert(options->trace.end(), p.trace.begin(), p.trace.end());
}

ProfiledTable read_profiled_table(std::string text, const std::string& file, const std::string& profile_option,
                                  bool date_format_given, std::vector<ColumnAlias> aliases, WeatherOptions options) {
  ProfileChoice choice = choose_profile(std::move(text), file, profile_option);
  ProfiledTable t;
  t.table = parse_csv(std::move(choice.text), file);
  if (choice.profile) apply_profile(*choice.profile, t.table, date_format_given, &aliases, &options);
  t.columns = map_columns(t.table, aliases);
  // The note reads the profile's title and name, so it is made before the next line moves the
  // profile away. The wind height is not put into the options; the caller finds it in t.profile.
  t.note = choice.note();
  t.profile = std::move(choice.profile);
  t.options = std::move(options);
  return t;
}

}  // namespace hgrvet::kit
