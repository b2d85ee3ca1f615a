// The station as a companion tool's command line gives it: the name of the
// daily input file's first line, the latitude (as the three two-column fields
// of its second line, given as DD:MM:SS or as decimal degrees) and the
// elevation with its unit.
#pragma once
#include <string>

#include "calibrate/station.h"
#include "tools/common/tool.h"

namespace hgrvet::tools {

struct LatitudeFields {
  int lat[3] = {0, 0, 0};  // LLAT(1..3) as written
  float xltd = 0;          // the latitude hgrvet takes from them
  bool from_decimal = false;
  double decimal = 0;  // the decimal degrees given
};

// --lat as DD:MM:SS (fields as they stand: -6:30:00 is 5.5 S) or as decimal
// degrees (written as the fields whose sum is nearest, to the second).
// Refuses fields that do not fit two columns and latitudes where hgrvet's
// DAYLIT stops (beyond the polar circles). Usage errors name the option.
LatitudeFields parse_latitude(const std::string& text);

// --name, --lat and --elev (required) into the station calibrate's daily file
// writer takes.
calibrate::Station station_options(const Args& a, LatitudeFields* lat);

// "403514 (40 35 14), which hgrvet takes as 40.587223"
std::string latitude_note(const LatitudeFields& f);

}  // namespace hgrvet::tools
