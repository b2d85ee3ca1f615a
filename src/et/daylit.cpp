// Solar geometry by FAO-56 (Allen et al. 1998) eqs. 21-25 and 34, with the
// declination of Cooper (1969), in single precision as the program writes it.
#include "et/daylit.h"

#include <bit>
#include <cstring>

#include "et/elemental.h"
#include "et/real.h"

namespace hgrvet::et {
namespace {

// Source lines of DAYLIT's statements, as its location line shows them:
//   201        SUBROUTINE DAYLIT(NDYR,XLTD)
//   203        COMMON /SOLAR/ H(366),P(366),RA(366),PDAY(366)
//   204        SUMH=0.
//   205        DO 10 I=1,NDYR
//   206        PHI=(XLTD*3.14159)/180.
//   207        DR=COS(I*0.017214)*0.033+1.
//   208        DELTA=SIN(((I+284)*6.28318)/NDYR)*0.4093
//   209        A=-((SIN(PHI)/COS(PHI))*(SIN(DELTA)/COS(DELTA)))
//   210        OMEGA=1.570795-ATAN(A/SQRT(1.-A*A))
//   211        H(I)=(24.*OMEGA)/3.14159
//   212        SUMH=H(I)+SUMH
//   213        B=((OMEGA*SIN(PHI))*SIN(DELTA))+((COS(PHI)*COS(DELTA))*SIN(OMEGA))
//   214        RA(I)=(37.586*DR)*B
//   215     10 CONTINUE
//   216        DO 20 I=1,NDYR
//   217        PDAY(I)=(H(I)/SUMH)*100.
//   218     20 CONTINUE
struct DaylitLines {
  rt::Site entry, loop1, phi, dr, delta, a, omega, h, sumh, b, ra, loop2, pday;
};
constexpr rt::Site at(int line) { return {rt::ProgUnit::Daylit, line}; }
constexpr DaylitLines kAt{
    .entry = at(201),
    .loop1 = at(205),
    .phi = at(206),
    .dr = at(207),
    .delta = at(208),
    .a = at(209),
    .omega = at(210),
    .h = at(211),
    .sumh = at(212),
    .b = at(213),
    .ra = at(214),
    .loop2 = at(216),
    .pday = at(217),
};

DaylitState::Result& slot_for(DaylitState& st, std::int32_t ndyr) { return st.kept[ndyr & 1]; }

// A call with arguments that an earlier call completed with: its tables and
// locals back in place. NDYR below 1 (no day computed) and above the tables
// are never kept, and always take the statements.
bool kept_length(std::int32_t ndyr) { return ndyr >= 1 && ndyr <= kDaysMax; }

// Each local of DAYLIT with its kept value, and each table with its kept copy.
template <class Local, class Table>
void pair_up(DaylitState& st, DaylitState::Result& r, Solar& solar, Local local, Table table) {
  local(st.SUMH, r.SUMH);
  local(st.I, r.I);
  local(st.PHI, r.PHI);
  local(st.DR, r.DR);
  local(st.DELTA, r.DELTA);
  local(st.A, r.A);
  local(st.OMEGA, r.OMEGA);
  local(st.B, r.B);
  table(solar.H, r.H);
  table(solar.RA, r.RA);
  table(solar.PDAY, r.PDAY);
}

bool reuse(DaylitState& st, std::int32_t ndyr, float xltd, Solar& solar) {
  if (!kept_length(ndyr)) return false;
  DaylitState::Result& r = slot_for(st, ndyr);
  if (!r.valid || r.ndyr != ndyr || r.xltd_bits != std::bit_cast<std::uint32_t>(xltd)) return false;
  const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(ndyr);
  pair_up(
      st, r, solar, [](auto& var, const auto& kept) { var = kept; },
      [bytes](auto& table, const float* kept) { std::memcpy(&table.raw(1), kept, bytes); });
  return true;
}

void keep(DaylitState& st, std::int32_t ndyr, float xltd, Solar& solar) {
  if (!kept_length(ndyr)) return;
  DaylitState::Result& r = slot_for(st, ndyr);
  r.valid = true;
  r.ndyr = ndyr;
  r.xltd_bits = std::bit_cast<std::uint32_t>(xltd);
  const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(ndyr);
  pair_up(
      st, r, solar, [](const auto& var, auto& kept) { kept = var.unchecked(); },
      [bytes](const auto& table, float* kept) { std::memcpy(kept, &table.raw(1), bytes); });
}

}  // namespace

void DAYLIT(DaylitState& st, const rt::Var<std::int32_t>& NDYR, const rt::Var<float>& XLTD,
            Solar& solar) {
  rt::check_entry(st.call, kAt.entry, {kIntegerArg, kRealArg});
  rt::mark_undefined(st.entry, st.SUMH, st.I, st.PHI, st.DR, st.DELTA, st.A, st.OMEGA, st.B);
  auto& SUMH = st.SUMH;
  auto& I = st.I;
  auto& PHI = st.PHI;
  auto& DR = st.DR;
  auto& DELTA = st.DELTA;
  auto& A = st.A;
  auto& OMEGA = st.OMEGA;
  auto& B = st.B;
  // The checks below can only fail on arguments no completed call had.
  const std::int32_t ndyr = NDYR.unchecked();
  const float xltd = XLTD.unchecked();
  if (reuse(st, ndyr, xltd, solar)) return;

  SUMH = 0.0f;
  // The elementary functions are pure: SIN and COS of PHI, the same every day,
  // are taken on the first day only, and SIN and COS of DELTA once a day, with
  // the same results as calling them at each use.
  float sin_phi = 0.0f, cos_phi = 0.0f;
  bool first_day = true;
  // DO 10 I = 1, NDYR: the trip count is fixed when the loop starts.
  I = 1;
  for (std::int32_t trips = NDYR.use(kAt.loop1); trips > 0; --trips, I = wrap_add(I.unchecked(), 1)) {
    PHI = sgl((dbl(XLTD.use(kAt.phi)) * dbl(kPi)) / dbl(kHalfTurn));

    const float cos_day = COS(sgl(static_cast<double>(I.unchecked()) * dbl(kDistanceStep)), kAt.dr);
    DR = sgl(dbl(cos_day) * dbl(kDistanceAmplitude) + 1.0);

    const std::int32_t day_offset = wrap_add(I.unchecked(), kDeclinationOffset);
    const double decl_angle =
        (static_cast<double>(day_offset) * dbl(kTwoPi)) / static_cast<double>(NDYR.use(kAt.delta));
    DELTA = sgl(dbl(SIN(sgl(decl_angle), kAt.delta)) * dbl(kDeclinationAmplitude));

    if (first_day) {
      sin_phi = SIN(PHI.unchecked(), kAt.a);
      cos_phi = COS(PHI.unchecked(), kAt.a);
      first_day = false;
    }
    const float sin_delta = SIN(DELTA.unchecked(), kAt.a);
    const float cos_delta = COS(DELTA.unchecked(), kAt.a);
    A = sgl(-((dbl(sin_phi) / dbl(cos_phi)) * (dbl(sin_delta) / dbl(cos_delta))));

    // ωs = arccos(A), written π/2 − atan(A / √(1 − A²)).
    const float root = SQRT(sgl(1.0 - dbl(A.unchecked()) * dbl(A.unchecked())), kAt.omega);
    OMEGA = sgl(dbl(kHalfPi) - dbl(ATAN(sgl(dbl(A.unchecked()) / dbl(root)))));

    solar.H.store(kAt.h, I.unchecked()) = sgl((dbl(kHoursPerDay) * dbl(OMEGA.unchecked())) / dbl(kPi));

    const float h_i = solar.H.fetch(kAt.sumh, I.unchecked());
    SUMH = sgl(dbl(h_i) + dbl(SUMH.use(kAt.sumh)));

    const float sin_omega = SIN(OMEGA.unchecked(), kAt.b);
    B = sgl(((dbl(OMEGA.unchecked()) * dbl(sin_phi)) * dbl(sin_delta)) +
            ((dbl(cos_phi) * dbl(cos_delta)) * dbl(sin_omega)));

    solar.RA.store(kAt.ra, I.unchecked()) = sgl((dbl(kRadiationFactor) * dbl(DR.unchecked())) * dbl(B.unchecked()));
  }

  // DO 20 I = 1, NDYR: each day's share, once SUMH holds the year's total.
  I = 1;
  for (std::int32_t trips = NDYR.use(kAt.loop2); trips > 0; --trips, I = wrap_add(I.unchecked(), 1)) {
    const float h_i = solar.H.fetch(kAt.pday, I.unchecked());
    const float sum = SUMH.use(kAt.pday);
    solar.PDAY.store(kAt.pday, I.unchecked()) = sgl((dbl(h_i) / dbl(sum)) * dbl(kPercent));
  }
  keep(st, ndyr, xltd, solar);
}

void call_daylit(DaylitState& state, const rt::Site& call_site, const rt::Var<std::int32_t>& NDYR,
                 const rt::Var<float>& XLTD, Solar& solar) {
  rt::record_call(state.call, call_site, {kIntegerArg, kRealArg});
  DAYLIT(state, NDYR, XLTD, solar);
}

}  // namespace hgrvet::et
