#include "files/coefficients.h"

#include "runtime/format.h"
#include "runtime/io.h"

namespace hgrvet::files {

void read_description(Blk2& blk2, std::int32_t I, const rt::Site& site) {
  static const rt::Format a28{"(A28)"};
  const rt::Item items[] = {rt::item(blk2.STATION.store(site, I))};
  rt::read_formatted(kCoefUnit, site, a28, items, 1);
}

void read_coefficient_row(rt::Array<float, kMonths, kStations>& row, rt::Var<std::int32_t>& J, std::int32_t I,
                          const rt::Site& site) {
  rt::Item items[kMonths];
  for (J = 1; J.unchecked() <= kMonths; J = J.unchecked() + 1) items[J.unchecked() - 1] = rt::item(row.store(site, J.unchecked(), I));
  rt::read_list(kCoefUnit, site, items, kMonths);
}

}  // namespace hgrvet::files
