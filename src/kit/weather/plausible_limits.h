// The bounds of the plausibility checks that more than one program applies:
// the weather CSV's (kit/weather/plausibility) and hgrvet-check's of a daily
// file hold a station's data to the same numbers.
#pragma once

namespace hgrvet::kit {

// A year's precipitation above the yearly mean of the wettest stations on
// record (Mawsynram and Cherrapunji, India, about 11,900 mm): no station
// measures it in an ordinary year, and millimetres under an inches header
// give it wherever a year brings 470 mm or more (De Bilt's 825 mm as 825 in
// are 20,955 mm).
inline constexpr double kWettestYearMm = 12000.0;

// A month whose mean average temperature lies more than this many degrees C
// below its mean minimum or above its mean maximum: an average taken over
// another observation day than the extremes' shifts a month's mean by a
// degree or two, never by 3 C; degrees C under an F header put a month 9 C
// or more below its minimum wherever the average is above -20 C.
inline constexpr double kAverageMarginC = 3.0;

}  // namespace hgrvet::kit
