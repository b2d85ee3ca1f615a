// Number texts through hgrvet's own run-time: the Fw.d output field
// (rt::format_fixed) and the list-directed REAL conversion (rt::convert_real).
#include "kit/hgrvet/number_text.h"

#include "kit/base/failure.h"
#include "runtime/number_in.h"
#include "runtime/number_out.h"

namespace hgrvet::kit {

std::string hgrvet_fixed(float x, int w, int d) {
  std::string field(static_cast<std::size_t>(w), ' ');
  rt::format_fixed(x, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(d), field.data());
  return field;
}

float hgrvet_read_real(std::string_view text) {
  // The run-time's short form first (a plain decimal of at most 10 digits),
  // whose value is the one the full conversion gives the same text.
  if (!text.empty() && text.back() >= '0' && text.back() <= '9') {
    const char* const end = text.data() + text.size();
    const rt::PlainReal plain = rt::scan_plain_real(text.data(), end);
    if (plain.end == end) return plain.value;
  }
  float v = 0.0f;
  // The texts this tool writes are plain decimals well inside the REAL range;
  // any other outcome is a fault of the tool itself, reported on its one road.
  if (rt::convert_real(text, &v).status != rt::ConvStatus::Ok)
    throw Failure("internal error: the REAL text \"" + std::string(text) + "\" does not read back");
  return v;
}

bool hgrvet_convert_real(std::string_view text, float* value) {
  return rt::convert_real(text, value).status == rt::ConvStatus::Ok;
}

}  // namespace hgrvet::kit
