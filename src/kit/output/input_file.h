// The files a tool reads: the whole file as bytes, its name in every message;
// "-" is standard input, read through the platform layer.
#pragma once
#include <cstddef>
#include <string>

namespace hgrvet::kit {

// The longest line a text input may hold: no weather, coefficient, daily or
// output file has one, and it keeps a file that is not text (a device, a
// binary) from filling the memory.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;
// The largest file a program reads whole: a century of daily records is a few
// MiB, so this bounds what an endless source (/dev/zero, a runaway pipe) can
// take before it is refused with its name.
constexpr std::size_t kMaxInputBytes = std::size_t{256} << 20;

// The whole file as bytes, at most kMaxInputBytes. Throws Failure naming the
// file (and saying it is not a `kind` when it is too large).
std::string read_file_bytes(const std::string& path, const char* kind);
// The same for a text file whose lines must stay within kMaxLineBytes: the
// read stops at the first longer line, naming it and saying that the file is
// not a `kind` ("weather file", "coefficient file"). A missing file and a
// folder are named as such.
std::string read_text_file(const std::string& path, const char* kind = "weather file");
// The same, `what` naming the kind of file ("manifest", "daily input file").
std::string read_existing_file(const std::string& path, const char* what);

}  // namespace hgrvet::kit
