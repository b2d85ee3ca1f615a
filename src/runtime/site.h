// A check site or I/O statement: the program unit it stands in and its source line.
// The lines themselves are declared once per program unit: src/run/statements.h
// (the main program), src/et/daylit.cpp (DAYLIT) and src/et/calendar.cpp (IDATE).
#pragma once
#include <cstdint>

namespace hgrvet::rt {

enum class ProgUnit : std::uint8_t { Main, Daylit, Idate };

struct Site {
  ProgUnit unit;
  int line;
};

// The link name shown in a location line for each program unit.
constexpr const char* link_name(ProgUnit u) {
  return u == ProgUnit::Main ? "_MAIN__" : u == ProgUnit::Daylit ? "_daylit_" : "_idate_";
}

}  // namespace hgrvet::rt
