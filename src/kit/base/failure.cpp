#include "kit/base/failure.h"

#include "kit/base/text_out.h"
#include "runtime/platform_process.h"

namespace hgrvet::kit {

namespace {

constexpr std::size_t kShownChars = 40;

// Control bytes written so that the text stays on one line; in a quoted text
// (`quoted`) quotation marks and backslashes too, so that it reads back
// unambiguously. A file name keeps its backslashes (Windows' folders), so
// that an editor finds the place.
std::string escaped(std::string_view text, bool quoted = true) {
  std::string o;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (!quoted && (c == '"' || c == '\\')) {
      o += ch;
      continue;
    }
    switch (c) {
      case '\t':
        o += "\\t";
        break;
      case '\n':
        o += "\\n";
        break;
      case '\r':
        o += "\\r";
        break;
      case '"':
        o += "\\\"";
        break;
      case '\\':
        o += "\\\\";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          o += fmt("\\x%02X", c);
        } else {
          o += ch;
        }
    }
  }
  return o;
}

}  // namespace

std::string quote_text(std::string_view quoted) {
  // A text of a file saved in a code page is shown in its characters, so that
  // every message and report is UTF-8.
  const std::string utf8 = platform::text_utf8(quoted);
  const std::string_view text = utf8;
  std::string o(1, '"');
  if (text.size() <= kShownChars) {
    o.append(escaped(text));
  } else {
    std::size_t cut = kShownChars;
    // Never split a UTF-8 sequence: back up over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    o.append(escaped(text.substr(0, cut))).append("\xE2\x80\xA6");
  }
  o.push_back('"');
  return o;
}

std::string place(const std::string& file, int line, int column, const std::string& column_name) {
  std::string s = escaped(file, false);
  s.push_back(':');
  s.append(std::to_string(line));
  if (column > 0) {
    s.push_back(':');
    s.append(std::to_string(column));
    if (!column_name.empty()) s.append(": ").append(escaped(column_name.substr(0, kShownChars), false));
  }
  return s;
}

}  // namespace hgrvet::kit
