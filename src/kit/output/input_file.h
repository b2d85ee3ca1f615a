// The files a tool reads: the whole file as bytes, its name in every message.
#pragma once
#include <cstddef>
#include <string>

namespace hgrvet::kit {

// The longest line a text input may hold: no weather, coefficient or daily
// file has one, and it keeps a file that is not text (a device, a binary) from
// filling the memory.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

// Read the whole file as bytes. Throws Failure naming the file.
std::string read_file_bytes(const std::string& path);
// The same for a text file whose lines must stay within kMaxLineBytes: the
// read stops at the first longer line, naming it and saying that the file is
// not a `kind` ("weather file", "coefficient file").
std::string read_text_file(const std::string& path, const char* kind = "weather file");

// The whole file as bytes; a missing file is a Failure saying it is missing,
// a folder one saying it is a folder, `what` naming the kind ("manifest").
std::string read_existing_file(const std::string& path, const char* what);

}  // namespace hgrvet::kit
