// A check site or I/O statement: the program unit it stands in and its source line.
// The lines themselves are declared once, in src/run/statements.h and src/et/daylit.cpp.
#pragma once
#include <cstdint>

namespace hgrvet::rt {

enum class ProgUnit : std::uint8_t { Main, Daylit };

struct Site {
  ProgUnit unit;
  int line;
};

// The link name shown in a location line for each program unit.
constexpr const char* link_name(ProgUnit u) { return u == ProgUnit::Main ? "_MAIN__" : "_daylit_"; }

}  // namespace hgrvet::rt
