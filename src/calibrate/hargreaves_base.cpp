// The calibration's contact with hgrvet's reference-ET code (src/et): the
// latitude conversion, the CALL of DAYLIT and the daily statements 1 to 5,
// exactly as the main program runs them.
#include "calibrate/hargreaves_base.h"

#include <cstdint>

#include "et/daylit.h"
#include "et/groups.h"
#include "et/hargreaves.h"
#include "runtime/checks.h"

namespace hgrvet::calibrate {

namespace {
// The sites these calls stand for in hgrvet's main program. The tool refuses
// polar latitudes and maximum temperatures below the minimum before calling,
// so no check here ever reports and these lines are never shown.
constexpr rt::Site kDaylitCall{rt::ProgUnit::Main, 0};
constexpr rt::Site kSqrtSite{rt::ProgUnit::Main, 0};

// DAYLIT keeps its locals and its first-entry mark for the run, like the
// program unit it is; one state serves every call of the tool.
et::DaylitState& daylit_state() {
  static et::DaylitState state;
  return state;
}
}  // namespace

float hgrvet_latitude(int degrees, int minutes, int seconds) { return et::latitude_of(degrees, minutes, seconds); }

std::array<float, 366> hgrvet_ra_table(float xltd, int ndyr) {
  static et::Solar solar;
  rt::Var<std::int32_t> NDYR{"NDYR"};
  rt::Var<float> XLTD{"XLTD"};
  NDYR = ndyr;
  XLTD = xltd;
  et::call_daylit(daylit_state(), kDaylitCall, NDYR, XLTD, solar);
  std::array<float, 366> ra{};
  for (int i = 1; i <= ndyr; ++i) ra[static_cast<std::size_t>(i - 1)] = solar.RA.raw(i);
  return ra;
}

float hgrvet_etohgrv(float ra, float tmx, float tmn, float tav) {
  return et::hargreaves_day(ra, tmx, tmn, tav, kSqrtSite).ETOHGRV;
}

}  // namespace hgrvet::calibrate
