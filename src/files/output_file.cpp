#include "files/output_file.h"

#include "runtime/format.h"
#include "runtime/io.h"
#include "runtime/number_out.h"
#include "runtime/units.h"

namespace hgrvet::files {
namespace {

constexpr std::size_t offset_of(std::size_t field) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < field; ++i) at += kDayFields[i].w;
  return at;
}
static_assert(offset_of(7) == kDayLine);

template <std::size_t F>
void integer_field(char* line, std::int32_t v) {
  static_assert(!kDayFields[F].real);
  rt::format_integer(v, kDayFields[F].w, line + offset_of(F));
}
template <std::size_t F>
void real_field(char* line, float v) {
  static_assert(kDayFields[F].real);
  rt::format_fixed(v, kDayFields[F].w, kDayFields[F].d, line + offset_of(F));
}

}  // namespace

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

void lay_out_day(char* line, std::int32_t IYEAR, std::int32_t DOY, std::int32_t IM, std::int32_t ID, float ETO,
                 float ETR, float PCP) {
  integer_field<0>(line, IYEAR);
  integer_field<1>(line, DOY);
  integer_field<2>(line, IM);
  integer_field<3>(line, ID);
  real_field<4>(line, ETO);
  real_field<5>(line, ETR);
  real_field<6>(line, PCP);
}

// The line is laid out straight in the output block when it has room, else
// on the stack and handed to the unit as any record.
void write_day(std::int32_t IYEAR, std::int32_t DOY, std::int32_t IM, std::int32_t ID, float ETO, float ETR,
               float PCP, const rt::Site& site) {
  rt::Connection& out = rt::units().get(kOutputUnit);
  if (char* line = out.record_room(kDayLine, site)) [[likely]] {
    lay_out_day(line, IYEAR, DOY, IM, ID, ETO, ETR, PCP);
    out.record_done(kDayLine);
    return;
  }
  char line[kDayLine];
  lay_out_day(line, IYEAR, DOY, IM, ID, ETO, ETR, PCP);
  out.write_record(std::string_view(line, kDayLine), site);
}

}  // namespace hgrvet::files
