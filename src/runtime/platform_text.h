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

// True in the Windows build, whose programs follow cmd's conventions: "/?"
// asks for the help text, and help texts show cmd's syntax.
#ifdef _WIN32
inline constexpr bool kWindowsConventions = true;
#else
inline constexpr bool kWindowsConventions = false;
#endif

// A help text's command examples in cmd's syntax: a line continued with a
// backslash at its end (" \\") is continued with a caret (" ^").
std::string cmd_syntax(std::string_view help);

// True when the last part of a file name (after its last slash, backslash or
// drive colon) is one of Windows' device names, CON, PRN, AUX, NUL, COM1 to
// COM9 and LPT1 to LPT9, in any case, with any extension and with blanks or
// dots after it: Windows opens the device for such a name in any folder
// ("out\\aux.txt" is the AUX device), so it never names a file there.
bool is_windows_device_name(std::string_view name);

// Code page 1252 (Windows' Western European ANSI code page) to UTF-8; its
// five bytes that stand for no character (81 8D 8F 90 9D) become U+FFFD.
std::string utf8_from_cp1252(std::string_view bytes);

// A text read from a file, in UTF-8, judged as a whole: UTF-8 is kept, and
// kept too when it fills a fixed-width field of `width` bytes (a 28-character
// name) and only its last character is cut short, that character then U+FFFD;
// any other text is a code page's: `ansi` gives its UTF-8 (the system's ANSI
// code page) or "" when it cannot, and then code page 1252 is taken.
std::string utf8_text(std::string_view bytes, std::size_t width = 0,
                      std::string (*ansi)(std::string_view) = nullptr);

}  // namespace hgrvet::platform
