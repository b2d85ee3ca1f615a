#include "kit/weather/faults.h"

#include <algorithm>

#include "kit/base/failure.h"

namespace hgrvet::kit {

namespace {
// The lines of the other faults of a group that a message names.
constexpr std::size_t kLinesShown = 3;
}  // namespace

std::string with_thousands(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

void Faults::add(const std::string& kind, int line, const std::string& place, const std::string& text,
                 const std::string& hint) {
  ++count_;
  auto [it, fresh] = groups_.try_emplace(kind);
  Group& g = it->second;
  if (fresh) {
    g.first_line = line;
    g.first = place + ": " + text;
    g.order = groups_.size();
  } else {
    g.more.push_back(line);
  }
  if (g.hint.empty()) g.hint = hint;
}

void Faults::set_hint(const std::string& kind, const std::string& hint) {
  const auto it = groups_.find(kind);
  if (it != groups_.end() && it->second.hint.empty()) it->second.hint = hint;
}

std::vector<std::string> Faults::lines() const {
  std::vector<const Group*> order;
  for (const auto& [kind, g] : groups_) order.push_back(&g);
  std::stable_sort(order.begin(), order.end(), [](const Group* a, const Group* b) {
    return a->first_line != b->first_line ? a->first_line < b->first_line : a->order < b->order;
  });
  std::vector<std::string> out;
  for (const Group* g : order) {
    std::string line = g->first;
    if (!g->more.empty()) {
      line += "; " + with_thousands(g->more.size()) + " more like it (line" + (g->more.size() == 1 ? " " : "s ");
      for (std::size_t i = 0; i < g->more.size() && i < kLinesShown; ++i)
        line += (i > 0 ? ", " : "") + std::to_string(g->more[i]);
      line += g->more.size() > kLinesShown ? ", ...)" : ")";
    }
    if (!g->hint.empty()) line += "; " + g->hint;
    out.push_back(line);
  }
  return out;
}

void Faults::raise_if_any(const std::string& closing) const {
  if (empty()) return;
  std::string message;
  for (const std::string& l : lines()) message += (message.empty() ? "" : "\n") + l;
  if (!closing.empty()) message += "\n" + closing;
  throw Failure(message);
}

}  // namespace hgrvet::kit
