// The ASCE-EWRI standardized daily computation against published worked
// examples, each value to the precision the publication prints it.
#include "kit/weather/asce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace hgrvet::kit {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

struct Printed {
  const char* what;
  double value;      // as printed
  double tolerance;  // half a unit of the last printed digit, unless noted
  double (*get)(const AsceTerms&);
};

void expect_printed(const AsceTerms& t, std::initializer_list<Printed> rows) {
  for (const Printed& p : rows) EXPECT_NEAR(p.get(t), p.value, p.tolerance) << p.what;
}

// FAO-56 (Allen et al. 1998), Example 18: ETo with daily data, Brussels,
// 50°48'N, 100 m, 6 July; Tmax 21.5, Tmin 12.3 °C, RHmax 84 %, RHmin 63 %,
// wind 10 km/h at 10 m, Rs 22.07 MJ m-2 d-1 (from 9.25 h of sunshine).
// The grass reference of FAO-56 is ETos (Cn 900, Cd 0.34).
TEST(AsceTest, Fao56Example18DailyBrussels) {
  AsceDay d;
  d.tmax_c = 21.5;
  d.tmin_c = 12.3;
  d.ea_kpa = ea_from_rh(21.5, 12.3, 84, 63);
  d.rs_mj = 22.07;
  d.u2_ms = wind_at_2m(10.0 / 3.6, 10);
  d.elevation_m = 100;
  d.latitude_rad = (50 + 48 / 60.0) * kDeg;
  d.doy = 187;
  const AsceTerms t = asce_terms(d);
  EXPECT_NEAR(saturation_vapour_pressure(21.5), 2.564, 0.0005);
  EXPECT_NEAR(saturation_vapour_pressure(12.3), 1.431, 0.0005);
  expect_printed(t, {
      {"Tmean", 16.9, 0.05, [](const AsceTerms& x) { return x.tmean; }},
      {"delta", 0.122, 0.0005, [](const AsceTerms& x) { return x.delta; }},
      {"P", 100.1, 0.05, [](const AsceTerms& x) { return x.pressure; }},
      {"gamma", 0.0666, 0.00005, [](const AsceTerms& x) { return x.gamma; }},
      {"u2", 2.078, 0.0005, [](const AsceTerms& x) { return x.u2; }},
      // The book averages its rounded 2.564 and 1.431: one unit.
      {"es", 1.997, 0.001, [](const AsceTerms& x) { return x.es; }},
      {"ea", 1.409, 0.0005, [](const AsceTerms& x) { return x.ea; }},
      {"Ra", 41.09, 0.005, [](const AsceTerms& x) { return x.ra; }},
      {"Rso", 30.90, 0.005, [](const AsceTerms& x) { return x.rso; }},
      {"Rnl", 3.71, 0.005, [](const AsceTerms& x) { return x.rnl; }},
      {"Rn", 13.28, 0.005, [](const AsceTerms& x) { return x.rn; }},
      {"ETo", 3.9, 0.05, [](const AsceTerms& x) { return asce_et(x, Reference::Short); }},
  });
}

// FAO-56, Example 17: ETo with mean monthly data, Bangkok, April, 13°44'N,
// 2 m; Tmax 34.8, Tmin 25.6 °C, ea 2.85 kPa, u2 2 m/s, Rs 22.65 MJ m-2 d-1
// (from 8.5 h of sunshine), mean temperatures 29.2 (March) and 30.2 °C (April),
// so G = 0.14 (30.2 - 29.2). The day is 15 April.
TEST(AsceTest, Fao56Example17MonthlyBangkok) {
  AsceDay d;
  d.tmax_c = 34.8;
  d.tmin_c = 25.6;
  d.ea_kpa = 2.85;
  d.rs_mj = 22.65;
  d.u2_ms = 2.0;
  d.elevation_m = 2;
  d.latitude_rad = (13 + 44 / 60.0) * kDeg;
  d.doy = 105;
  d.g_mj = 0.14 * (30.2 - 29.2);
  const AsceTerms t = asce_terms(d);
  expect_printed(t, {
      {"Tmean", 30.2, 0.05, [](const AsceTerms& x) { return x.tmean; }},
      {"delta", 0.246, 0.0005, [](const AsceTerms& x) { return x.delta; }},
      {"P", 101.3, 0.05, [](const AsceTerms& x) { return x.pressure; }},
      // The book takes gamma from its rounded P of 101.3: one unit.
      {"gamma", 0.0674, 0.0001, [](const AsceTerms& x) { return x.gamma; }},
      {"es", 4.42, 0.005, [](const AsceTerms& x) { return x.es; }},
      {"N", 12.31, 0.005, [](const AsceTerms& x) { return 24.0 / std::numbers::pi * x.sunset_angle; }},
      {"Ra", 38.06, 0.005, [](const AsceTerms& x) { return x.ra; }},
      {"Rso", 28.54, 0.005, [](const AsceTerms& x) { return x.rso; }},
      {"Rns", 17.44, 0.005, [](const AsceTerms& x) { return x.rns; }},
      {"Rnl", 3.11, 0.005, [](const AsceTerms& x) { return x.rnl; }},
      {"Rn", 14.33, 0.005, [](const AsceTerms& x) { return x.rn; }},
      {"G", 0.14, 0.005, [](const AsceTerms& x) { return x.g; }},
      {"ETo", 5.72, 0.005, [](const AsceTerms& x) { return asce_et(x, Reference::Short); }},
  });
}

// FAO-56, Example 8: extraterrestrial radiation at 20°S on 3 September
// (J = 246): dr 0.985, declination 0.120 rad, sunset angle 1.527 rad,
// Ra 32.2 MJ m-2 d-1.
TEST(AsceTest, Fao56Example8ExtraterrestrialRadiation) {
  AsceDay d;
  d.tmax_c = 20;
  d.tmin_c = 10;
  d.ea_kpa = 1;
  d.rs_mj = 15;
  d.latitude_rad = -20 * kDeg;
  d.doy = 246;
  const AsceTerms t = asce_terms(d);
  EXPECT_NEAR(t.dr, 0.985, 0.0005);
  EXPECT_NEAR(t.declination, 0.120, 0.0005);
  EXPECT_NEAR(t.sunset_angle, 1.527, 0.0005);
  EXPECT_NEAR(t.ra, 32.2, 0.05);
}

// The tall reference differs from the short one only by Cn and Cd: with no
// wind both reduce to the radiation term, and wind raises ETrs above ETos.
TEST(AsceTest, TallAndShortReferences) {
  AsceDay d;
  d.tmax_c = 32;
  d.tmin_c = 14;
  d.ea_kpa = 1.2;
  d.rs_mj = 28;
  d.elevation_m = 1200;
  d.latitude_rad = 40 * kDeg;
  d.doy = 190;
  d.u2_ms = 0;
  AsceTerms t = asce_terms(d);
  EXPECT_NEAR(asce_et(t, Reference::Tall), asce_et(t, Reference::Short), 1e-12);
  d.u2_ms = 3;
  t = asce_terms(d);
  EXPECT_GT(asce_et(t, Reference::Tall), asce_et(t, Reference::Short) * 1.15);
}

// FAO-56, Example 14: a wind speed measured at 10 m times 0.748 is the speed
// at 2 m (3.2 m/s gives 2.4 m/s); at 2 m the profile changes nothing.
TEST(AsceTest, WindProfile) {
  EXPECT_NEAR(wind_at_2m(1.0, 10.0), 0.748, 0.0005);
  EXPECT_NEAR(wind_at_2m(3.2, 10.0), 2.4, 0.05);
  EXPECT_NEAR(wind_at_2m(3.0, 2.0), 3.0, 0.001);
}

// Beyond the polar circles the sunset angle is held at 0 (polar night) or pi
// (midnight sun) and every term stays a number.
TEST(AsceTest, SunsetAngleHeldAtHighLatitudes) {
  AsceDay d;
  d.tmax_c = 5;
  d.tmin_c = -5;
  d.ea_kpa = 0.5;
  d.rs_mj = 2;
  d.latitude_rad = 75 * kDeg;
  d.doy = 355;
  AsceTerms t = asce_terms(d);
  EXPECT_EQ(t.sunset_angle, 0.0);
  EXPECT_EQ(t.ra, 0.0);
  EXPECT_TRUE(std::isfinite(asce_et(t, Reference::Short)));
  d.doy = 172;
  t = asce_terms(d);
  EXPECT_DOUBLE_EQ(t.sunset_angle, std::numbers::pi);
  EXPECT_GT(t.ra, 40.0);
  EXPECT_TRUE(std::isfinite(asce_et(t, Reference::Tall)));
}

// An ETrs day checked against an independent implementation of the same
// standardized equation: the WSWUP RefET package's daily test, Fallon AgriMet
// station (Nevada), 1 July 2015: 39.4575 N, 1208.5 m; Tmax 102.80 °F,
// Tmin 66.65 °F, Tdew 49.84 °F, Rs 674.07 langleys, wind 4.80 mph at 3 m;
// its ASCE method gives ETrs 10.626087665 mm and u2 1.976111758 m/s.
TEST(AsceTest, TallReferenceAgreesWithRefEtFallonDay) {
  const auto f2c = [](double f) { return (f - 32) * 5 / 9; };
  AsceDay d;
  d.tmax_c = f2c(102.80);
  d.tmin_c = f2c(66.65);
  d.ea_kpa = saturation_vapour_pressure(f2c(49.84));
  d.rs_mj = 674.07 * 0.041868;
  d.u2_ms = wind_at_2m(4.80 * 0.44704, 3);
  d.elevation_m = 1208.5;
  d.latitude_rad = 39.4575 * kDeg;
  d.doy = 182;
  EXPECT_NEAR(d.ea_kpa, 1.2206674, 5e-7);
  EXPECT_NEAR(d.u2_ms, 1.976111758, 1e-8);
  EXPECT_NEAR(asce_et(asce_terms(d), Reference::Tall), 10.626087665, 1e-6);
}

// Rs/Rso is held within 0.3..1.0 in the cloudiness function.
TEST(AsceTest, CloudinessFunctionBounds) {
  AsceDay d;
  d.tmax_c = 25;
  d.tmin_c = 10;
  d.ea_kpa = 1;
  d.latitude_rad = 35 * kDeg;
  d.doy = 100;
  for (double rs : {0.0, 1.0}) {
    d.rs_mj = rs;
    EXPECT_NEAR(asce_terms(d).fcd, 1.35 * 0.3 - 0.35, 1e-15) << rs;
  }
  d.rs_mj = 45;  // above clear sky
  EXPECT_NEAR(asce_terms(d).fcd, 1.0, 1e-15);
}

}  // namespace
}  // namespace hgrvet::kit
