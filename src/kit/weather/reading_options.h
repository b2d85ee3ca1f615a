// The options of every program that reads a weather CSV file, read the same
// way everywhere: --missing LIST (the texts of a missing value), --column
// NAME=HEADER (as often as needed) and --date-format FORM.
#pragma once
#include <vector>

#include "kit/cli/tool.h"
#include "kit/weather/columns.h"
#include "kit/weather/weather.h"

namespace hgrvet::kit {

// The three options, for a program's option table.
std::vector<OptionDef> weather_reading_options();

// --missing and --date-format as the reader takes them; usage errors name
// the option.
WeatherOptions weather_options(const Args& o);
// --column NAME=HEADER, each given; usage errors name the option.
std::vector<ColumnAlias> column_aliases(const Args& o);

}  // namespace hgrvet::kit
