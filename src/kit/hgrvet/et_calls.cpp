#include "kit/hgrvet/et_calls.h"

#include "et/daylit.h"
#include "et/groups.h"
#include "et/hargreaves.h"
#include "kit/hgrvet/sites.h"

namespace hgrvet::kit {

float hgrvet_latitude(std::int32_t degrees, std::int32_t minutes, std::int32_t seconds) {
  return et::latitude_of(degrees, minutes, seconds);
}

std::array<float, 366> daylit_ra(float xltd, int ndyr) {
  // DAYLIT keeps its locals and its first-entry mark for the run, as the
  // program unit it is; one state serves every call of the tool.
  static et::DaylitState state;
  static et::Solar solar;
  rt::Var<std::int32_t> NDYR{"NDYR"};
  rt::Var<float> XLTD{"XLTD"};
  NDYR = ndyr;
  XLTD = xltd;
  et::call_daylit(state, site::kCallDaylit, NDYR, XLTD, solar);
  std::array<float, 366> ra{};
  for (int i = 1; i <= ndyr; ++i) ra[static_cast<std::size_t>(i - 1)] = solar.RA.raw(i);
  return ra;
}

float hargreaves_value(float ra, float tmx, float tmn, float tav) {
  return et::hargreaves_day(ra, tmx, tmn, tav, site::kEtohgrv).ETOHGRV;
}

}  // namespace hgrvet::kit
