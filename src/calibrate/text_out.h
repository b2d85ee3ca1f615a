// Text building shared by the calibration report and the companion tools'
// tables and SVG charts.
#pragma once
#include <string>

namespace hgrvet::calibrate {

// printf into a string, of any length.
std::string fmt(const char* format, ...)
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// A text for an SVG or XML document: & < > " written as entities.
std::string xml_escape(const std::string& s);

}  // namespace hgrvet::calibrate
