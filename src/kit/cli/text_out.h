// Text building shared by the calibration report and the companion tools'
// tables and SVG charts.
#pragma once
#include <string>

namespace hgrvet::kit {

// printf into a string, of any length.
std::string fmt(const char* format, ...);

// A REAL as a person writes it: up to `decimals` decimals, trailing zeros
// dropped but one kept (35.0, 42.15, -99.0).
std::string number(double v, int decimals = 3);

// A text for an SVG or XML document: & < > " written as entities.
std::string xml_escape(const std::string& s);

}  // namespace hgrvet::kit
