#include "files/output_file.h"

#include "runtime/format.h"
#include "runtime/io.h"

namespace hgrvet::files {

void write_station_name(const rt::Chars<28>& NAME, const rt::Site& site) {
  static const rt::Format a28{"(A28)"};
  rt::write(kOutputUnit, site, a28, NAME);
}

void write_coefficient_row(const float (&row)[12], const rt::Site& site) {
  static const rt::Format f{"(12F6.3)"};
  rt::OutItem items[12];
  for (int m = 0; m < 12; ++m) items[m] = rt::out(row[m]);
  rt::write_formatted(kOutputUnit, site, f, items, 12);
}

void write_day(std::int32_t IYEAR, std::int32_t DOY, std::int32_t IM, std::int32_t ID, float ETO, float ETR,
               float PCP, const rt::Site& site) {
  static const rt::Format f{"(I4,I5,2I4,2F7.3,F6.2)"};
  rt::write(kOutputUnit, site, f, IYEAR, DOY, IM, ID, ETO, ETR, PCP);
}

}  // namespace hgrvet::files
