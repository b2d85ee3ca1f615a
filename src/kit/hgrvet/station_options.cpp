#include "kit/hgrvet/station_options.h"

namespace hgrvet::kit {

Station station_options(const Args& a, LatitudeFields* lat) {
  for (const char* k : {"name", "lat", "elev"})
    if (!a.has(k)) usage(std::string("missing option --") + k);
  return station_from_texts(a.get("name"), a.get("lat"), a.get("elev"), lat);
}

}  // namespace hgrvet::kit
