// Units of the weather columns and of the station elevation. Every quantity is
// carried in one working unit: degrees Celsius, millimetres, kilopascals,
// percent, MJ per square metre per day, metres per second, metres.
#pragma once
#include <cstdint>
#include <numbers>
#include <optional>
#include <string_view>

namespace hgrvet::kit {

constexpr double kMmPerInch = 25.4;
constexpr double kMetresPerFoot = 0.3048;
constexpr double kMjPerLangley = 0.041868;      // 1 cal/cm2 = 41868 J/m2
constexpr double kMjPerWm2Day = 0.0864;         // 1 W/m2 over 86400 s
constexpr double kMsPerMph = 0.44704;          // 1609.344 m over 3600 s
constexpr double kMjPerJcm2 = 0.01;             // 1 J/cm2 = 10000 J/m2
constexpr double kMsPerKmh = 1000.0 / 3600.0;
constexpr double kMsPerKnot = 1852.0 / 3600.0;  // one nautical mile an hour
constexpr double kMsPerKmDay = 1000.0 / 86400.0;
constexpr double kMsPerMileDay = 1609.344 / 86400.0;

// A latitude in radians, as the ASCE computation and the clear sky take it.
constexpr double kPi = std::numbers::pi;
inline double degrees_to_radians(double degrees) { return degrees * kPi / 180.0; }

inline double fahrenheit_to_celsius(double f) { return (f - 32.0) / 1.8; }
inline double celsius_to_fahrenheit(double c) { return c * 1.8 + 32.0; }

// A length written with its unit, "1208.5m" or "3965ft" (also "1208.5 m");
// nothing when the text is not of that form. Result in metres.
std::optional<double> parse_length_m(std::string_view text);

// A whole decimal number of the text (no unit, no trailing characters).
std::optional<double> parse_number(std::string_view text);
// A whole number of at most 18 digits, held in 64 bits on every platform (a
// long has 32 bits on Windows), so no text can overflow it.
std::optional<std::int64_t> parse_integer(std::string_view text);

}  // namespace hgrvet::kit
