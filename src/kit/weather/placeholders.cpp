/*
 * Splits a comma-separated list and parts its items into words and numbers, the default list
 * taking the same road as a given one.
 */
#include "kit/weather/placeholders.h"

#include <algorithm>
#include <optional>

#include "kit/base/units.h"

namespace hgrvet::kit {

std::vector<std::string> split_list(const std::string& list) {
  std::vector<std::string> out;
  std::string item;
  // The step past the end closes the last item, which no comma follows.
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i == list.size() || list[i] == ',') {
      if (!item.empty()) out.push_back(item);
      item.clear();
    } else {
      item += list[i];
    }
  }
  return out;
}

bool Placeholders::has_value(double v) const { return std::binary_search(values.begin(), values.end(), v); }

Placeholders placeholders_of(const std::vector<std::string>& missing) {
  Placeholders p;
  for (const std::string& m : missing) {
    if (const std::optional<double> v = parse_number(m))
      p.values.push_back(*v);
    else
      p.texts.push_back(m);
  }
  // has_value's binary search needs ascending order; "-99,-99.00" leaves one -99.
  std::sort(p.values.begin(), p.values.end());
  p.values.erase(std::unique(p.values.begin(), p.values.end()), p.values.end());
  return p;
}

const std::vector<double>& default_placeholder_values() {
  // Built on the first call; the reference returned stays valid afterwards.
  static const std::vector<double> values = placeholders_of(split_list(kDefaultMissing)).values;
  return values;
}

}  // namespace hgrvet::kit
