#include "files/daily_input.h"

#include "runtime/format.h"
#include "runtime/io.h"
#include "runtime/list_numbers.h"

namespace hgrvet::files {

void read_station_header(Blk2& blk2, rt::Array<std::int32_t, 3>& LLAT, rt::Var<std::int32_t>& I,
                         const rt::Site& site) {
  static const rt::Format header{"(A28 / 3I2)"};
  rt::Item items[4];
  items[0] = rt::item(blk2.NAME);
  for (I = 1; I.unchecked() <= 3; I = I.unchecked() + 1) items[I.unchecked()] = rt::item(LLAT.store(site, I.unchecked()));
  rt::read_formatted(kInputUnit, site, header, items, 4);
}

void read_study_period(rt::Var<float>& ELEV, rt::Var<std::int32_t>& BEGIN, rt::Var<std::int32_t>& END1,
                       const rt::Site& site) {
  const rt::Item items[] = {rt::item(ELEV), rt::item(BEGIN), rt::item(END1)};
  rt::read_list(kInputUnit, site, items, 3);
}

void read_day(DailyRecord& d, const rt::Site& site) {
  rt::read_numbers(kInputUnit, site, d.NY.ref(), d.IM.ref(), d.ID.ref(), d.JD.ref(), d.PCP.ref(), d.TMX.ref(),
                   d.TMN.ref(), d.TAV.ref());
}

}  // namespace hgrvet::files
