// File names between the programs' strings and std::filesystem. The companion
// programs hold names in UTF-8 on Windows (the platform layer hands them to
// the wide calls) and as the bytes given on POSIX. A narrow string of
// std::filesystem is the ANSI code page with some of Windows' libraries, so
// there names cross as char8_t; POSIX keeps the bytes as they are.
#pragma once
#include <filesystem>
#include <string>

namespace hgrvet::kit {

inline std::filesystem::path as_path(const std::string& name) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
  return std::filesystem::path(name);
#endif
}

inline std::string name_of(const std::filesystem::path& p) {
#ifdef _WIN32
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
#else
  return p.string();
#endif
}

}  // namespace hgrvet::kit
