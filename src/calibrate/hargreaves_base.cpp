// TEMPORARY TRANSCRIPTION: until hgrvet's src/et code is on main, these three
// functions restate its latitude conversion, DAYLIT and daily statements 1-5
// with the same constants and the same rounding (double evaluation, single
// precision at every store and at every argument of SIN, COS, ATAN, SQRT).
// They are to be replaced by calls into src/et; nothing else in the tool
// depends on how they are done.
#include "calibrate/hargreaves_base.h"

#include <cmath>

namespace hgrvet::calibrate {

namespace {
float SIN(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float COS(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float ATAN(float x) { return static_cast<float>(std::atan(static_cast<double>(x))); }
float SQRT(float x) { return x == 0.0f ? 0.0f : static_cast<float>(std::sqrt(static_cast<double>(x))); }
float store(double v) { return static_cast<float>(v); }
constexpr double kPi = 3.14159f, k0_033 = 0.033f, k0_017214 = 0.017214f, k2Pi = 6.28318f, k0_4093 = 0.4093f,
                 kHalfPi = 1.570795f, k37_586 = 37.586f;
constexpr double k1_8 = 1.8f, k0_0023 = 0.0023f, k17_8 = 17.8f, k0_016070867 = 0.016070867f;
}  // namespace

float hgrvet_latitude(int degrees, int minutes, int seconds) {
  const float XLAT2 = store(minutes);
  const float XLAT3 = store(seconds);
  const float DECM = store((XLAT3 / 60.0 + XLAT2) / 60.0);
  return store(degrees + static_cast<double>(DECM));
}

std::array<float, 366> hgrvet_ra_table(float XLTD, int NDYR) {
  std::array<float, 366> RA{};
  for (int I = 1; I <= NDYR; ++I) {
    const float PHI = store((XLTD * kPi) / 180.0);
    const float DR = store(COS(store(I * k0_017214)) * k0_033 + 1.0);
    const float DELTA = store(SIN(store(((I + 284) * k2Pi) / NDYR)) * k0_4093);
    const float A = store(-((static_cast<double>(SIN(PHI)) / COS(PHI)) * (static_cast<double>(SIN(DELTA)) / COS(DELTA))));
    const float OMEGA = store(kHalfPi - ATAN(store(A / static_cast<double>(SQRT(store(1.0 - static_cast<double>(A) * A))))));
    const float B = store(((static_cast<double>(OMEGA) * SIN(PHI)) * SIN(DELTA)) +
                          ((static_cast<double>(COS(PHI)) * COS(DELTA)) * SIN(OMEGA)));
    RA[I - 1] = store((k37_586 * DR) * B);
  }
  return RA;
}

float hgrvet_etohgrv(float RA, float TMX, float TMN, float TAV) {
  const float TMAX = store((TMX - 32.0) / k1_8);
  const float TMIN = store((TMN - 32.0) / k1_8);
  const float TAVG = store((TAV - 32.0) / k1_8);
  float ETOHGRV = store(((RA * k0_0023) * SQRT(store(static_cast<double>(TMAX) - TMIN))) * (k17_8 + TAVG));
  ETOHGRV = store(k0_016070867 * ETOHGRV);
  return ETOHGRV;
}

}  // namespace hgrvet::calibrate
