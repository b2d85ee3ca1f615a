// The coefficient file COEFHGRV.DAT and the station table it fills: for each of
// 15 stations a description record (A28), then 12 ETrs and 12 ETos monthly
// coefficients, each row read list-directed (it may span several records).
#pragma once
#include <cstdint>

#include "runtime/checks.h"
#include "runtime/chars.h"
#include "runtime/site.h"

namespace hgrvet::files {

constexpr int kStations = 15;
constexpr int kMonths = 12;
constexpr int kCoefUnit = 2;

// Shared group BLK2: the daily input file's station name and the descriptions.
struct Blk2 {
  rt::Var<rt::Chars<28>> NAME{"NAME"};
  rt::Array<rt::Chars<28>, kStations> STATION{"STATION"};
};

// Shared group BLK4: the coefficients and the chosen station number.
struct Blk4 {
  rt::Array<float, kMonths, kStations> COEF{"COEF"};    // ETrs, month by station
  rt::Array<float, kMonths, kStations> COEF1{"COEF1"};  // ETos, month by station
  rt::Var<std::int32_t> IFAC{"IFAC"};
};

// READ(2,'(A28)') STATION(I)
void read_description(Blk2& blk2, std::int32_t I, const rt::Site& site);
// READ(2,*) (ROW(J,I),J=1,12): twelve values, each element subscript-checked.
void read_coefficient_row(rt::Array<float, kMonths, kStations>& row, rt::Var<std::int32_t>& J, std::int32_t I,
                          const rt::Site& site);

}  // namespace hgrvet::files
