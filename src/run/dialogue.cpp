#include "run/dialogue.h"

namespace hgrvet::run::dialogue {

const rt::Format& intro() {
  static const rt::Format f{
      R"((" THIS PROGRAM CALCULATES ETrs and ETos using" / "  the 1985 HARGREAVES times a calibrated Monthly " "Coefficient." / "  The coefficients were determined using " "the ASCE" / "  Standardized Reference ET Equation, (daily) " / "  at the following locations" / / " Sta. No.   Description:" /))"};
  return f;
}

const rt::Format& station_line() {
  static const rt::Format f{"(I5, 6X, A28)"};
  return f;
}

const rt::Format& station_prompt() {
  static const rt::Format f{R"((/ "  ENTER the Station No.: " /))"};
  return f;
}

const rt::Format& input_prompt() {
  static const rt::Format f{
      R"((" The INPUT file is a file with daily precipitation," / "  maximum, minimum, average & 5-day average " "temperature " / / "  ENTER the INPUT file name." /))"};
  return f;
}

const rt::Format& output_prompt() {
  static const rt::Format f{R"((/ " ENTER the OUTPUT FILE. " /))"};
  return f;
}

const rt::Format& confirmation() {
  static const rt::Format f{R"((" The Output file is:  " / 3X, A80 / / " The program is running." / /))"};
  return f;
}

const rt::Format& period() {
  static const rt::Format f{R"((/ "  Elevation =  " F7.1 / "  Study Period:  " I5 " TO " I5 /))"};
  return f;
}

const rt::Format& mismatch() {
  static const rt::Format f{
      R"((" The JULIAN DATES DO NOT MATCH,  i.e. calculated " "versus input data." / " Calculated:  YEAR = " I4, 2X, "DAY = " I4, " Input Data:  YEAR = " I4, 2X, "DAY = " I4))"};
  return f;
}

}  // namespace hgrvet::run::dialogue
