// The latitude conversion and the daily Hargreaves computation (Hargreaves &
// Samani 1985), one function per statement, so that the main program keeps its
// check sites (defined checks of TMX, TMN, TAV, ETOHGRV; RA(DOY), COEF(IM,IFAC),
// COEF1(IM,IFAC) fetched) in statement order between them. Each function takes
// already-checked operands and returns the REAL value its statement stores.
//
// Latitude conversion, four statements:
//   XLAT2 = LLAT(2)                    real_of(LLAT(2))
//   XLAT3 = LLAT(3)                    real_of(LLAT(3))
//   DECM  = ((XLAT3/60) + XLAT2)/60    degree_fraction(XLAT3, XLAT2)
//   XLTD  = LLAT(1) + DECM             decimal_latitude(LLAT(1), DECM)
// The fields are added as they stand: −5, 30, 0 gives −4.5.
//
// The day, nine statements:
//   1-3  TMAX, TMIN, TAVG = (T − 32)/1.8                           celsius(T)
//   4    ETOHGRV = ((RA(DOY)×0.0023) × SQRT(TMAX−TMIN)) × (17.8+TAVG)
//                                                                  hargreaves_radiation(...)
//   5    ETOHGRV = 0.016070867 × ETOHGRV                           radiation_to_inches(ETOHGRV)
//   6-7  ETR, ETO = COEF(IM,IFAC) or COEF1(IM,IFAC) × ETOHGRV      times_coefficient(c, ETOHGRV)
//   8-9  IF (ETOHGRV ≤ 0) ETR, ETO = 0                             zero_unless_positive(ETOHGRV, et)
// Statement 4 is in MJ m⁻² day⁻¹ and is rounded to REAL before statement 5.
// Where both operands of an operation are NaN (TMAX − TMIN, the last product of
// statement 4, the coefficient times ETOHGRV), the left one's NaN is kept.
#pragma once
#include <cstdint>

#include "et/elemental.h"
#include "et/real.h"
#include "runtime/site.h"

namespace hgrvet::et {

// --- Latitude conversion ---
float real_of(std::int32_t field);
float degree_fraction(float XLAT3, float XLAT2);
float decimal_latitude(std::int32_t LLAT1, float DECM);
// The four statements in order, for degrees, minutes and seconds as read.
float latitude_of(std::int32_t degrees, std::int32_t minutes, std::int32_t seconds);

// --- The day ---
// (The statements of the day are inline: the day loop runs them for every record.)
inline float celsius(float fahrenheit) {
  return sgl((dbl(fahrenheit) - dbl(kFahrenheitOffset)) / dbl(kFahrenheitPerCelsius));
}
// SQRT of the single-precision TMAX − TMIN reports 0226 at sqrt_site when
// negative. The product RA × 0.0023 stays in double meanwhile.
inline float hargreaves_radiation(float RA, float TMAX, float TMIN, float TAVG, const rt::Site& sqrt_site) {
  const double ra_part = dbl(RA) * dbl(kHargreaves);
  const float root = SQRT(sgl(sub(dbl(TMAX), dbl(TMIN))), sqrt_site);
  return sgl(mul(mul(ra_part, dbl(root)), dbl(kHargreavesOffset) + dbl(TAVG)));
}
inline float radiation_to_inches(float ETOHGRV) { return sgl(dbl(kInchesPerMegajoule) * dbl(ETOHGRV)); }
inline float times_coefficient(float coef, float ETOHGRV) { return sgl(mul(dbl(coef), dbl(ETOHGRV))); }
// An ordinary comparison: a NaN ETOHGRV keeps et as it is, +infinity passes.
inline float zero_unless_positive(float ETOHGRV, float et) { return ETOHGRV <= 0.0f ? 0.0f : et; }

// Statements 1 to 5 for one day: the Hargreaves value before the coefficient.
struct HargreavesDay {
  float TMAX, TMIN, TAVG;
  float ETOHGRV;  // inches per day
};
HargreavesDay hargreaves_day(float RA, float TMX, float TMN, float TAV, const rt::Site& sqrt_site);

}  // namespace hgrvet::et
