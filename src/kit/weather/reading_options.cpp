#include "kit/weather/reading_options.h"

#include "kit/weather/dates.h"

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
    switch (DateForm(f).check()) {
      case DateForm::Check::UnknownField: usage("--date-format " + quote_text(f) + ": only %Y, %m, %d and %j are known");
      case DateForm::Check::Incomplete:
        usage("--date-format " + quote_text(f) + ": give %Y with %m and %d, or %Y with %j");
      case DateForm::Check::Ok: break;
    }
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
