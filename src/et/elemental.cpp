#include "et/elemental.h"

#include <cmath>
#include <string>

#include "et/real.h"
#include "runtime/diagnostics.h"

namespace hgrvet::et {
namespace {

[[noreturn]] void refuse(rt::Msg m, float x, const rt::Site& site) {
  const std::string value = rt::value_insert(x);
  rt::report(m, {rt::text_insert(value)}, site);
}

// NaN compares false and passes; ±infinity is at least the bound.
inline void check_trig(float x, const rt::Site& site) {
  if (std::fabs(x) >= kTrigBound) [[unlikely]]
    refuse(rt::Msg::SinCosRange, x, site);
}

}  // namespace

float SIN(float x, const rt::Site& site) {
  check_trig(x, site);
  return sgl(std::sin(dbl(x)));
}

float COS(float x, const rt::Site& site) {
  check_trig(x, site);
  return sgl(std::cos(dbl(x)));
}

float ATAN(float x) { return sgl(std::atan(dbl(x))); }

void refuse_sqrt(float x, const rt::Site& site) { refuse(rt::Msg::SqrtNegative, x, site); }

}  // namespace hgrvet::et
