// REAL arithmetic of the reference ET computation.
//
// A REAL variable is a float. An expression is evaluated one operation at a
// time in double precision, in the order its parentheses give; the result is
// rounded to float only where it is stored into a REAL variable or table
// element, or where it becomes the argument of SIN, COS, ATAN or SQRT. Real
// constants are the floats nearest the decimals as written, so every constant
// below is a float, entered into double expressions exactly, and its bit
// pattern is pinned by a static_assert.
//
// The build must neither contract a*b+c into a fused multiply-add nor keep
// intermediates in extended precision (-ffp-contract=off, SSE2 doubles);
// tests/et/arithmetic_test.cpp fails if it does.
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>

namespace hgrvet::et {

// Round a double intermediate to REAL (round to nearest, ties to even).
inline float sgl(double x) { return static_cast<float>(x); }
// A REAL operand entering a double expression (exact).
constexpr double dbl(float x) { return static_cast<double>(x); }

// The binary operations of the day's arithmetic where both operands may be
// NaN. With one NaN operand the processor's result is that NaN whichever way
// round the compiler puts the operands; with two it keeps the operand the
// compiler happened to put first, which differs between compilers for the
// commutative operations. The rule here: the left operand's NaN, in the order
// the statement is written, made quiet as an operation makes it.
inline double quiet_nan_of(double nan) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(nan) | (std::uint64_t{1} << 51));
}
inline bool both_nan(double a, double b) { return std::isnan(a) && std::isnan(b); }
inline double sub(double a, double b) { return both_nan(a, b) ? quiet_nan_of(a) : a - b; }
inline double mul(double a, double b) { return both_nan(a, b) ? quiet_nan_of(a) : a * b; }

// INTEGER arithmetic wraps as 32-bit two's complement.
constexpr std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// --- Solar geometry of DAYLIT (FAO-56, Allen et al. 1998, eqs. 21-25, 34) ---

// π as the program writes it, 3.14159012; not the float π 3.14159274 (40490FDB).
inline constexpr float kPi = 3.14159f;
static_assert(std::bit_cast<std::uint32_t>(kPi) == 0x40490FD0u);
// Degrees in a half turn.
inline constexpr float kHalfTurn = 180.0f;
static_assert(std::bit_cast<std::uint32_t>(kHalfTurn) == 0x43340000u);
// Amplitude of the inverse relative Earth-Sun distance, dr = 1 + 0.033 cos(2πJ/365).
inline constexpr float kDistanceAmplitude = 0.033f;
static_assert(std::bit_cast<std::uint32_t>(kDistanceAmplitude) == 0x3D072B02u);
// Daily angle step of the distance term, 2π/365 = 0.0172142 rounded to 0.017214;
// kept for leap years too.
inline constexpr float kDistanceStep = 0.017214f;
static_assert(std::bit_cast<std::uint32_t>(kDistanceStep) == 0x3C8D0460u);
// Day offset of the declination, δ = 0.4093 sin(2π(284 + J)/N) (Cooper 1969); INTEGER.
inline constexpr std::int32_t kDeclinationOffset = 284;
// 2π as written, 6.28318024: exactly twice kPi.
inline constexpr float kTwoPi = 6.28318f;
static_assert(std::bit_cast<std::uint32_t>(kTwoPi) == 0x40C90FD0u);
static_assert(kTwoPi == 2.0f * kPi);
// Amplitude of the declination: 23.45° × π/180 = 0.40928 rad, written 0.4093.
inline constexpr float kDeclinationAmplitude = 0.4093f;
static_assert(std::bit_cast<std::uint32_t>(kDeclinationAmplitude) == 0x3ED18FC5u);
// π/2 as written, 1.57079506: exactly half kPi; arccos(x) = π/2 − atan(x/√(1−x²)).
inline constexpr float kHalfPi = 1.570795f;
static_assert(std::bit_cast<std::uint32_t>(kHalfPi) == 0x3FC90FD0u);
static_assert(kHalfPi == kPi / 2.0f);
// Hours per day: day length N = 24 ωs / π (FAO-56 eq. 34).
inline constexpr float kHoursPerDay = 24.0f;
static_assert(std::bit_cast<std::uint32_t>(kHoursPerDay) == 0x41C00000u);
// Ra factor (24 × 60 / π) × Gsc with the solar constant Gsc = 0.0820 MJ m⁻² min⁻¹:
// 1440 / 3.14159265 × 0.0820 = 37.5866, written 37.586 (FAO-56 eq. 21).
inline constexpr float kRadiationFactor = 37.586f;
static_assert(std::bit_cast<std::uint32_t>(kRadiationFactor) == 0x42165810u);
// Percent.
inline constexpr float kPercent = 100.0f;
static_assert(std::bit_cast<std::uint32_t>(kPercent) == 0x42C80000u);

// --- Latitude conversion and the daily Hargreaves computation ---
// Hargreaves & Samani (1985): ET0 = 0.0023 Ra (T + 17.8) √(Tmax − Tmin), Ra in
// its evaporation equivalent.

// Seconds per minute and minutes per degree.
inline constexpr float kSixty = 60.0f;
static_assert(std::bit_cast<std::uint32_t>(kSixty) == 0x42700000u);
// Offset of the Fahrenheit scale.
inline constexpr float kFahrenheitOffset = 32.0f;
static_assert(std::bit_cast<std::uint32_t>(kFahrenheitOffset) == 0x42000000u);
// Fahrenheit degrees per Celsius degree, 1.79999995.
inline constexpr float kFahrenheitPerCelsius = 1.8f;
static_assert(std::bit_cast<std::uint32_t>(kFahrenheitPerCelsius) == 0x3FE66666u);
// Hargreaves coefficient.
inline constexpr float kHargreaves = 0.0023f;
static_assert(std::bit_cast<std::uint32_t>(kHargreaves) == 0x3B16BB99u);
// Hargreaves temperature offset, degrees Celsius, 17.7999992.
inline constexpr float kHargreavesOffset = 17.8f;
static_assert(std::bit_cast<std::uint32_t>(kHargreavesOffset) == 0x418E6666u);
// MJ m⁻² day⁻¹ to inches of water per day: 0.4082 mm per MJ m⁻² (about 1/λ, the
// latent heat of vaporisation λ = 2.45 MJ kg⁻¹) over 25.4 mm per inch.
inline constexpr float kInchesPerMegajoule = 0.016070867f;
static_assert(std::bit_cast<std::uint32_t>(kInchesPerMegajoule) == 0x3C83A70Du);
static_assert(static_cast<float>(0.4082 / 25.4) == kInchesPerMegajoule);

// --- Elementary functions ---

// SIN and COS refuse arguments of this magnitude or more (diagnostic 0202).
inline constexpr float kTrigBound = 823000.0f;
static_assert(std::bit_cast<std::uint32_t>(kTrigBound) == 0x4948ED80u);

}  // namespace hgrvet::et
