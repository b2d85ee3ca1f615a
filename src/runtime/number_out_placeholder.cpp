// Temporary exponent form for diagnostic values until the number output layer
// lands; replaced by number_out.cpp.
#include <cstdio>
#include <cstring>

#include "runtime/number_out.h"

namespace hgrvet::rt {

void format_exponent(float x, char out[16]) {
  char tmp[32];
  if (x != x || x - x != 0) {  // NaN or infinity
    std::snprintf(tmp, sizeof tmp, "%16s", x != x ? "NaN" : (x < 0 ? "-Inf" : "Inf"));
    std::memcpy(out, tmp, 16);
    return;
  }
  std::snprintf(tmp, sizeof tmp, "%.8e", static_cast<double>(x));  // d.dddddddde+XX
  const bool neg = tmp[0] == '-';
  const char* p = tmp + (neg ? 1 : 0);
  int e = 0;
  std::sscanf(std::strchr(p, 'e') + 1, "%d", &e);
  if (x != 0) e += 1;
  char digits[10] = {p[0], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], 0};
  std::snprintf(tmp, sizeof tmp, "%c0.%sE%c%02d", neg ? '-' : ' ', digits, e < 0 ? '-' : '+', e < 0 ? -e : e);
  std::memcpy(out, tmp, 16);
}

}  // namespace hgrvet::rt
