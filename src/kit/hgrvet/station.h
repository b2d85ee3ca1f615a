// The station as a command line gives it, shared by hgrvet-calibrate and the
// companion tools: the name of the daily input file's first line (and of the
// coefficient block), the latitude as the three two-column fields of its
// second line (given as DD:MM:SS or as decimal degrees) and the elevation with
// its unit.
#pragma once
#include <string>
#include <vector>

namespace hgrvet::kit {

struct Station {
  std::string name;           // description record and daily file header, at most 28 characters
  int lat[3] = {0, 0, 0};     // the latitude fields LLAT(1..3) of the daily input file
  float xltd = 0;             // hgrvet's latitude from those fields, degrees
  double latitude_deg = 0;    // the same sum in double precision, for the ASCE computation
  double elevation_m = 0;
  double elevation_ft = 0;    // as the daily input file carries it
  double wind_height_m = 2;
  bool wind_height_given = false;  // false: the 2 m default, which the report says
  std::string wind_height_from;    // the network's profile the height was taken from, when it was
  bool full_clear_sky = false;     // --rso full: the clear-sky radiation of ASCE Appendix D
  std::string latitude_given;      // --lat as typed, when it was decimal degrees
};

struct LatitudeFields {
  int lat[3] = {0, 0, 0};  // LLAT(1..3) as written
  float xltd = 0;          // the latitude hgrvet takes from them
  bool from_decimal = false;
  double decimal = 0;  // the decimal degrees given
};

// --lat as DD:MM:SS (fields as they stand: -6:30:00 is 5.5 S) or as decimal
// degrees (written as the fields whose sum is nearest, to the second).
// Refuses fields that do not fit two columns and latitudes where hgrvet's
// DAYLIT stops (beyond the polar circles), found by DAYLIT's own square-root
// check. Usage errors name the option.
LatitudeFields parse_latitude(const std::string& text);

// The values of --name, --lat and --elev, checked; usage errors name the option.
Station station_from_texts(const std::string& name, const std::string& lat, const std::string& elev,
                           LatitudeFields* fields = nullptr);

// The latitude record of the daily input file (3I2): each field
// right-justified in its two columns.
std::string latitude_record(const int lat[3]);

// "403514 (40 35 14), which hgrvet takes as 40.587223"
std::string latitude_note(const LatitudeFields& f);

// Whether two station names (a daily file's first line, a coefficient
// block's description) can name one station: they share a word. Words are
// runs of letters and digits (bytes of UTF-8 letters included), compared
// without regard to ASCII case; punctuation separates them. Words that name
// no place are left out: one character, and SAMPLE, STATION, STN, SITE,
// WEATHER, THE, OF, AT, AND, DE, LA, LE, EL, VAN, VON, DER, DEN. A name
// with no word left (an empty description) matches every name: nothing
// tells it apart.
bool same_station_name(const std::string& a, const std::string& b);
// The words same_station_name compares, upper-cased, in order.
std::vector<std::string> station_name_words(const std::string& name);

}  // namespace hgrvet::kit
