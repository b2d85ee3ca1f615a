#include "et/hargreaves.h"

#include "et/elemental.h"
#include "et/real.h"

namespace hgrvet::et {

float real_of(std::int32_t field) { return sgl(static_cast<double>(field)); }

float degree_fraction(float XLAT3, float XLAT2) {
  return sgl(((dbl(XLAT3) / dbl(kSixty)) + dbl(XLAT2)) / dbl(kSixty));
}

float decimal_latitude(std::int32_t LLAT1, float DECM) {
  return sgl(static_cast<double>(LLAT1) + dbl(DECM));
}

float latitude_of(std::int32_t degrees, std::int32_t minutes, std::int32_t seconds) {
  const float XLAT2 = real_of(minutes);
  const float XLAT3 = real_of(seconds);
  const float DECM = degree_fraction(XLAT3, XLAT2);
  return decimal_latitude(degrees, DECM);
}

HargreavesDay hargreaves_day(float RA, float TMX, float TMN, float TAV, const rt::Site& sqrt_site) {
  HargreavesDay d{};
  d.TMAX = celsius(TMX);
  d.TMIN = celsius(TMN);
  d.TAVG = celsius(TAV);
  d.ETOHGRV = radiation_to_inches(hargreaves_radiation(RA, d.TMAX, d.TMIN, d.TAVG, sqrt_site));
  return d;
}

}  // namespace hgrvet::et
