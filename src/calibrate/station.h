// The station as the command line describes it.
#pragma once
#include <string>

namespace hgrvet::calibrate {

struct Station {
  std::string name;           // description record and daily file header, at most 28 characters
  int lat[3] = {0, 0, 0};     // the latitude fields LLAT(1..3) of the daily input file
  float xltd = 0;             // hgrvet's latitude from those fields, degrees
  double latitude_deg = 0;    // the same sum in double precision, for the ASCE computation
  double elevation_m = 0;
  double elevation_ft = 0;    // as the daily input file carries it
  double wind_height_m = 2;
  bool wind_height_given = false;  // false: the 2 m default, which the report says
  std::string latitude_given;      // --lat as typed, when it was decimal degrees
};

}  // namespace hgrvet::calibrate
