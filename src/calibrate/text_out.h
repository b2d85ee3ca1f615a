// Text building shared by the calibration report and the companion tools'
// tables and SVG charts.
#pragma once
#include <string>

namespace hgrvet::calibrate {

// printf into a string, of any length.
std::string fmt(const char* format, ...);

// A text for an SVG or XML document: & < > " written as entities.
std::string xml_escape(const std::string& s);

}  // namespace hgrvet::calibrate
