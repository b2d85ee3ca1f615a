// The characters of a file name or a text between the encodings the platform
// layer meets: UTF-8, which the companion programs hold inside, and UTF-16,
// which the Windows file, process and environment calls take and give. Plain
// code, the same on every system, so that its tests run on both sides.
#pragma once
#include <string>
#include <string_view>

namespace hgrvet::platform {

// True when the bytes are well-formed UTF-8: no stray continuation byte, no
// sequence cut short, no overlong form, no surrogate and nothing past U+10FFFF.
bool is_utf8(std::string_view bytes);

// UTF-8 to UTF-16; a byte that starts no well-formed sequence becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view utf8);

// UTF-16 to UTF-8; a surrogate without its partner becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view utf16);

}  // namespace hgrvet::platform
