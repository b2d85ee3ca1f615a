// DAYLIT(NDYR, XLTD): day length, extraterrestrial radiation and each day's
// share of the year's daylight for every day 1..NDYR at latitude XLTD, left in
// the SOLAR tables H, RA and PDAY (element 366 untouched when NDYR is 365).
//
// DAYLIT is a checked program unit: its locals are marked undefined at its
// first entry only and keep their values between calls; the entry check
// compares the call record with its two dummy arguments (NDYR INTEGER, XLTD
// REAL, 4 bytes each); faults inside it name "_daylit_" in the location line
// and the call line of the main program in the caller line.
#pragma once
#include <cstdint>

#include "et/groups.h"
#include "runtime/checks.h"

namespace hgrvet::et {

// DAYLIT's own state for the run: the first-entry flag, its locals, and the
// record of the call in progress (filled by the caller with record_call).
struct DaylitState {
  rt::EntryMark entry;
  rt::CallRecord call;

  rt::Var<float> SUMH{"SUMH"};    // running sum of H(I), hours
  rt::Var<std::int32_t> I{"I"};   // day of the year
  rt::Var<float> PHI{"PHI"};      // latitude, rad
  rt::Var<float> DR{"DR"};        // inverse relative Earth-Sun distance
  rt::Var<float> DELTA{"DELTA"};  // solar declination, rad
  rt::Var<float> A{"A"};          // −tan φ tan δ, cosine of the sunset hour angle
  rt::Var<float> OMEGA{"OMEGA"};  // sunset hour angle, rad
  rt::Var<float> B{"B"};          // ωs sin φ sin δ + cos φ cos δ sin ωs

  // The results of earlier calls. DAYLIT is a pure function of NDYR and XLTD:
  // a call with the same two values (by bit pattern) gets the same tables and
  // leaves the same locals, so a completed call's results are kept, one slot
  // per parity of NDYR (a run alternates 365 and 366), and a later call with
  // the same arguments copies them back instead of working them out again.
  struct Result {
    bool valid = false;
    std::int32_t ndyr = 0;
    std::uint32_t xltd_bits = 0;
    float H[kDaysMax], RA[kDaysMax], PDAY[kDaysMax];
    float SUMH, PHI, DR, DELTA, A, OMEGA, B;
    std::int32_t I;
  };
  Result kept[2];
};

// The actual arguments of the one call, for record_call at the call statement.
inline constexpr rt::ArgDesc kIntegerArg{rt::ArgType::Integer, 4};
inline constexpr rt::ArgDesc kRealArg{rt::ArgType::Real, 4};

// The subroutine itself. The caller has made the call record in state.call.
void DAYLIT(DaylitState& state, const rt::Var<std::int32_t>& NDYR, const rt::Var<float>& XLTD,
            Solar& solar);

// The CALL statement: record the call at call_site, then DAYLIT.
void call_daylit(DaylitState& state, const rt::Site& call_site, const rt::Var<std::int32_t>& NDYR,
                 const rt::Var<float>& XLTD, Solar& solar);

}  // namespace hgrvet::et
