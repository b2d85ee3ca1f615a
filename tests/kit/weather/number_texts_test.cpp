// The remembered number texts held against reading each text afresh, in
// tables small enough that every text collides with others and evicts them:
// each answer must be the one parse_number and the placeholder lists give,
// whatever the bytes past the text's end.
#include "kit/weather/number_texts.h"

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hgrvet::kit {
namespace {

TEST(NumberTextsTest, EveryAnswerIsTheTextReadAfreshUnderCollisionsAndEviction) {
  std::mt19937 rng(3232);
  // Texts of every length 0..10 from number characters, the placeholders in
  // several spellings, texts differing only in trailing NULs, and two
  // decimals as real exports write them.
  std::vector<std::string> pool = {"",       "-99",     "-99.00", "-9.9e1",   "9999",       "999",  "NA",
                                   "NaN",    "-0",      "0",      "1e400",    "12345678",   "123456789",
                                   "+1",     ".5",      "1.",     "abc",      "-9999.9",    "-999"};
  pool.push_back(std::string("1\0", 2));
  pool.push_back(std::string("1\0\0\0\0\0\0\0", 8));
  const std::string alphabet = "0123456789.-+e9";
  for (int n = 0; n < 400; ++n) {
    std::string t;
    for (std::size_t k = 0, size = rng() % 11; k < size; ++k) t += alphabet[rng() % alphabet.size()];
    pool.push_back(t);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(static_cast<int>(rng() % 8000) - 4000) / 100.0);
    pool.push_back(buf);
  }
  const Placeholders missing = placeholders_of({"NA", "-99", "9999"});
  std::vector<double> suspect;
  for (const double v : default_placeholder_values())
    if (!missing.has_value(v)) suspect.push_back(v);

  for (const int bits : {1, 2, 3, 6, 14}) {
    NumberTexts numbers(1u << 20, missing, suspect, bits);
    ASSERT_EQ(numbers.room(), std::size_t{1} << bits);
    std::array<int, 4> kinds{};
    for (int n = 0; n < 40000; ++n) {
      const std::string& text = pool[rng() % pool.size()];
      // The text with other bytes after it each time it is looked up.
      std::vector<char> cell(text.begin(), text.end());
      for (int k = 0; k < 8; ++k) cell.push_back(static_cast<char>(rng() % 2 == 0 ? '0' + rng() % 10 : rng() % 256));
      const NumberReading got = numbers(std::string_view(cell.data(), text.size()));
      const NumberReading fresh = numbers.classify(parse_number(text));
      ASSERT_EQ(got.kind, fresh.kind) << '"' << text << "\" with a table of 2^" << bits;
      ASSERT_EQ(std::memcmp(&got.value, &fresh.value, sizeof got.value), 0) << '"' << text << '"';
      ++kinds[static_cast<std::size_t>(got.kind)];
    }
    // Every kind met: no number, a value, a placeholder, and a default one the list leaves out.
    for (const int k : kinds) EXPECT_GT(k, 0) << "table of 2^" << bits;
  }
}

TEST(NumberTextsTest, RoomFollowsTheCellsWithinItsBounds) {
  const Placeholders none;
  const std::vector<double> no_values;
  EXPECT_EQ(NumberTexts(0, none, no_values).room(), 64u);
  EXPECT_EQ(NumberTexts(100, none, no_values).room(), 256u);
  EXPECT_EQ(NumberTexts(std::size_t{1} << 30, none, no_values).room(), 16384u);
  EXPECT_EQ(NumberTexts(100, none, no_values, 3).room(), 8u);
}

}  // namespace
}  // namespace hgrvet::kit
