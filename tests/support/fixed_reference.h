// A second, deliberately plain Fw.d conversion for the tests: every step of
// the digit conversion (number_out.h) written out in order with strtod,
// ilogb and loops, no tables and no shortcuts. The program's conversion must
// give the same field for every REAL.
#pragma once
#include <string>

namespace hgrvet::test {

// The w characters of x written with Fw.d.
std::string reference_fixed(float x, int w, int d);

// The 16-character exponent form of x (9 significant digits), as the
// diagnostic value insert writes it, with an upper-case E.
std::string reference_exponent(float x);

}  // namespace hgrvet::test
