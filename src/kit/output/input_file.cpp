#include "kit/output/input_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kit/base/failure.h"
#include "runtime/platform.h"
#include "runtime/platform_text.h"

namespace hgrvet::kit {

namespace {

// Reads `next` (a block at a time, 0 at the end, -1 on a failure with the
// system's words) to the end, bounded; `path` names the input in messages.
template <typename Next>
std::string read_all(const std::string& path, bool limit_lines, const char* kind, Next next,
                     std::int64_t size_hint = -1) {
  std::string bytes;
  // A file whose size is known is read into room made for it once, with a
  // little more for a reader that pads the text it is given (parse_csv).
  if (size_hint > 0 && static_cast<std::uint64_t>(size_hint) <= kMaxInputBytes)
    bytes.reserve(static_cast<std::size_t>(size_hint) + 64);
  char buf[65536];
  long n;
  std::size_t line_start = 0;  // offset in bytes of the line being read
  std::string error;
  while ((n = next(buf, sizeof buf, &error)) > 0) {
    const std::size_t count = static_cast<std::size_t>(n);
    const std::size_t at = bytes.size();
    if (at + count > kMaxInputBytes)
      throw Failure(path + ": larger than " + std::to_string(kMaxInputBytes >> 20) + " MiB; this is not a " + kind +
                    ": correct the name");
    bytes.append(buf, count);
    if (!limit_lines) continue;
    // The block's last line feed, looked for from its end: the line being
    // read starts after it. The lines are counted only for the message.
    const char* const base = bytes.data();
    for (const char* p = base + bytes.size(); p != base + at;)
      if (*--p == '\n') {
        line_start = static_cast<std::size_t>(p - base) + 1;
        break;
      }
    if (bytes.size() - line_start > kMaxLineBytes) {
      const auto line = 1 + std::count(base, base + line_start, '\n');
      throw Failure(place(path, static_cast<int>(line)) + ": line longer than 1 MiB (1048576 bytes); this is not a " +
                    kind + ": correct the name");
    }
  }
  if (n < 0) throw Failure(path + ": cannot read: " + error);
  return bytes;
}

// "-" is standard input, any other name a file; both read through the
// platform layer, which opens the name by its characters.
std::string read_bytes(const std::string& path, bool limit_lines, const char* kind) {
  if (path == "-")
    return read_all(path, limit_lines, kind, [](char* buf, std::size_t size, std::string* error) {
      platform::SysError e;
      const long n = platform::ops().read_std(buf, size, &e);
      if (n < 0) *error = e.text;
      return n;
    });
  platform::Handle h = platform::kNoHandle;
  platform::SysError oe;
  if (!platform::file_ops().open_existing(path.c_str(), &h, &oe)) throw Failure(path + ": cannot open: " + oe.text);
  struct Closer {
    platform::Handle h;
    ~Closer() {
      platform::SysError ce;
      platform::ops().close(h, &ce);
    }
  } const closer{h};
  // The size of a file on disk, for the room of its bytes (a pipe or a device
  // tells none); the reading itself goes to the end whatever it is.
  std::int64_t size = -1;
  platform::SysError se;
  if (!platform::ops().size(h, &size, &se)) size = -1;
  return read_all(
      path, limit_lines, kind,
      [h](char* buf, std::size_t n, std::string* error) {
        platform::SysError e;
        const long got = platform::ops().read(h, buf, n, &e);
        if (got < 0) *error = e.text;
        return got;
      },
      size);
}

// A missing name and a folder are named as such, with the kind of file the
// program asked for.
void check_input(const std::string& path, const char* kind) {
  if (path == "-") return;  // standard input
  platform::FileInfo info;
  platform::SysError e;
  if (!platform::file_ops().info(path.c_str(), &info, &e)) return;  // the open says what is wrong
  if (info.kind == platform::FileKind::Missing) throw Failure(path + ": no such " + kind + ": correct the name");
  if (info.kind == platform::FileKind::Directory) throw Failure(path + ": is a folder, not a " + std::string(kind) + ": name the file in it");
}

}  // namespace

TextForm text_form(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return TextForm::Utf16LE;
  if (bytes.starts_with("\xFE\xFF")) return TextForm::Utf16BE;
  // The first 512 code units, or as many as there are: ASCII text in UTF-16
  // has a NUL in one of the two places of every unit, other text in many.
  const std::size_t units = std::min<std::size_t>(bytes.size() / 2, 512);
  std::size_t first = 0, second = 0;
  for (std::size_t i = 0; i < units; ++i) {
    first += bytes[2 * i] == '\0';
    second += bytes[2 * i + 1] == '\0';
  }
  if (units >= 2 && ((second * 2 >= units && first == 0) || (first * 2 >= units && second == 0)))
    return TextForm::Utf16WithoutMark;
  return TextForm::Bytes;
}

std::string text_of(std::string bytes, const std::string& path, TextForm* form) {
  const TextForm f = text_form(bytes);
  if (form != nullptr) *form = f;
  if (f == TextForm::Bytes) return bytes;
  if (f == TextForm::Utf16WithoutMark)
    throw Failure(path + ": UTF-16 text without a byte-order mark; save it as UTF-8");
  const bool little = f == TextForm::Utf16LE;
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(static_cast<char16_t>(little ? a | b << 8 : a << 8 | b));
  }
  std::string text = platform::utf8_from_utf16(units);
  if (bytes.size() % 2 != 0) text += "\xEF\xBF\xBD";  // a last byte without its partner
  return text;
}

std::string read_file_bytes(const std::string& path, const char* kind) { return read_bytes(path, false, kind); }

std::string read_text_file(const std::string& path, const char* kind, TextForm* form) {
  return text_of(read_existing_bytes(path, kind), path, form);
}

std::string read_existing_file(const std::string& path, const char* what) { return read_text_file(path, what); }

std::string read_existing_bytes(const std::string& path, const char* what) {
  check_input(path, what);
  return read_bytes(path, true, what);
}

}  // namespace hgrvet::kit
