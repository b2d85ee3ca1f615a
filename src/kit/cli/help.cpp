#include "kit/cli/help.h"

#include <stdexcept>
#include <utility>

namespace hgrvet::kit {

namespace {

// The column a wrapped line goes on under: an option's description column
// ("  --fill N        fill runs..."), else the line's own indent.
std::size_t continuation_column(std::string_view line) {
  const std::size_t text = line.find_first_not_of(' ');
  if (text == std::string_view::npos) return 0;
  if (text > 0 && line[text] == '-') {
    const std::size_t gap = line.find("  ", text);
    if (gap != std::string_view::npos) {
      const std::size_t description = line.find_first_not_of(' ', gap);
      if (description != std::string_view::npos) return description;
    }
  }
  return text;
}

// Whether the comma at `at` groups the thousands of a number (12,000), where
// a line is never broken.
bool thousands_mark(std::string_view line, std::size_t at) {
  auto digit = [&](std::size_t i) { return i < line.size() && line[i] >= '0' && line[i] <= '9'; };
  return at > 0 && digit(at - 1) && digit(at + 1) && digit(at + 2) && digit(at + 3) && !digit(at + 4);
}

// A line of the filled text, broken into lines of at most kHelpWidth.
void put_wrapped(std::string& out, std::string line) {
  const std::string indent(continuation_column(line), ' ');
  while (line.size() > kHelpWidth) {
    std::size_t cut = 0;  // the first character of the next line
    for (std::size_t i = kHelpWidth; i > indent.size(); --i) {
      if (line[i] == ' ' || (line[i - 1] == ',' && !thousands_mark(line, i - 1))) {
        cut = i;
        break;
      }
    }
    if (cut == 0) break;  // no place to break: left as it is
    std::size_t end = cut;
    while (end > 0 && line[end - 1] == ' ') --end;
    while (cut < line.size() && line[cut] == ' ') ++cut;
    out.append(line, 0, end).push_back('\n');
    line = indent + line.substr(cut);
  }
  out += line;
}

}  // namespace

std::string help_from(std::string_view text, const std::vector<HelpValue>& values) {
  std::vector<bool> used(values.size(), false);
  std::string out;
  out.reserve(text.size() + 256);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    std::string filled;
    bool has_value = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '{') {
        filled += line[i];
        continue;
      }
      const std::size_t close = line.find('}', i);
      if (close == std::string_view::npos) throw std::logic_error("help text: '{' without '}'");
      const std::string_view name = line.substr(i + 1, close - i - 1);
      std::size_t k = 0;
      while (k < values.size() && values[k].name != name) ++k;
      if (k == values.size()) throw std::logic_error("help text: no value for {" + std::string(name) + "}");
      used[k] = true;
      filled += values[k].text;
      has_value = true;
      i = close;
    }
    // Only a line that holds a value is wrapped: the others, and a line the
    // template lays out wider on purpose, stand as they are.
    if (has_value && line.size() <= kHelpWidth)
      put_wrapped(out, std::move(filled));
    else
      out += filled;
    if (!last) out += '\n';
    pos = end + 1;
  }
  for (std::size_t k = 0; k < values.size(); ++k)
    if (!used[k]) throw std::logic_error("help text: {" + std::string(values[k].name) + "} is not in the text");
  return out;
}

std::string range_words(long lo, long hi) { return std::to_string(lo) + " to " + std::to_string(hi); }
std::string range_dots(long lo, long hi) { return std::to_string(lo) + ".." + std::to_string(hi); }

}  // namespace hgrvet::kit
