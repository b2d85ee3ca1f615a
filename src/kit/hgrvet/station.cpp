#include "kit/hgrvet/station.h"

#include <cmath>

#include "kit/base/failure.h"
#include "kit/base/text_out.h"
#include "kit/base/units.h"
#include "kit/hgrvet/et_calls.h"
#include "kit/hgrvet/library_call.h"

namespace hgrvet::kit {

namespace {

// Degrees -9..99: the field has two columns. Minutes and seconds 0..59.
bool fits(int i, long v) { return i == 0 ? v >= -9 && v <= 99 : v >= 0 && v <= 59; }

// A latitude where DAYLIT's square root of the sunset angle fails on some day
// of either year length is refused, by DAYLIT's own check on the fault road.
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
        if (++n > 2) break;
      } else {
        part[n] += c;
      }
    }
    if (n != 2) usage("--lat " + text + ": give DD:MM:SS or decimal degrees");
    for (int i = 0; i < 3; ++i) {
      const auto v = parse_integer(part[i]);
      if (!v) usage("--lat " + text + ": the " + kField[i] + " field " + quote_text(part[i]) + " is not a whole number");
      if (!fits(i, *v))
        usage("--lat " + text + ": the " + kField[i] + " field " + std::to_string(*v) + " is outside " +
              (i == 0 ? "-9..99 (two columns in hgrvet's daily input file)" : "0..59"));
      f.lat[i] = static_cast<int>(*v);
    }
  } else {
    const auto d = parse_number(text);
    if (!d) usage("--lat " + text + ": give DD:MM:SS or decimal degrees");
    f.from_decimal = true;
    f.decimal = *d;
    // hgrvet adds the fields as they stand, degrees + (seconds/60 + minutes)/60,
    // so the degrees field is the whole degrees below the value (-5.5 is -6 and
    // 30 minutes) and the rest is written to the nearest second.
    double deg = std::floor(*d);
    long seconds = std::lround((*d - deg) * 3600.0);
    if (seconds == 3600) {
      deg += 1;
      seconds = 0;
    }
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

Station station_from_texts(const std::string& name, const std::string& lat, const std::string& elev,
                           LatitudeFields* fields) {
  Station st;
  st.name = name;
  if (st.name.empty() || st.name.size() > 28)
    usage("--name " + quote_text(st.name) + ": give 1 to 28 characters (hgrvet reads the name with A28)");
  for (char c : st.name)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      usage("--name: only printable ASCII characters");
  const LatitudeFields f = parse_latitude(lat);
  for (int i = 0; i < 3; ++i) st.lat[i] = f.lat[i];
  st.xltd = f.xltd;
  st.latitude_deg = f.lat[0] + (f.lat[2] / 60.0 + f.lat[1]) / 60.0;
  if (f.from_decimal) st.latitude_given = lat;
  if (fields != nullptr) *fields = f;
  const auto z = parse_length_m(elev);
  if (!z) usage("--elev " + elev + ": give the elevation with its unit, as 1208.5m or 3965ft");
  if (*z < -500 || *z > 9000) usage("--elev " + elev + ": outside -500..9000 m");
  st.elevation_m = *z;
  st.elevation_ft = *z / kMetresPerFoot;
  if (elev.size() > 2 && elev.compare(elev.size() - 2, 2, "ft") == 0) {
    std::string num = elev.substr(0, elev.size() - 2);
    while (!num.empty() && num.back() == ' ') num.pop_back();
    st.elevation_ft = *parse_number(num);
  }
  return st;
}

std::string latitude_record(const int lat[3]) {
  std::string s;
  for (int i = 0; i < 3; ++i) {
    // I2 input skips leading zeros, so 5 is written 05 like the header examples.
    s += fmt(lat[i] < 0 ? "%2d" : "%02d", lat[i]);
  }
  return s;
}

std::string latitude_note(const LatitudeFields& f) {
  return fmt("%s (%d %d %d), which hgrvet takes as %.6f", latitude_record(f.lat).c_str(), f.lat[0], f.lat[1], f.lat[2],
             static_cast<double>(f.xltd));
}

std::vector<std::string> station_name_words(const std::string& name) {
  static const char* const kNoPlace[] = {"SAMPLE", "STATION", "STN", "SITE", "WEATHER", "THE", "OF", "AT", "AND",
                                         "DE",     "LA",      "LE",  "EL",   "VAN",     "VON", "DER", "DEN"};
  std::vector<std::string> words;
  std::string w;
  auto end_word = [&] {
    bool place = w.size() > 1;
    for (const char* n : kNoPlace) place = place && w != n;
    if (place) words.push_back(w);
    w.clear();
  };
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || u >= 0x80)
      w += c;
    else if (u >= 'a' && u <= 'z')
      w += static_cast<char>(u - 'a' + 'A');
    else
      end_word();
  }
  end_word();
  return words;
}

bool same_station_name(const std::string& a, const std::string& b) {
  const std::vector<std::string> x = station_name_words(a), y = station_name_words(b);
  if (x.empty() || y.empty()) return true;
  for (const std::string& w : x)
    for (const std::string& v : y)
      if (w == v) return true;
  return false;
}

}  // namespace hgrvet::kit
