// The single-precision elementary functions of the solar geometry and the
// Hargreaves computation. Each takes a REAL argument (the caller has already
// rounded an expression to float) and returns the float nearest the function
// value computed in double. The site is the calling statement, named by the
// location line of a domain diagnostic, which ends the run:
//   SIN, COS: |x| ≥ 823000 (infinities too) → 0202;
//   SQRT: x < 0 (−infinity too) → 0226; SQRT(+0) = SQRT(−0) = +0;
//   ATAN accepts everything (±infinity → ±1.57079637).
// A NaN argument passes every test and gives NaN without a report.
#pragma once
#include <cmath>

#include "runtime/site.h"

namespace hgrvet::et {

float SIN(float x, const rt::Site& site);
float COS(float x, const rt::Site& site);
float ATAN(float x);
// Reports 0226 for a negative argument; never returns.
[[noreturn]] void refuse_sqrt(float x, const rt::Site& site);

// Inline, as it runs once a day in the day loop and once a day in DAYLIT.
inline float SQRT(float x, const rt::Site& site) {
  if (x < 0.0f) [[unlikely]]
    refuse_sqrt(x, site);
  if (x == 0.0f) return 0.0f;  // −0 gives +0
  // A double square root rounded to float is the correctly rounded float root.
  return static_cast<float>(std::sqrt(static_cast<double>(x)));
}

}  // namespace hgrvet::et
