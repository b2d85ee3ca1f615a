// Number texts as hgrvet writes and reads them: the Fw.d output field (for the
// (12F6.3) coefficient rows) and the REAL value that hgrvet's list-directed
// input makes of a text (coefficients and daily temperatures read back). The
// calibration computes with exactly the values hgrvet will hold.
#pragma once
#include <string>
#include <string_view>

namespace hgrvet::kit {

// The w characters of x written with Fw.d.
std::string hgrvet_fixed(float x, int w, int d);

// The REAL that a list-directed READ stores for the text of one value, for the
// plain decimal texts this tool writes (at most 10 significant digits).
float hgrvet_read_real(std::string_view text);

// The REAL that a list-directed READ stores for any value text; false when
// the READ would end the run with a conversion diagnostic instead, or leave
// the item unchanged (a value too small for REAL).
bool hgrvet_convert_real(std::string_view text, float* value);

}  // namespace hgrvet::kit
