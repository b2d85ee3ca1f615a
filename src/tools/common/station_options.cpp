/*
 * Builds a calibrate::Station from --name, --lat and --elev and ends with a usage error on what
 * hgrvet's input columns cannot hold. parse_latitude brings both forms of latitude to three
 * whole-number fields, and the latitude used from there on is computed from those fields, not from
 * the text. refuse_polar then tries the day length on it, before station_options goes on to the
 * elevation.
 */
#include "tools/common/station_options.h"

#include <cmath>
#include <cstdio>

#include "calibrate/daily_file.h"
#include "calibrate/units.h"
#include "tools/common/et_calls.h"
#include "tools/common/library_call.h"

namespace hgrvet::tools {

namespace {

// Degrees -9..99: the field has two columns. Minutes and seconds 0..59.
bool fits(int i, long v) { return i == 0 ? v >= -9 && v <= 99 : v >= 0 && v <= 59; }

// Tries both lengths of year. LibraryCalls turns a runtime fault into an exception, and as it
// lives inside the try block the previous handler is back before usage reports.
void refuse_polar(const std::string& text, float xltd) {
  try {
    LibraryCalls calls;
    for (int n : {365, 366}) daylit_ra(xltd, n);
  } catch (const LibraryFault&) {
    usage("--lat " + text + ": latitude " + number(xltd, 4) +
          " is beyond the polar circles, where hgrvet's day length stops");
  }
}

}  // namespace

LatitudeFields parse_latitude(const std::string& text) {
  LatitudeFields f;
  static const char* const kField[3] = {"degrees", "minutes", "seconds"};
  if (text.find(':') != std::string::npos) {
    std::string part[3];
    int n = 0;
    for (char c : text) {
      if (c == ':') {
        // A third colon stops the scan with n at 3, before part[3] could be touched. Only n of 2
        // is accepted, so 40:35 and 1:2:3:4 are both refused.
        if (++n > 2) break;
      } else {
        part[n] += c;
      }
    }
    if (n != 2) usage("--lat " + text + ": give DD:MM:SS or decimal degrees");
    for (int i = 0; i < 3; ++i) {
      const auto v = calibrate::parse_integer(part[i]);
      if (!v) usage("--lat " + text + ": the " + kField[i] + " field \"" + part[i] + "\" is not a whole number");
      if (!fits(i, *v))
        usage("--lat " + text + ": the " + kField[i] + " field " + std::to_string(*v) + " is outside " +
              (i == 0 ? "-9..99 (two columns in hgrvet's daily input file)" : "0..59"));
      f.lat[i] = static_cast<int>(*v);
    }
  } else {
    const auto d = calibrate::parse_number(text);
    if (!d) usage("--lat " + text + ": give DD:MM:SS or decimal degrees");
    f.from_decimal = true;
    f.decimal = *d;
    // hgrvet adds the fields as they stand, degrees + (seconds/60 + minutes)/60,
    // so the degrees field is the whole degrees below the value (-5.5 is -6 and
    // 30 minutes) and the rest is written to the nearest second.
    double deg = std::floor(*d);
    // For 40.5872 the rest is 2113.92 s, rounded to 2114, which gives the fields 40 35 14. For
    // -5.5 it is 1800 s above -6, which gives -6 30 0.
    long seconds = std::lround((*d - deg) * 3600.0);
    // Rounding can fill the degree: 39.9999 leaves 3599.64 s, which rounds to 3600 and would be
    // written as 60 minutes, so it becomes 40 0 0.
    if (seconds == 3600) {
      deg += 1;
      seconds = 0;
    }
    // Tested after the carry, since 99.9999 has become 100 by then.
    if (deg < -9 || deg > 99)
      usage("--lat " + text +
            ": hgrvet's degrees field holds -9..99 (two columns), so this latitude cannot be written");
    f.lat[0] = static_cast<int>(deg);
    f.lat[1] = static_cast<int>(seconds / 60);
    f.lat[2] = static_cast<int>(seconds % 60);
  }
  f.xltd = hgrvet_latitude(f.lat[0], f.lat[1], f.lat[2]);
  refuse_polar(text, f.xltd);
  return f;
}

calibrate::Station station_options(const Args& a, LatitudeFields* lat) {
  for (const char* k : {"name", "lat", "elev"})
    if (!a.has(k)) usage(std::string("missing option --") + k);
  calibrate::Station st;
  st.name = a.get("name");
  if (st.name.empty() || st.name.size() > 28)
    usage("--name \"" + st.name + "\": give 1 to 28 characters (hgrvet reads the name with A28)");
  for (char c : st.name)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      usage("--name: only printable ASCII characters");
  *lat = parse_latitude(a.get("lat"));
  for (int i = 0; i < 3; ++i) st.lat[i] = lat->lat[i];
  st.xltd = lat->xltd;
  // The same sum in double precision; the minutes and seconds are added to a negative degree too,
  // so -6 30 0 is -5.5.
  st.latitude_deg = lat->lat[0] + (lat->lat[2] / 60.0 + lat->lat[1]) / 60.0;
  const std::string& elev = a.get("elev");
  const auto z = calibrate::parse_length_m(elev);
  if (!z) usage("--elev " + elev + ": give the elevation with its unit, as 1208.5m or 3965ft");
  if (*z < -500 || *z > 9000) usage("--elev " + elev + ": outside -500..9000 m");
  st.elevation_m = *z;
  st.elevation_ft = *z / calibrate::kMetresPerFoot;
  // An elevation typed in feet keeps the number as typed, free of the rounding of a trip through
  // metres. The dereference relies on parse_length_m having accepted the same text above.
  if (elev.size() > 2 && elev.compare(elev.size() - 2, 2, "ft") == 0) {
    std::string num = elev.substr(0, elev.size() - 2);
    while (!num.empty() && num.back() == ' ') num.pop_back();
    st.elevation_ft = *calibrate::parse_number(num);
  }
  return st;
}

std::string latitude_note(const LatitudeFields& f) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s (%d %d %d), which hgrvet takes as %.6f", calibrate::latitude_record(f.lat).c_str(),
                f.lat[0], f.lat[1], f.lat[2], static_cast<double>(f.xltd));
  return buf;
}

}  // namespace hgrvet::tools
