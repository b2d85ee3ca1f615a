#include "runtime/platform_text.h"

#include <cstdint>

namespace hgrvet::platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point of the well-formed sequence at bytes[*at] in *cp, and *at
// moved past it; false for a byte that starts none (*cp is then U+FFFD and
// *at moves by one).
bool next_code_point(std::string_view bytes, std::size_t* at, char32_t* out) {
  // Through an unsigned type, since a plain char may be negative from 0x80 up.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::size_t i = *at;
  const std::uint8_t b0 = byte(i);
  ++*at;
  *out = kReplacement;
  if (b0 < 0x80) {
    *out = b0;
    return true;
  }
  std::size_t more = 0;
  char32_t cp = 0;
  // The smallest code point that needs this length; anything below it is an overlong form.
  char32_t least = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    more = 1;
    cp = b0 & 0x1Fu;
    least = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    more = 2;
    cp = b0 & 0x0Fu;
    least = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    more = 3;
    cp = b0 & 0x07u;
    least = 0x10000;
  } else {
    return false;  // a continuation byte, C0, C1 or F5..FF
  }
  if (i + more >= bytes.size()) return false;  // cut short by the end
  for (std::size_t k = 1; k <= more; ++k) {
    const std::uint8_t b = byte(i + k);
    if ((b & 0xC0u) != 0x80u) return false;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  // E0 80 80 decodes to 0, below 0x800, and is refused; so are ED A0 80 (the surrogate U+D800) and
  // F4 90 80 80 (0x110000).
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  *at = i + 1 + more;
  *out = cp;
  return true;
}

void append_utf8(std::string* out, char32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

bool is_utf8(std::string_view bytes) {
  std::size_t at = 0;
  char32_t cp = 0;
  while (at < bytes.size())
    if (!next_code_point(bytes, &at, &cp)) return false;
  return true;
}

std::u16string utf16_from_utf8(std::string_view utf8) {
  std::u16string out;
  // Enough for any input: no sequence yields more UTF-16 units than it has bytes.
  out.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    char32_t cp = 0;
    // The result can be ignored: on failure cp is U+FFFD and one byte is passed, so a lone E2 82
    // at the end becomes two U+FFFD.
    next_code_point(utf8, &at, &cp);
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // U+1F600 leaves v = 0xF600: the high ten bits, 0x3D, give D83D and the low ten, 0x200, give
      // DE00.
      const char32_t v = cp - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
  return out;
}

std::string utf8_from_utf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char32_t u = utf16[i];
    char32_t cp = u;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((u - 0xD800) << 10) + (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
      // The low surrogate has been used up with its partner.
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      cp = kReplacement;
    }
    append_utf8(&out, cp);
  }
  return out;
}

std::string utf8_from_cp1252(std::string_view bytes) {
  // 0x80..0x9F; the rest of the code page is Latin-1, each byte its own code point.
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    append_utf8(&out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char32_t{b});
  }
  return out;
}

std::string utf8_text(std::string_view bytes, std::size_t width, std::string (*ansi)(std::string_view)) {
  if (is_utf8(bytes)) return std::string(bytes);
  // A field filled to its width: the last lead byte, at most three bytes from
  // the end, with only continuation bytes after it and fewer than its
  // sequence needs. (A shorter text ending in such a byte is a code page's,
  // as "JOS\xC9" is JOSÉ in code page 1252.)
  for (std::size_t back = 1; width > 0 && bytes.size() == width && back <= 3 && back <= bytes.size(); ++back) {
    const std::size_t lead = bytes.size() - back;
    const auto b = static_cast<std::uint8_t>(bytes[lead]);
    if ((b & 0xC0u) == 0x80u) continue;
    const std::size_t needs = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (back < needs && is_utf8(bytes.substr(0, lead))) {
      std::string out(bytes.substr(0, lead));
      append_utf8(&out, kReplacement);
      return out;
    }
    break;
  }
  if (ansi != nullptr) {
    std::string text = ansi(bytes);
    if (!text.empty() && is_utf8(text)) return text;
  }
  return utf8_from_cp1252(bytes);
}

bool is_windows_device_name(std::string_view name) {
  const std::size_t cut = name.find_last_of("/\\:");
  std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
  last = last.substr(0, last.find('.'));  // the extension, and dots at the end
  while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
  if (last.size() != 3 && last.size() != 4) return false;
  char up[4] = {};
  for (std::size_t i = 0; i < last.size(); ++i)
    up[i] = last[i] >= 'a' && last[i] <= 'z' ? static_cast<char>(last[i] - 'a' + 'A') : last[i];
  const std::string_view stem(up, last.size());
  if (stem.size() == 3) return stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL";
  return (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9';
}

std::string cmd_syntax(std::string_view help) {
  std::string out;
  out.reserve(help.size());
  for (std::size_t at = 0; at < help.size();) {
    std::size_t end = help.find('\n', at);
    if (end == std::string_view::npos) end = help.size();
    std::string_view line = help.substr(at, end - at);
    const bool continued = line.ends_with(" \\");
    if (continued) line.remove_suffix(1);
    out.append(line);
    if (continued) out.push_back('^');
    if (end < help.size()) out.push_back('\n');
    at = end + 1;
  }
  return out;
}

}  // namespace hgrvet::platform
