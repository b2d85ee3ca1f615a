#include "et/calendar.h"

#include "et/real.h"
#include "runtime/checks.h"

namespace hgrvet::et {
namespace {

// Source lines of IDATE's checked statements, as its location line shows them.
// IDATE follows DAYLIT in the program source:
//   222        SUBROUTINE IDATE(IM,ID,KM)
//   224        MT=0
//   225        DO 10 M=1,12
//   226        IM=M
//   227        MT=MON(M)+MT
//   228        IF(MT.GE.KM) GO TO 20
//   229     10 CONTINUE
//   230     20 MDIF=MT-KM
//   231        ID=MON(IM)-MDIF
// Nothing calls IDATE, so its faults are unreachable in a run; its location
// lines name its own link name.
constexpr rt::ProgUnit kIdateUnit = rt::ProgUnit::Idate;
struct IdateLines {
  rt::Site mt;    // MT = MON(M) + MT
  rt::Site test;  // IF (MT .GE. KM)
  rt::Site mdif;  // MDIF = MT - KM
  rt::Site id;    // ID = MON(IM) - MDIF
};
constexpr IdateLines kIdate{
    .mt = {kIdateUnit, 227},
    .test = {kIdateUnit, 228},
    .mdif = {kIdateUnit, 230},
    .id = {kIdateUnit, 231},
};

inline std::int32_t use_KM(const std::int32_t& KM, const rt::Site& site) {
  if (rt::is_undefined(KM)) [[unlikely]]
    rt::report_undefined("KM", site);
  return KM;
}

}  // namespace

void set_up_years(Blk1& blk1, Blk3& blk3, const rt::Site& mon2) {
  blk1.NDYR = 365;
  blk3.MON.store(mon2, 2) = 28;
}

std::int32_t leap_selector(std::int32_t IYEAR) { return IYEAR % 4 + 1; }

YearKind year_kind(std::int32_t IX) {
  switch (IX) {
    case 2:
      return YearKind::Common;
    case 3:
    case 4:
      return YearKind::Keep;
    default:  // 1, and −2..0 falling through the computed branch
      return YearKind::Leap;
  }
}

void set_leap_year(Blk1& blk1, Blk3& blk3, const rt::Site& mon2) {
  blk3.MON.store(mon2, 2) = 29;
  blk1.NDYR = 366;
}

void set_common_year(Blk1& blk1, Blk3& blk3, const rt::Site& mon2) {
  blk3.MON.store(mon2, 2) = 28;
  blk1.NDYR = 365;
}

void apply_leap_year_rule(Blk1& blk1, Blk3& blk3, std::int32_t& IX, const LeapYearSites& sites) {
  IX = leap_selector(blk1.IYEAR.unchecked());
  switch (year_kind(IX)) {
    case YearKind::Leap:
      set_leap_year(blk1, blk3, sites.leap_mon2);
      break;
    case YearKind::Common:
      set_common_year(blk1, blk3, sites.common_mon2);
      break;
    case YearKind::Keep:
      break;
  }
}

void IDATE(std::int32_t& IM, std::int32_t& ID, const std::int32_t& KM, Blk3& blk3) {
  std::int32_t MT = 0;
  for (std::int32_t M = 1; M <= 12; ++M) {
    IM = M;
    MT = wrap_add(blk3.MON.fetch(kIdate.mt, M), MT);
    if (MT >= use_KM(KM, kIdate.test)) break;
  }
  const std::int32_t MDIF = wrap_sub(MT, use_KM(KM, kIdate.mdif));
  ID = wrap_sub(blk3.MON.fetch(kIdate.id, IM), MDIF);
}

}  // namespace hgrvet::et
