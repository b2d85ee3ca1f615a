#include "kit/weather/reading_options.h"

namespace hgrvet::kit {

std::vector<OptionDef> weather_reading_options() {
  return {{"missing", 0, true}, {"column", 0, true, true}, {"date-format", 0, true}, {"accept-implausible", 0, false},
          {"decimal-comma", 0, false}, {"profile", 0, true}};
}

WeatherOptions weather_options(const Args& o) {
  WeatherOptions w;
  if (o.has("missing")) w.missing = split_list(o.get("missing"));
  w.decimal_comma = o.has("decimal-comma");
  if (o.has("date-format")) {
    const std::string& f = o.get("date-format");
    bool y = false, md = false, m = false, d = false, j = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (f[i] != '%') continue;
      const char c = i + 1 < f.size() ? f[++i] : '\0';
      if (c == 'Y')
        y = true;
      else if (c == 'm')
        m = true;
      else if (c == 'd')
        d = true;
      else if (c == 'j')
        j = true;
      else
        usage("--date-format " + quote_text(f) + ": only %Y, %m, %d and %j are known");
    }
    md = m && d;
    if (!y || md == j) usage("--date-format " + quote_text(f) + ": give %Y with %m and %d, or %Y with %j");
    w.date_format = f;
  }
  return w;
}

std::vector<ColumnAlias> column_aliases(const Args& o) {
  std::vector<ColumnAlias> v;
  for (const std::string& c : o.all("column")) {
    const std::size_t eq = c.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == c.size())
      usage("--column " + quote_text(c) + ": give NAME=HEADER, as tmax_f=\"Max Air Temp\"");
    v.push_back({c.substr(0, eq), c.substr(eq + 1)});
  }
  return v;
}

}  // namespace hgrvet::kit
