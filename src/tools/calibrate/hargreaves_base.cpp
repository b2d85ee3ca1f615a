// The calibration's contact with hgrvet's reference-ET code (src/et), through
// the companion tools' calls with hgrvet's sites and the fault road.
#include "tools/calibrate/hargreaves_base.h"

#include "kit/base/failure.h"
#include "kit/base/text_out.h"
#include "kit/hgrvet/et_calls.h"
#include "kit/hgrvet/library_call.h"

namespace hgrvet::calibrate {

namespace {

// Runs one call of hgrvet's code; a report inside it is this tool's error,
// worded with what was being computed (made only then) and hgrvet's message.
template <class Call, class What>
auto library_call(const Call& call, const What& what) {
  try {
    kit::LibraryCalls calls;
    return call();
  } catch (const kit::LibraryFault& f) {
    throw Failure(what() + " stops: hgrvet reports \"" + f.fault.message + "\"");
  }
}

}  // namespace

float hgrvet_latitude(int degrees, int minutes, int seconds) { return kit::hgrvet_latitude(degrees, minutes, seconds); }

std::array<float, 366> hgrvet_ra_table(float xltd, int ndyr) {
  return library_call([&] { return kit::daylit_ra(xltd, ndyr); },
                      [&] { return "hgrvet's day length (DAYLIT) at latitude " + number(xltd, 4); });
}

float hgrvet_etohgrv(float ra, float tmx, float tmn, float tav) {
  return library_call([&] { return kit::hargreaves_value(ra, tmx, tmn, tav); }, [&] {
    return "hgrvet's Hargreaves value for maximum " + number(tmx, 2) + " F and minimum " + number(tmn, 2) + " F";
  });
}

}  // namespace hgrvet::calibrate
