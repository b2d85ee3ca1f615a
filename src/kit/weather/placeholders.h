// The texts and numbers that stand for a missing value in a weather file:
// the --missing list of every program that reads one, and the placeholders
// hgrvet-check names in a daily file.
#pragma once
#include <string>
#include <vector>

namespace hgrvet::kit {

// "a,b,,c" as {"a", "b", "c"}: the items of a comma-separated list.
std::vector<std::string> split_list(const std::string& list);

// The texts that mean a missing value unless --missing says otherwise, in
// every program: the usual codes of weather networks' exports. A numeric one
// stands for its value however a cell writes it (-99, -99.00, -9.9e1).
inline constexpr const char* kDefaultMissing = "NA,N/A,NaN,null,M,-99,-99.9,-999,-999.9,-9999,-9999.9,999,9999";

// A --missing list split into its two kinds: the texts that are not numbers
// (NA, M, null), matched without regard to case, and the values of those
// that are, sorted, matched by value.
struct Placeholders {
  std::vector<std::string> texts;
  std::vector<double> values;
  bool has_value(double v) const;
};
Placeholders placeholders_of(const std::vector<std::string>& missing);
// The values of kDefaultMissing, sorted (hgrvet-check's placeholders of a
// daily file are the same).
const std::vector<double>& default_placeholder_values();

}  // namespace hgrvet::kit
