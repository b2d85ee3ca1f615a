// The bounds of the plausibility checks of a station's data: the weather
// CSV's (kit/weather/plausibility) and hgrvet-check's of a daily file hold a
// station's data to them, and the help texts name them from here.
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

// The warmest calendar month's mean maximum temperature outside these:
// degrees C under an F header keep a July of 30 C maxima below 50 F, degrees
// F under a C header put a warm month above 55 C. The weather reader applies the C
// bounds to a column of either unit and, for an F column, writes the bounds
// as kWarmestMaxLowF and kWarmestMaxHighF; hgrvet-check, whose daily file
// holds degrees F, applies those F bounds. 10 C is 50 F; 55 C is 131 F, one
// degree beyond the 130 F that hgrvet-check and the help texts name.
inline constexpr double kWarmestMaxLowC = 10.0;
inline constexpr double kWarmestMaxHighC = 55.0;
inline constexpr double kWarmestMaxLowF = 50.0;
inline constexpr double kWarmestMaxHighF = 130.0;

// A month whose mean ratio of the measured solar radiation to the clear-sky
// one (Rs/Rso) lies outside these: MJ/m2 under a langley header read 24 times
// too dark, langleys under an MJ/m2 header 24 times too bright.
inline constexpr double kRsRsoLow = 0.3;
inline constexpr double kRsRsoHigh = 1.1;

// Relative humidity in percent that never exceeds this many percent is a
// fraction: the driest desert air reaches more than 1.5 % every night.
inline constexpr double kFractionRhPct = 1.5;

// A dew point column under an F header that holds degrees C: every month's
// mean dew point below kDewHighestC, and a month's more than kDewGapC below
// its mean minimum (a dry station's summer has such a gap, but its humid
// season brings a month's mean dew point above 0 C).
inline constexpr double kDewHighestC = 0.0;
inline constexpr double kDewGapC = 20.0;

// A year of at least 330 days whose ASCE ETos comes to less or more than
// these millimetres: a unit mistake in a weather column moves a year's ETos
// out of them, and inches under an mm header make it 25.4 times too small.
inline constexpr double kEtosYearLowMm = 400.0;
inline constexpr double kEtosYearHighMm = 3000.0;

}  // namespace hgrvet::kit
