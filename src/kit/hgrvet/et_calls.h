// hgrvet's reference-ET statements called from a companion tool: the latitude
// conversion, the CALL of DAYLIT and the day's Hargreaves value, with hgrvet's
// own sites. Inside a LibraryCalls scope a report of theirs (a polar latitude,
// a maximum below the minimum) arrives as a LibraryFault.
#pragma once
#include <array>
#include <cstdint>

namespace hgrvet::kit {

// XLTD from the three latitude fields, added as they stand.
float hgrvet_latitude(std::int32_t degrees, std::int32_t minutes, std::int32_t seconds);

// RA(1..ndyr) as DAYLIT leaves it for latitude xltd; element i-1 is day i.
std::array<float, 366> daylit_ra(float xltd, int ndyr);

// ETOHGRV of one day (inches, before the coefficient) from RA of the day and
// the record's TMX, TMN, TAV in degrees Fahrenheit.
float hargreaves_value(float ra, float tmx, float tmn, float tav);

}  // namespace hgrvet::kit
