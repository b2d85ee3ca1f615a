// Number output: Iw, Fw.d and the exponent form of diagnostic values.
// (Placeholder declaration; the full layer lands with the formatted records.)
#pragma once

namespace hgrvet::rt {

// The diagnostic value insert: exponent form in 16 columns, 9 digits after the
// point, upper-case E: -5.5 gives "-0.550000000E+01".
void format_exponent(float x, char out[16]);

}  // namespace hgrvet::rt
