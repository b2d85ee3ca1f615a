// Line n (0-based) of what a run left on standard error, without its line end;
// empty when there are fewer lines.
#pragma once
#include <cstddef>
#include <string>

namespace hgrvet::test {

inline std::string line_of(const std::string& text, std::size_t n) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    start = text.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  std::size_t end = text.find('\n', start);
  if (end == std::string::npos) end = text.size();
  std::string l = text.substr(start, end - start);
  if (!l.empty() && l.back() == '\r') l.pop_back();
  return l;
}

}  // namespace hgrvet::test
