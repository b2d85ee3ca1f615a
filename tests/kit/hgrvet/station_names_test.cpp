// Whether a daily file's station and a coefficient block's description can
// name one station, and the warning hgrvet-check gives when they cannot.
#include <gtest/gtest.h>

#include <string>

#include "kit/check/check.h"
#include "kit/hgrvet/station.h"

namespace hgrvet::kit {
namespace {

TEST(StationNames, ShareAWordOrNot) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } const cases[] = {
      {"GRAZ UNIVERSITAET", "NORTH VALLEY (SAMPLE)", false},
      {"NORTH VALLEY NEW (SAMPLE)", "NORTH VALLEY (SAMPLE)", true},
      // Case and punctuation do not separate a name from itself.
      {"Fallon, NV", "FALLON NV (AGRIMET)", true},
      {"graz-universitaet", "GRAZ UNIVERSITAET 16412", true},
      // Words that name no place are left out: SAMPLE alone is no match, nor
      // a particle or one letter.
      {"SOUTH MESA (SAMPLE)", "NORTH VALLEY (SAMPLE)", false},
      {"DE BILT", "DE KOOY", false},
      {"STATION 260", "260 DE BILT", true},
      {"A B C", "A B C D", true},  // no word left on one side: nothing tells them apart
      {"", "NORTH VALLEY (SAMPLE)", true},
      // Bytes of UTF-8 letters are part of a word.
      {"ŁÓDŹ", "LODZ", false},
      {"MÜNCHEN", "MÜNCHEN RIEM", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_station_name(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(same_station_name(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
  EXPECT_EQ(station_name_words("Fallon, NV (AgriMet) station"),
            (std::vector<std::string>{"FALLON", "NV", "AGRIMET"}));
}

// Three blocks; the warning stands on the chosen block's description line
// and names every block whose description matches.
TEST(StationNames, TheChosenBlockIsNamedWithTheOnesThatMatch) {
  std::string coef;
  const char* names[15] = {"NORTH VALLEY (SAMPLE)", "GRAZ UNIVERSITAET", "SOUTH MESA (SAMPLE)", "GRAZ AIRPORT"};
  for (int b = 0; b < 15; ++b) {
    coef += std::string(names[b] ? names[b] : "SPARE") + "\n";
    for (int r = 0; r < 2; ++r) coef += " 1.000 1.000 1.000 1.000 1.000 1.000 1.000 1.000 1.000 1.000 1.000 1.000\n";
  }
  const std::vector<Finding> wrong = check_station_block("C.DAT", coef, 1, "GRAZ UNIV.");
  ASSERT_EQ(wrong.size(), 1u);
  EXPECT_EQ(finding_line(wrong[0]),
            "C.DAT:1:1: warning: block 1 is \"NORTH VALLEY (SAMPLE)\", which shares no word with the daily file's "
            "station \"GRAZ UNIV.\": hgrvet would give it that block's coefficients; blocks 2 (\"GRAZ UNIVERSITAET\"), "
            "4 (\"GRAZ AIRPORT\") share one: give --station 2 or another of them");
  EXPECT_TRUE(check_station_block("C.DAT", coef, 2, "GRAZ UNIV.").empty());
  const std::vector<Finding> none = check_station_block("C.DAT", coef, 3, "DE BILT");
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].line, 7);
  EXPECT_NE(none[0].text.find("no block's description shares a word with it: give --station the block calibrated for "
                              "it, or calibrate one (hgrvet-calibrate --into --station)"),
            std::string::npos)
      << none[0].text;
}

}  // namespace
}  // namespace hgrvet::kit
