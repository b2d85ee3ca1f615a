// The files a tool reads: the whole file as bytes, its name in every message;
// "-" is standard input, read through the platform layer.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace hgrvet::kit {

// The longest line a text input may hold: no weather, coefficient, daily or
// output file has one, and it keeps a file that is not text (a device, a
// binary) from filling the memory.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;
// The largest file a program reads whole: a century of daily records is a few
// MiB, so this bounds what an endless source (/dev/zero, a runaway pipe) can
// take before it is refused with its name.
constexpr std::size_t kMaxInputBytes = std::size_t{256} << 20;

// How a text file's characters are stored, told by its first bytes: a UTF-16
// byte-order mark (FF FE little-endian, FE FF big-endian, as Notepad's and
// Excel's "Unicode" save), or NUL bytes in every second place of its start
// (UTF-16 saved without a mark: no text file of bytes holds a NUL); anything
// else is bytes (UTF-8, ASCII or a code page's), read as they are.
enum class TextForm { Bytes, Utf16LE, Utf16BE, Utf16WithoutMark };
TextForm text_form(std::string_view bytes);
// The text of a file's bytes: UTF-16 with a byte-order mark in UTF-8 (the
// mark dropped; a surrogate without its partner and an odd last byte become
// U+FFFD), any other bytes as they are. UTF-16 without a mark is refused,
// naming `path` and the mend. `form`, when given, is set to the file's form.
std::string text_of(std::string bytes, const std::string& path, TextForm* form = nullptr);

// The whole file as bytes, at most kMaxInputBytes. Throws Failure naming the
// file (and saying it is not a `kind` when it is too large).
std::string read_file_bytes(const std::string& path, const char* kind);
// The same for a text file whose lines must stay within kMaxLineBytes: the
// read stops at the first longer line, naming it and saying that the file is
// not a `kind` ("weather file", "coefficient file"). A missing file and a
// folder are named as such. The text is the file's text_of, `form` (when
// given) its form, so every reader takes UTF-16 as it takes UTF-8.
std::string read_text_file(const std::string& path, const char* kind = "weather file", TextForm* form = nullptr);
// The same, `what` naming the kind of file ("manifest", "daily input file").
std::string read_existing_file(const std::string& path, const char* what);
// The same as stored, bytes unconverted: for a check of a file as hgrvet
// itself reads it, which takes bytes whatever they are.
std::string read_existing_bytes(const std::string& path, const char* what);

}  // namespace hgrvet::kit
